// The host side of the plug-in interface: one loaded module, the services
// its global lookup answers, and the scene behind "LW Item Info".
//
// The lookup and the item and message callbacks take no context argument,
// so each Host claims one of kHostSlots slots, each with its own callbacks,
// and the destructor frees it. The module keeps module-wide state, so one
// module file serves one Host at a time: a second Host over a module that
// another Host has loaded throws HostError. Several Hosts over copies of the
// file under other names work at once, each called by one thread at a time.
#ifndef STANDIN_CORE_MODULE_HOST_H
#define STANDIN_CORE_MODULE_HOST_H

#include <cstddef>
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
    // Keep the item queries and count the frame calls for each process
    // report; rendering turns this off.
    bool logCalls = true;
};

// Hosts that can exist at once in a process.
constexpr std::size_t kHostSlots = 64;

class Host {
public:
    // Loads and starts the module. Throws HostError.
    explicit Host(HostOptions options = {});
    ~Host(); // shuts the module down and unloads it
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    const HostOptions &options() const { return options_; }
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

    // The callbacks' work, reached through the host's slot.
    void *answerLookup(const char *name);
    void message(bool error, const char *first, const char *second);
    ItemId answerFirstItem(int32_t type, ItemId parent);
    void answerItemParam(ItemId item, int32_t code, double time, double out[3]);

private:
    void installServices();
    GlobalLookup *lookupFunction() const;

    HostOptions options_;
    std::size_t slot_;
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
