/*
 * Wraps a module's instance pointer so that it is created once, destroyed once and used through
 * the handler of the host that made it. Load and save lend the module a small state on the stack,
 * whose callback moves bytes from or to a string and notes each length asked for. Process binds
 * two frames to callbacks for the length of one call and then gathers counts, queries and new
 * errors into a report. A stack of instances is built by creating and loading them in order.
 */
#include "standin/core/filter_instance.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace standin {

namespace {

// A read position over the caller's bytes, which are viewed and not copied, so they must stay
// alive until load returns.
struct ReadSource {
    std::string_view bytes;
    size_t offset = 0;
    std::vector<int32_t> *lengths;
};

int32_t readBlock(void *context, char *block, int32_t length)
{
    auto *source = static_cast<ReadSource *>(context);
    // The vector may throw, and an exception must not travel out through the module that called
    // this function.
    try {
        source->lengths->push_back(length);
    } catch (...) {
        callbackFailure("load state");
    }
    // The length is already recorded, so a request refused here still shows in
    // lastTransferLengths.
    if (length <= 0 || !block)
        return 0;
    // Hands out what is left when the module asks for more: 10 bytes read in fours give 4, 4, 2
    // and then 0. The offset never passes the size, so the subtraction cannot wrap.
    size_t n = std::min(static_cast<size_t>(length), source->bytes.size() - source->offset);
    if (n > 0)
        std::memcpy(block, source->bytes.data() + source->offset, n);
    source->offset += n;
    return static_cast<int32_t>(n);
}

struct WriteSink {
    std::string bytes;
    std::vector<int32_t> *lengths;
};

void writeBlock(void *context, const char *block, int32_t length)
{
    auto *sink = static_cast<WriteSink *>(context);
    try {
        sink->lengths->push_back(length);
        if (length > 0 && block)
            sink->bytes.append(block, static_cast<size_t>(length));
    } catch (...) {
        callbackFailure("save state");
    }
}

} // namespace

FilterInstance::FilterInstance(Host &host)
    : host_(&host), handler_(&host.filter()), instance_(handler_->create())
{
    if (!instance_)
        throw HostError("the module's create gave no instance");
}

FilterInstance::~FilterInstance()
{
    if (instance_)
        handler_->destroy(instance_);
}

// The source's pointer becomes null, which its destructor takes as nothing to destroy.
FilterInstance::FilterInstance(FilterInstance &&other) noexcept
    : host_(other.host_), handler_(other.handler_),
      instance_(std::exchange(other.instance_, nullptr)),
      transferLengths_(std::move(other.transferLengths_))
{
}

FilterInstance &FilterInstance::operator=(FilterInstance &&other) noexcept
{
    if (this != &other) {
        // The old instance has to go while handler_ is still the one that created it.
        if (instance_)
            handler_->destroy(instance_);
        host_ = other.host_;
        handler_ = other.handler_;
        instance_ = std::exchange(other.instance_, nullptr);
        transferLengths_ = std::move(other.transferLengths_);
    }
    return *this;
}

int32_t FilterInstance::copyFrom(const FilterInstance &source)
{
    return handler_->copy(source.instance_, instance_);
}

int32_t FilterInstance::load(std::string_view bytes)
{
    transferLengths_.clear();
    ReadSource source{bytes, 0, &transferLengths_};
    LoadState state{0, &source, &readBlock};
    return handler_->load(instance_, &state);
}

std::string FilterInstance::save()
{
    transferLengths_.clear();
    WriteSink sink{{}, &transferLengths_};
    SaveState state{0, &sink, &writeBlock};
    handler_->save(instance_, &state);
    return std::move(sink.bytes);
}

ProcessReport FilterInstance::process(Frame &frame, int32_t number, double time)
{
    // The module's writes land in frame while it is still reading, so it reads from this copy.
    const Frame input = frame;
    return process(frame, number, time, input);
}

ProcessReport FilterInstance::process(Frame &frame, int32_t number, double time,
                                      const Frame &input)
{
    host_->clearItemQueries();
    // A count rather than an iterator, because the list may grow and move its storage during the
    // call.
    size_t errorsBefore = host_->errors().size();
    ProcessReport report;
    {
        // The inner scope frees the binding's slot as soon as process returns. The counts live in
        // the binding and must be copied out before it ends.
        FrameBinding binding(input, frame, number, time,
                             host_->options().logCalls ? CallLog::On : CallLog::Off);
        handler_->process(instance_, binding.access());
        static_cast<FrameCounts &>(report) = binding.counts();
    }
    report.itemQueries = host_->takeItemQueries();
    report.errors.assign(host_->errors().begin() + static_cast<std::ptrdiff_t>(errorsBefore),
                         host_->errors().end());
    return report;
}

std::string FilterInstance::description() const
{
    const char *text = handler_->description(instance_);
    return text ? text : "";
}

int32_t FilterInstance::flags() const
{
    return handler_->flags(instance_);
}

std::vector<FilterInstance>
loadInstanceStack(Host &host, const std::vector<std::optional<std::string>> &blocks)
{
    std::vector<FilterInstance> stack;
    // Room for all entries up front, so that adding one does not move those already made.
    stack.reserve(blocks.size());
    for (const std::optional<std::string> &block : blocks) {
        stack.emplace_back(host);
        if (block)
            stack.back().load(*block);
    }
    return stack;
}

} // namespace standin
