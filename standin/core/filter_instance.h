// One filter instance of the loaded module, from create to destroy.
#ifndef STANDIN_CORE_FILTER_INSTANCE_H
#define STANDIN_CORE_FILTER_INSTANCE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/core/frame.h"
#include "standin/core/frame_access.h"
#include "standin/core/module_host.h"

namespace standin {

// What one process call did, as the host saw it.
struct ProcessReport : FrameCounts {
    std::vector<ItemQuery> itemQueries; // in call order
    std::vector<HostMessage> errors;    // "Info Messages" errors during the call
};

// An instance must not outlive its Host (destroy runs in the module).
class FilterInstance {
public:
    // create through the host's filter server (activated on first use).
    // Throws HostError when create gives no instance.
    explicit FilterInstance(Host &host);
    ~FilterInstance(); // destroy
    FilterInstance(FilterInstance &&other) noexcept;
    FilterInstance &operator=(FilterInstance &&other) noexcept;
    FilterInstance(const FilterInstance &) = delete;
    FilterInstance &operator=(const FilterInstance &) = delete;

    // copy: source's record over this one's; the module's result.
    int32_t copyFrom(const FilterInstance &source);

    // load with a state whose read hands out these bytes (as many as each
    // call asks for, then nothing). The module's result.
    int32_t load(std::string_view bytes);
    // save; every byte the module wrote, in order.
    std::string save();
    // Lengths asked for by each read or write call of the last load or save.
    const std::vector<int32_t> &lastTransferLengths() const { return transferLengths_; }

    // process over frame, in place: the module reads the frame as it was
    // and its writes land in frame. The counts and item queries are empty
    // when the host's logCalls is off.
    ProcessReport process(Frame &frame, int32_t number, double time);
    // The same with the frame as it was already at hand in input (same
    // size and pixels, another frame), so that none is copied.
    ProcessReport process(Frame &frame, int32_t number, double time, const Frame &input);

    std::string description() const; // "" for a null description
    int32_t flags() const;

    // The module's instance pointer, as the renderer would hold it.
    void *raw() const { return instance_; }

private:
    Host *host_;
    const FilterHandler *handler_;
    void *instance_;
    std::vector<int32_t> transferLengths_;
};

// The stack a render runs through: one instance per entry, in order, each
// loaded with its block; an entry without one keeps the module's defaults
// and is never loaded.
std::vector<FilterInstance>
loadInstanceStack(Host &host, const std::vector<std::optional<std::string>> &blocks);

} // namespace standin

#endif
