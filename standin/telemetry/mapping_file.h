// The mapping file (TOML): which telemetry drives which scene item, as
// expressions over the log's columns for each of an item's nine channels.
//
//   [source]
//   time = "time"            # the time column of a CSV
//   altitude = "alt_m"       # position columns, for east, north and up
//   [constants]
//   ft = 0.3048
//   [computed]
//   alt_m = "alt_ft * ft"
//   [rates]
//   climb = "alt_m"          # metres a second
//   [[item]]
//   id = 7
//   rotation = ["heading", "pitch", "roll"]
//   scale = ["speed / 20", 1, 1]
//
// hud-telemetry(5) describes every key.
#ifndef STANDIN_TELEMETRY_MAPPING_FILE_H
#define STANDIN_TELEMETRY_MAPPING_FILE_H

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/core/scene.h"
#include "standin/telemetry/telemetry_source.h"

namespace standin {

// An expression as the mapping writes it, and where: messages about it
// point into the mapping file.
struct MappedExpression {
    std::string text;
    TextPlace place; // of its first character
};

struct MappedItem {
    ItemId id = 0;
    ItemType type = ItemType::Object;
    std::string name;
    TextPlace place;
    // The log this item follows: a vehicle (an id column's value) or a
    // file's name; empty for the first. every: one item per log, ids
    // counting up from id, named after the vehicle or file.
    std::string vehicle;
    bool every = false;
    // position x, y, z; rotation heading, pitch, bank; scale x, y, z. An
    // empty one keeps the channel's default.
    std::array<std::optional<MappedExpression>, 9> channels;
};

struct Mapping {
    std::string file; // for messages
    SourceOptions source;
    std::string latitude, longitude, altitude; // empty: found by their usual names
    std::optional<std::array<double, 3>> origin; // latitude, longitude, altitude
    std::optional<double> gap;    // seconds; a longer gap holds the last value
    std::optional<double> smooth; // seconds of centred moving average
    std::vector<std::pair<std::string, double>> constants;
    // [computed] name = expression and [rates] name = expression (its
    // change a second), in the order the file writes them.
    struct Derived {
        std::string name;
        MappedExpression expression;
        bool rate = false;
    };
    std::vector<Derived> derived;
    std::vector<MappedItem> items;
};

// The names an expression may use as variables (every identifier in it).
std::set<std::string> namesIn(const MappedExpression &expression);
// Those of every item's channels; with derived, of [computed] and [rates] too.
std::set<std::string> namesUsed(const Mapping &mapping, bool derived);

// HostError "file:line:column: what".
Mapping parseMappingText(std::string_view text, const std::string &file);
Mapping readMappingFile(const std::filesystem::path &path);

} // namespace standin

#endif
