// The host side of the plug-in interface: one loaded module, the services
// its global lookup answers, and the scene behind "LW Item Info".
//
// The lookup and the item, message and frame callbacks take no context
// argument, so the process has one current host: the Host constructor
// claims that slot and the destructor frees it. A second Host while one is
// alive throws HostError. Calls are single-threaded, as the renderer's are.
#ifndef STANDIN_CORE_MODULE_HOST_H
#define STANDIN_CORE_MODULE_HOST_H

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/lw_plugin.h"
#include "standin/core/host_error.h"
#include "standin/core/module_library.h"
#include "standin/core/scene.h"

namespace standin {

struct HostMessage {
    std::string first, second;
    friend bool operator==(const HostMessage &, const HostMessage &) = default;
};

// One call of a "LW Item Info" operation, as the module made it.
struct ItemQuery {
    enum Kind { FirstItem, ItemParam };
    Kind kind;
    int32_t code; // FirstItem: the item type; ItemParam: the query code
    ItemId item;  // FirstItem: the parent argument; ItemParam: the item
    double time;  // ItemParam only; 0 for FirstItem
    friend bool operator==(const ItemQuery &, const ItemQuery &) = default;
};

constexpr const char *kInfoMessages = "Info Messages";
constexpr const char *kItemInfo = "LW Item Info";
constexpr const char *kPanelServices = "LWPanelServices";
constexpr const char *kFilterClass = "ImageFilterHandler";
constexpr const char *kInterfaceClass = "ImageFilterInterface";

struct HostOptions {
    std::string modulePath = defaultModulePath();
    // Services the lookup answers null for, whoever provides them.
    std::vector<std::string> withheld;
    // Print error (and info) messages to standard error as they come.
    bool echoMessages = true;
};

class Host {
public:
    // Loads and starts the module. Throws HostError.
    explicit Host(HostOptions options = {});
    ~Host(); // shuts the module down and unloads it
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // The host whose services the module currently sees, or null.
    static Host *current();

    const ModuleLibrary &module() const { return *module_; }
    const ServerRecord *findServer(std::string_view className) const;

    // Calls the activation of the first server of that class with this
    // host's lookup, and returns its result. Throws HostError when the
    // module has no such server.
    int32_t activate(std::string_view className, int32_t version, void *local,
                     void *serverData = nullptr);

    // The filter server's instance operations, activated with version 2
    // on first use. Throws HostError when that activation fails.
    const FilterHandler &filter();

    // Adds or replaces a service record the lookup answers for name; the
    // record must outlive the host or be withdrawn. Null withdraws it.
    void provide(const std::string &name, void *record);
    // What the module's lookup answers (null for withheld or unknown).
    void *lookup(std::string_view name) const;
    // Every name the module looked up, in order.
    const std::vector<std::string> &lookups() const { return lookups_; }

    Scene &scene() { return scene_; }
    const Scene &scene() const { return scene_; }

    // "Info Messages" calls since the start or the last clearMessages().
    const std::vector<HostMessage> &errors() const { return errors_; }
    const std::vector<HostMessage> &infos() const { return infos_; }
    void clearMessages();

    // Item queries since the last clearItemQueries(); every process call
    // starts with an empty log and hands its queries to its report.
    const std::vector<ItemQuery> &itemQueries() const { return itemQueries_; }
    void clearItemQueries() { itemQueries_.clear(); }
    std::vector<ItemQuery> takeItemQueries();

private:
    static void *globalLookup(const char *name, int32_t useMode);
    // "Info Messages" info and error: the two lines kept in the list named,
    // and echoed when the options say so.
    template <std::vector<HostMessage> Host::*Kept>
    static void message(const char *first, const char *second);
    static ItemId itemFirst(int32_t type, ItemId parent);
    static void itemParam(ItemId item, int32_t code, double time, double out[3]);
    static void itemUnsupported();
    void installServices();

    HostOptions options_;
    std::unique_ptr<ModuleLibrary> module_;
    void *token_ = nullptr;
    std::map<std::string, void *, std::less<>> services_;
    std::vector<std::string> lookups_;
    MessageFuncs messageFuncs_{};
    ItemInfo itemInfo_{};
    std::optional<FilterHandler> filter_;
    Scene scene_;
    std::vector<HostMessage> errors_, infos_;
    std::vector<ItemQuery> itemQueries_;
};

// Ends the process with a message: for a failure inside a callback the
// module made, where nothing may be thrown back across the boundary.
[[noreturn]] void callbackFailure(const char *where) noexcept;

} // namespace standin

#endif
