/*
 * Claims a slot for a host, loads and starts one module in it, and undoes both when the host ends.
 * The slot comes first because the module's callbacks find their host through it, and the services
 * are installed before start-up so that the module can look them up there. The two slot arrays are
 * shared by the whole process and therefore atomic; the other state belongs to a single host.
 */
#include "standin/core/module_host.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace standin {

namespace hostslots {
// The module's callbacks reach their host through its slot.
std::array<std::atomic<Host *>, kHostSlots> hosts{};
} // namespace hostslots

namespace {

// The module loaded by each slot's host: a module loaded twice is one set
// of module-wide state, which two hosts must not share.
std::array<std::atomic<const ModuleDescriptor *>, kHostSlots> modules{};

size_t claimSlot(Host *host)
{
    for (size_t k = 0; k < kHostSlots; ++k) {
        // A failed exchange overwrites expected with the host it found, so it must be null again
        // for each slot.
        Host *expected = nullptr;
        if (hostslots::hosts[k].compare_exchange_strong(expected, host))
            return k;
    }
    throw HostError("more than " + std::to_string(kHostSlots) +
                    " hosts are running in this process");
}

void releaseSlot(size_t slot)
{
    // The module mark is cleared first: once the host entry is null, another thread may claim the
    // slot and store its own mark, which a later clear would wipe out.
    modules[slot].store(nullptr);
    hostslots::hosts[slot].store(nullptr);
}

// Marks the module as this slot's, unless another slot has it already.
bool ownModule(size_t slot, const ModuleDescriptor *module)
{
    // Storing before searching means two hosts loading one module at the same moment cannot both
    // miss each other; both may be refused. A refused mark stays until releaseSlot.
    modules[slot].store(module);
    for (size_t k = 0; k < kHostSlots; ++k)
        if (k != slot && modules[k].load() == module)
            return false;
    return true;
}

} // namespace

Host::Host(HostOptions options) : options_(std::move(options)), slot_(claimSlot(this))
{
    // A throwing constructor gets no destructor call, so the catch unloads the module and frees
    // the slot itself. It skips shutdown, as there is no token to pass.
    try {
        module_ = std::make_unique<ModuleLibrary>(options_.modulePath);
        if (!ownModule(slot_, &module_->descriptor()))
            throw HostError("module " + options_.modulePath +
                            " is already loaded by another host in this process; load a copy "
                            "of the file under another name");
        installServices();
        token_ = module_->descriptor().startup();
        if (!token_)
            throw HostError("module " + options_.modulePath + " refused to start");
    } catch (...) {
        module_.reset();
        releaseSlot(slot_);
        throw;
    }
}

Host::~Host()
{
    // Shutdown needs the module's code still loaded, and the slot is kept until after the unload
    // so that callbacks made on the way out still find this host.
    module_->descriptor().shutdown(token_);
    module_.reset();
    releaseSlot(slot_);
}

const ServerRecord *Host::findServer(std::string_view className) const
{
    return module_->findServer(className);
}

int32_t Host::activate(std::string_view className, int32_t version, void *local,
                       void *serverData)
{
    const ServerRecord *server = findServer(className);
    if (!server || !server->activate)
        throw HostError("module " + options_.modulePath + " has no " + std::string(className) +
                        " server");
    return server->activate(version, lookupFunction(), local, serverData);
}

const FilterHandler &Host::filter()
{
    if (!filter_) {
        FilterHandler table{};
        int32_t result = activate(kFilterClass, MODULE_INTERFACE_VERSION, &table);
        if (result != 0)
            throw HostError(std::string("the module's ") + kFilterClass +
                            " server did not activate (result " + std::to_string(result) + ")");
        // Kept only after success, so a failed activation is tried again on the next call.
        filter_ = table;
    }
    return *filter_;
}

void Host::provide(const std::string &name, void *record)
{
    if (record)
        services_[name] = record;
    else
        services_.erase(name);
}

void *Host::lookup(std::string_view name) const
{
    if (std::find(options_.withheld.begin(), options_.withheld.end(), name) !=
        options_.withheld.end())
        return nullptr;
    auto found = services_.find(name);
    return found == services_.end() ? nullptr : found->second;
}

void Host::clearMessages()
{
    errors_.clear();
    infos_.clear();
}

std::vector<ItemQuery> Host::takeItemQueries()
{
    std::vector<ItemQuery> taken;
    taken.swap(itemQueries_);
    return taken;
}

void callbackFailure(const char *where) noexcept
{
    std::fprintf(stderr, "hud: internal error in the host's %s callback\n", where);
    std::abort();
}

} // namespace standin
