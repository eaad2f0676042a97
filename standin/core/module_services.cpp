// The callbacks behind the services the lookup answers. Each host slot has
// its own set, which finds the host in that slot; none lets an exception out.
#include <array>
#include <atomic>
#include <cstdio>
#include <utility>

#include "standin/core/module_host.h"

namespace standin {

namespace hostslots {
// The host of each slot; see module_host.cpp.
extern std::array<std::atomic<Host *>, kHostSlots> hosts;
} // namespace hostslots

namespace {

// Null while no host holds the slot, which each callback below tests for.
Host *hostIn(size_t slot)
{
    return hostslots::hosts[slot].load(std::memory_order_relaxed);
}

// Messages may arrive with a null part, from which no std::string can be built.
const char *orEmpty(const char *text)
{
    return text ? text : "";
}

// K is fixed at compile time, so each slot gets functions with addresses of their own; the address
// does the work of the missing context argument.
template <size_t K>
void *globalLookup(const char *name, int32_t)
{
    Host *host = hostIn(K);
    return host && name ? host->answerLookup(name) : nullptr;
}

template <size_t K>
void messageInfo(const char *first, const char *second)
{
    if (Host *host = hostIn(K))
        host->message(false, first, second);
}

template <size_t K>
void messageError(const char *first, const char *second)
{
    if (Host *host = hostIn(K))
        host->message(true, first, second);
}

template <size_t K>
ItemId itemFirst(int32_t type, ItemId parent)
{
    Host *host = hostIn(K);
    return host ? host->answerFirstItem(type, parent) : 0;
}

template <size_t K>
void itemParam(ItemId item, int32_t code, double time, double out[3])
{
    if (Host *host = hostIn(K)) {
        host->answerItemParam(item, code, time, out);
    } else if (out) {
        // Without a host the result is still written, so the module does not go on with unset
        // numbers.
        for (int i = 0; i < 3; ++i)
            out[i] = 0;
    }
}

void itemUnsupported()
{
    std::fputs("hud: the module called an \"LW Item Info\" operation this host does not offer\n",
               stderr);
}

struct SlotCallbacks {
    GlobalLookup *lookup;
    void (*info)(const char *, const char *);
    void (*error)(const char *, const char *);
    ItemId (*firstItem)(int32_t, ItemId);
    void (*itemParam)(ItemId, int32_t, double, double[3]);
};

// Expands K over 0 to kHostSlots - 1, so that entry 5 holds the five functions compiled for slot
// 5.
template <size_t... K>
constexpr std::array<SlotCallbacks, sizeof...(K)> slotTable(std::index_sequence<K...>)
{
    return {SlotCallbacks{&globalLookup<K>, &messageInfo<K>, &messageError<K>, &itemFirst<K>,
                          &itemParam<K>}...};
}

constexpr auto callbacks = slotTable(std::make_index_sequence<kHostSlots>());

} // namespace

void Host::installServices()
{
    // Runs after the slot is claimed and before the module starts. The records given to provide
    // are members of this host, so they live as long as its service table.
    const SlotCallbacks &calls = callbacks[slot_];
    messageFuncs_.info = calls.info;
    messageFuncs_.error = calls.error;
    itemInfo_.firstItem = calls.firstItem;
    // A reserved operation prints a line and returns, where a null entry would crash the call.
    for (auto &slot : itemInfo_.reserved)
        slot = &itemUnsupported;
    itemInfo_.itemParam = calls.itemParam;
    provide(kInfoMessages, &messageFuncs_);
    provide(kItemInfo, &itemInfo_);
}

GlobalLookup *Host::lookupFunction() const
{
    return callbacks[slot_].lookup;
}

void *Host::answerLookup(const char *name)
{
    try {
        // Recorded before the answer is known, so names that get null are listed too.
        lookups_.emplace_back(name);
        return lookup(name);
    } catch (...) {
        callbackFailure("global lookup");
    }
}

void Host::message(bool error, const char *first, const char *second)
{
    // Storing the text can run out of memory, and an exception must not cross into the module, so
    // that ends the process.
    try {
        (error ? errors_ : infos_).push_back({orEmpty(first), orEmpty(second)});
        if (options_.echoMessages)
            std::fprintf(stderr, "%s\n%s\n", orEmpty(first), orEmpty(second));
    } catch (...) {
        callbackFailure("Info Messages");
    }
}

ItemId Host::answerFirstItem(int32_t type, ItemId parent)
{
    // With logging off nothing is appended, so a long render does not grow the list.
    if (options_.logCalls) {
        try {
            itemQueries_.push_back({ItemQuery::FirstItem, type, parent, 0.0});
        } catch (...) {
            callbackFailure("LW Item Info");
        }
    }
    return scene_.firstItem(type, parent);
}

void Host::answerItemParam(ItemId item, int32_t code, double time, double out[3])
{
    if (options_.logCalls) {
        try {
            // ItemQuery puts the code before the item, the reverse of this function's arguments.
            itemQueries_.push_back({ItemQuery::ItemParam, code, item, time});
        } catch (...) {
            callbackFailure("LW Item Info");
        }
    }
    // The scene is asked even when out is null; only the copy is skipped.
    const Vec3 value = scene_.param(item, code, time);
    if (out)
        for (int i = 0; i < 3; ++i)
            out[i] = value[static_cast<size_t>(i)];
}

} // namespace standin
