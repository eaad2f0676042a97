#include "standin/core/scene.h"

#include <algorithm>
#include <numbers>

namespace standin {

Vec3 sampleChannel(const Channel &channel, double frame, const Vec3 &fallback)
{
    if (channel.empty())
        return fallback;
    if (!(frame > channel.front().frame)) // also holds the first key for NaN
        return channel.front().value;
    if (frame >= channel.back().frame)
        return channel.back().value;
    auto after = std::upper_bound(channel.begin(), channel.end(), frame,
                                  [](double f, const Key &k) { return f < k.frame; });
    const Key &b = *after;
    const Key &a = *(after - 1);
    double u = (frame - a.frame) / (b.frame - a.frame);
    Vec3 out;
    for (size_t i = 0; i < 3; ++i)
        out[i] = a.value[i] + (b.value[i] - a.value[i]) * u;
    return out;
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
    double frame = time * fps;
    switch (code) {
    case ITEM_PARAM_WORLD_POSITION:
        return sampleChannel(item->position, frame, {0, 0, 0});
    case ITEM_PARAM_SCALE:
        return sampleChannel(item->scale, frame, {1, 1, 1});
    case ITEM_PARAM_ROTATION: {
        Vec3 degrees = sampleChannel(item->rotation, frame, {0, 0, 0});
        for (double &d : degrees)
            d = d * std::numbers::pi / 180.0;
        return degrees;
    }
    default:
        return {0, 0, 0};
    }
}

} // namespace standin
