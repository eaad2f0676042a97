// The scene the host answers item queries from: items with keyed motion.
//
// A channel is a list of keys, by frame or by second, interpolated linearly
// and held before the first and after the last key; one key is a constant.
// Rotation is kept in degrees (heading, pitch, bank) and answered in
// radians. Positions are world positions: there is no parenting.
#ifndef STANDIN_CORE_SCENE_H
#define STANDIN_CORE_SCENE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/lw_plugin.h"

namespace standin {

using Vec3 = std::array<double, 3>;

struct Key {
    double at; // a frame, or a time in seconds for an item keyed in seconds
    Vec3 value;
};

// Keys in rising order; empty means the channel's default.
using Channel = std::vector<Key>;

enum class ItemType : int32_t {
    Object = ITEM_TYPE_OBJECT,
    Light = ITEM_TYPE_LIGHT,
    Camera = ITEM_TYPE_CAMERA
};

struct SceneItem {
    ItemId id = 0;
    ItemType type = ItemType::Object;
    std::string name;
    Channel position; // default 0, 0, 0
    Channel rotation; // degrees; default 0, 0, 0
    Channel scale;    // default 1, 1, 1
    // Keys in seconds (telemetry) rather than frames. Such an item's
    // rotation also turns the short way round between keys (359 to 1
    // passes 0), which frame keys never did: a frame-keyed 0 to 360 is a
    // whole turn.
    bool keysInSeconds = false;
};

// Frames per second when neither the command line nor the scene names it.
constexpr double kDefaultFps = 30;

struct Scene {
    double fps = kDefaultFps; // frames per second of the keys: query time t is frame t * fps
    std::vector<SceneItem> items;

    // Null for 0 and for an id no item has.
    const SceneItem *find(ItemId id) const;
    // The first item of the type in list order, or 0. Items have no
    // parents, so any parent but 0 answers 0 too.
    ItemId firstItem(int32_t type, ItemId parent) const;
    // The vector for a query code at a time in seconds; zeros for an
    // unknown item or code.
    Vec3 param(ItemId id, int32_t code, double time) const;
    // A key's place on the frame line.
    double keyFrame(const SceneItem &item, const Key &key) const
    {
        return item.keysInSeconds ? key.at * fps : key.at;
    }
};

// The channel's value at a key position (frame or second), or fallback
// when it has no keys. O(log keys).
Vec3 sampleChannel(const Channel &channel, double at, const Vec3 &fallback);
// The same for angles in degrees, each component turning the short way
// round between two keys.
Vec3 sampleAngles(const Channel &channel, double at, const Vec3 &fallback);

} // namespace standin

#endif
