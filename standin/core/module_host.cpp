#include "standin/core/module_host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace standin {

namespace {
// One host per process: the module's callbacks reach it through this slot.
std::atomic<Host *> currentHost{nullptr};
} // namespace

Host *Host::current()
{
    return currentHost.load();
}

Host::Host(HostOptions options) : options_(std::move(options))
{
    Host *expected = nullptr;
    if (!currentHost.compare_exchange_strong(expected, this))
        throw HostError("a host is already running in this process");
    try {
        module_ = std::make_unique<ModuleLibrary>(options_.modulePath);
        installServices();
        token_ = module_->descriptor().startup();
        if (!token_)
            throw HostError("module " + options_.modulePath + " refused to start");
    } catch (...) {
        module_.reset();
        currentHost.store(nullptr);
        throw;
    }
}

Host::~Host()
{
    module_->descriptor().shutdown(token_);
    module_.reset();
    currentHost.store(nullptr);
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
    return server->activate(version, &Host::globalLookup, local, serverData);
}

const FilterHandler &Host::filter()
{
    if (!filter_) {
        FilterHandler table{};
        int32_t result = activate(kFilterClass, MODULE_INTERFACE_VERSION, &table);
        if (result != 0)
            throw HostError(std::string("the module's ") + kFilterClass +
                            " server did not activate (result " + std::to_string(result) + ")");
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
