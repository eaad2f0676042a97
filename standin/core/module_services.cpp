// The callbacks behind the services the lookup answers. They reach the
// host through the current-host slot and never let an exception out.
#include <cstdio>

#include "standin/core/module_host.h"

namespace standin {

void Host::installServices()
{
    messageFuncs_.info = &Host::message<&Host::infos_>;
    messageFuncs_.error = &Host::message<&Host::errors_>;
    itemInfo_.firstItem = &Host::itemFirst;
    for (auto &slot : itemInfo_.reserved)
        slot = &Host::itemUnsupported;
    itemInfo_.itemParam = &Host::itemParam;
    provide(kInfoMessages, &messageFuncs_);
    provide(kItemInfo, &itemInfo_);
}

void *Host::globalLookup(const char *name, int32_t)
{
    Host *host = current();
    if (!host || !name)
        return nullptr;
    try {
        host->lookups_.emplace_back(name);
        return host->lookup(name);
    } catch (...) {
        callbackFailure("global lookup");
    }
}

static const char *orEmpty(const char *text)
{
    return text ? text : "";
}

template <std::vector<HostMessage> Host::*Kept>
void Host::message(const char *first, const char *second)
{
    Host *host = current();
    if (!host)
        return;
    try {
        (host->*Kept).push_back({orEmpty(first), orEmpty(second)});
        if (host->options_.echoMessages)
            std::fprintf(stderr, "%s\n%s\n", orEmpty(first), orEmpty(second));
    } catch (...) {
        callbackFailure("Info Messages");
    }
}

ItemId Host::itemFirst(int32_t type, ItemId parent)
{
    Host *host = current();
    if (!host)
        return 0;
    try {
        host->itemQueries_.push_back({ItemQuery::FirstItem, type, parent, 0.0});
    } catch (...) {
        callbackFailure("LW Item Info");
    }
    return host->scene_.firstItem(type, parent);
}

void Host::itemParam(ItemId item, int32_t code, double time, double out[3])
{
    Host *host = current();
    Vec3 value = {0, 0, 0};
    if (host) {
        try {
            host->itemQueries_.push_back({ItemQuery::ItemParam, code, item, time});
        } catch (...) {
            callbackFailure("LW Item Info");
        }
        value = host->scene_.param(item, code, time);
    }
    if (out)
        for (int i = 0; i < 3; ++i)
            out[i] = value[static_cast<size_t>(i)];
}

void Host::itemUnsupported()
{
    std::fputs("hud: the module called an \"LW Item Info\" operation this host does not offer\n",
               stderr);
}

} // namespace standin
