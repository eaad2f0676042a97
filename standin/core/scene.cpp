/*
 * Answers item queries from keyed channels. A query finds its item by id, turns the time into the
 * unit of that item's keys, and samples the channel its code selects. Both public samplers share
 * one key search and differ only in how they mix two neighbouring values.
 */
#include "standin/core/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace standin {

namespace {

// The value at `at`: held outside the keys, else made of the two keys
// around it by mix(a, b, u) with u from 0 to 1.
template <typename Mix>
Vec3 sample(const Channel &channel, double at, const Vec3 &fallback, Mix mix)
{
    if (channel.empty())
        return fallback;
    if (!(at > channel.front().at)) // also holds the first key for NaN
        return channel.front().value;
    if (at >= channel.back().at)
        return channel.back().value;
    // The two holds above leave a position strictly between the first and last key, so a key
    // exists on both sides. With several keys at one position the last of them becomes a, so b.at
    // - a.at is never zero.
    auto after = std::upper_bound(channel.begin(), channel.end(), at,
                                  [](double t, const Key &k) { return t < k.at; });
    const Key &b = *after;
    const Key &a = *(after - 1);
    double u = (at - a.at) / (b.at - a.at);
    Vec3 out;
    for (size_t i = 0; i < 3; ++i)
        out[i] = mix(a.value[i], b.value[i], u);
    return out;
}

} // namespace

Vec3 sampleChannel(const Channel &channel, double at, const Vec3 &fallback)
{
    return sample(channel, at, fallback, [](double a, double b, double u) { return a + (b - a) * u; });
}

Vec3 sampleAngles(const Channel &channel, double at, const Vec3 &fallback)
{
    // From 359 to 1 the remainder of -358 is 2, so halfway gives 360; the result is not wrapped
    // back into one turn.
    return sample(channel, at, fallback, [](double a, double b, double u) {
        // remainder keeps the turn within -180 to 180 degrees
        return a + std::remainder(b - a, 360.0) * u;
    });
}

const SceneItem *Scene::find(ItemId id) const
{
    if (id == 0)
        return nullptr;
    for (const SceneItem &item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

ItemId Scene::firstItem(int32_t type, ItemId parent) const
{
    if (parent != 0)
        return 0;
    for (const SceneItem &item : items)
        if (static_cast<int32_t>(item.type) == type)
            return item.id;
    return 0;
}

Vec3 Scene::param(ItemId id, int32_t code, double time) const
{
    const SceneItem *item = find(id);
    if (!item)
        return {0, 0, 0};
    // At 30 fps, 0.5 seconds looks up frame 15 for an item keyed in frames.
    const double at = item->keysInSeconds ? time : time * fps;
    switch (code) {
    case ITEM_PARAM_WORLD_POSITION:
        return sampleChannel(item->position, at, {0, 0, 0});
    case ITEM_PARAM_SCALE:
        return sampleChannel(item->scale, at, {1, 1, 1});
    case ITEM_PARAM_ROTATION: {
        Vec3 degrees = item->keysInSeconds ? sampleAngles(item->rotation, at, {0, 0, 0})
                                           : sampleChannel(item->rotation, at, {0, 0, 0});
        // Converted only after sampling, because the keys and the 360 in the short-way turn are in
        // degrees.
        for (double &d : degrees)
            d = d * std::numbers::pi / 180.0;
        return degrees;
    }
    default:
        return {0, 0, 0};
    }
}

} // namespace standin
