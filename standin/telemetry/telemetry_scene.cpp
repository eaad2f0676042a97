#include "standin/telemetry/telemetry_scene.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/telemetry/column_expressions.h"
#include "standin/telemetry/derived_columns.h"
#include "standin/telemetry/telemetry_source.h"

namespace standin {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A channel's three values at every row: a constant repeated, or an array.
struct Component {
    double constant = kNaN;
    std::vector<double> rows; // empty for a constant
    double at(size_t r) const { return rows.empty() ? constant : rows[r]; }
};

// Angles made continuous (350, 10 becomes 350, 370), so that a mean of
// neighbours turns the short way too.
void unwrapDegrees(std::vector<double> &values)
{
    double previous = kNaN;
    for (double &v : values) {
        if (std::isnan(v))
            continue;
        if (!std::isnan(previous))
            v = previous + std::remainder(v - previous, 360.0);
        previous = v;
    }
}

// The mean of the values within half a window either side of each row's
// time, missing values left out; O(rows).
void smoothCentred(const std::vector<double> &time, std::vector<double> &values, double window)
{
    const size_t n = values.size();
    std::vector<double> sum(n + 1, 0);
    std::vector<size_t> count(n + 1, 0);
    for (size_t r = 0; r < n; ++r) {
        const bool ok = !std::isnan(values[r]);
        sum[r + 1] = sum[r] + (ok ? values[r] : 0);
        count[r + 1] = count[r] + ok;
    }
    std::vector<double> out(values);
    size_t lo = 0, hi = 0;
    for (size_t r = 0; r < n; ++r) {
        while (time[lo] < time[r] - window / 2)
            ++lo;
        while (hi < n && time[hi] <= time[r] + window / 2)
            ++hi;
        if (!std::isnan(values[r]) && count[hi] > count[lo])
            out[r] = (sum[hi] - sum[lo]) / static_cast<double>(count[hi] - count[lo]);
    }
    values = std::move(out);
}

class SceneBuilder {
public:
    SceneBuilder(const Mapping &mapping, const TelemetryOptions &options)
        : mapping_(mapping), options_(options),
          gap_(options.gap.value_or(mapping.gap.value_or(kDefaultGapSeconds))),
          smooth_(options.smooth.value_or(mapping.smooth.value_or(0)))
    {
    }

    // One item for a mapped item and the table it follows.
    SceneItem item(const MappedItem &m, const TelemetryTable &table, ItemId id,
                   const std::string &name) const
    {
        SceneItem out;
        out.id = id;
        out.type = m.type;
        out.name = name;
        out.keysInSeconds = true;
        Channel *channels[] = {&out.position, &out.rotation, &out.scale};
        for (size_t c = 0; c < 3; ++c)
            *channels[c] = channel(m, c, table);
        return out;
    }

    // "flight.csv: 3 gaps longer than 5 s ..." once per table, or nothing.
    std::optional<std::string> gapReport(const TelemetryTable &table) const
    {
        size_t gaps = 0;
        size_t first = 0;
        for (size_t r = 1; r < table.rows(); ++r)
            if (table.time[r] - table.time[r - 1] > gap_ && gaps++ == 0)
                first = r;
        if (gaps == 0)
            return std::nullopt;
        char text[160];
        std::snprintf(text, sizeof text,
                      "%zu gap%s longer than %g s (the first from %.3f s to %.3f s): the last "
                      "value is held across %s",
                      gaps, gaps == 1 ? "" : "s", gap_, table.time[first - 1], table.time[first],
                      gaps == 1 ? "it" : "each");
        return table.file + (table.vehicle.empty() ? "" : " (" + table.vehicle + ")") + ": " + text;
    }

private:
    Channel channel(const MappedItem &m, size_t c, const TelemetryTable &table) const
    {
        const double fallback = c == 2 ? 1 : 0;
        bool any = false, constant = true;
        Component parts[3];
        for (size_t k = 0; k < 3; ++k) {
            const std::optional<MappedExpression> &e = m.channels[c * 3 + k];
            if (!e) {
                parts[k].constant = fallback;
                continue;
            }
            any = true;
            if (isConstantExpression(*e, mapping_.constants)) {
                // one row of the table's evaluation is the value; the
                // whole column is not needed
                TelemetryTable none;
                none.file = table.file;
                none.time = {0};
                parts[k].constant = evaluateOverRows(*e, none, mapping_.constants, mapping_.file)[0];
                continue;
            }
            constant = false;
            parts[k].rows = evaluateOverRows(*e, table, mapping_.constants, mapping_.file);
            if (c == 1)
                unwrapDegrees(parts[k].rows);
            if (smooth_ > 0)
                smoothCentred(table.time, parts[k].rows, smooth_);
        }
        if (!any)
            return {};
        if (constant)
            return {{0, {parts[0].constant, parts[1].constant, parts[2].constant}}};
        Channel keys;
        keys.reserve(table.rows());
        size_t previous = table.rows();
        for (size_t r = 0; r < table.rows(); ++r) {
            const Vec3 v{parts[0].at(r), parts[1].at(r), parts[2].at(r)};
            if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]))
                continue;
            const double t = options_.sync.footageTime(table.time[r]);
            if (previous < table.rows() && table.time[r] - table.time[previous] > gap_) {
                // hold the last value up to just before this one
                const double before = t - std::min(1e-3, (t - keys.back().at) / 2);
                if (before > keys.back().at)
                    keys.push_back({before, keys.back().value});
            }
            if (keys.empty() || t > keys.back().at)
                keys.push_back({t, v});
            previous = r;
        }
        return keys;
    }

    const Mapping &mapping_;
    const TelemetryOptions &options_;
    double gap_, smooth_;
};

std::string stem(const std::string &file)
{
    return std::filesystem::path(file).stem().string();
}

bool follows(const MappedItem &m, const TelemetryTable &table)
{
    return m.vehicle == table.vehicle || m.vehicle == table.file || m.vehicle == stem(table.file);
}

std::string vehicleName(const TelemetryTable &table)
{
    return table.vehicle.empty() ? stem(table.file) : table.vehicle;
}

} // namespace

TelemetryScene telemetryScene(std::vector<TelemetryTable> tables, const Mapping &mapping,
                              const TelemetryOptions &options)
{
    if (options.sync.speed <= 0 || !std::isfinite(options.sync.speed))
        throw HostError("the telemetry's speed must be above 0");
    std::optional<std::array<double, 3>> origin = mapping.origin;
    for (TelemetryTable &t : tables)
        addDerivedColumns(t, mapping, origin);
    TelemetryScene out;
    if (!tables.empty())
        out.startEpoch = tables.front().startEpoch;
    const SceneBuilder builder(mapping, options);
    std::vector<bool> used(tables.size(), false);
    for (const MappedItem &m : mapping.items) {
        if (m.every) {
            ItemId id = m.id;
            for (size_t k = 0; k < tables.size(); ++k) {
                if (!m.vehicle.empty() && !follows(m, tables[k]))
                    continue;
                out.items.push_back(builder.item(m, tables[k], id,
                                                 (m.name.empty() ? "" : m.name + " ") +
                                                     vehicleName(tables[k])));
                used[k] = true;
                if (id == INT32_MAX)
                    break;
                ++id;
            }
            continue;
        }
        size_t k = 0;
        if (!m.vehicle.empty()) {
            while (k < tables.size() && !follows(m, tables[k]))
                ++k;
            if (k == tables.size()) {
                std::vector<std::string> known;
                for (const TelemetryTable &t : tables)
                    known.push_back(vehicleName(t));
                std::string list;
                for (const std::string &n : known)
                    list += (list.empty() ? "" : ", ") + quote(n);
                throw HostError(placed(mapping.file, m.place,
                                       "no log is the vehicle " + quote(m.vehicle) + " (the logs: " +
                                           list + ")"));
            }
        }
        used[k] = true;
        out.items.push_back(builder.item(m, tables[k], m.id, m.name));
    }
    for (size_t k = 0; k < tables.size(); ++k)
        if (used[k])
            if (auto report = builder.gapReport(tables[k]))
                out.warnings.push_back(*report);
    // Generated ids may meet a mapped one.
    for (size_t a = 0; a < out.items.size(); ++a)
        for (size_t b = a + 1; b < out.items.size(); ++b)
            if (out.items[a].id == out.items[b].id)
                throw HostError(mapping.file + ": two items have the id " +
                                std::to_string(out.items[a].id) +
                                " (an item with every = true takes one id per log, counting up)");
    return out;
}

TelemetryScene importTelemetry(const std::vector<std::filesystem::path> &files,
                               const std::filesystem::path &mappingFile, TelemetryOptions options,
                               const std::optional<std::filesystem::path> &creationTimeOf)
{
    const Mapping mapping = readMappingFile(mappingFile);
    std::vector<TelemetryTable> tables = readTelemetryFiles(files, mapping.source);
    if (creationTimeOf) {
        const std::optional<double> start = tables.front().startEpoch;
        if (!start)
            throw HostError(tables.front().file + " tells no date and time, which --sync "
                                                  "creation-time needs (give --offset SECONDS)");
        options.sync.offset += videoCreationTime(*creationTimeOf) - *start;
    }
    return telemetryScene(std::move(tables), mapping, options);
}

void mergeItems(Scene &scene, std::vector<SceneItem> items)
{
    for (SceneItem &item : items) {
        auto same = std::find_if(scene.items.begin(), scene.items.end(),
                                 [&](const SceneItem &s) { return s.id == item.id; });
        if (same != scene.items.end())
            *same = std::move(item);
        else
            scene.items.push_back(std::move(item));
    }
}

namespace {

// The shortest text that reads back to the same double.
void appendNumber(std::string &out, double value)
{
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc() ? end : buffer);
}

void appendQuoted(std::string &out, const std::string &text)
{
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += c;
        }
    }
    out += '"';
}

const char *typeName(ItemType type)
{
    switch (type) {
    case ItemType::Camera: return "camera";
    case ItemType::Light: return "light";
    default: return "object";
    }
}

} // namespace

std::string telemetrySceneText(const std::vector<SceneItem> &items)
{
    std::string out = "{\n  \"keys\": \"seconds\",\n  \"items\": [";
    for (size_t i = 0; i < items.size(); ++i) {
        const SceneItem &item = items[i];
        out += i == 0 ? "\n    {\"id\": " : ",\n    {\"id\": ";
        out += std::to_string(item.id) + ", \"type\": \"" + typeName(item.type) + "\"";
        if (!item.name.empty()) {
            out += ", \"name\": ";
            appendQuoted(out, item.name);
        }
        const std::pair<const char *, const Channel *> channels[] = {
            {"position", &item.position}, {"rotation", &item.rotation}, {"scale", &item.scale}};
        for (const auto &[name, channel] : channels) {
            if (channel->empty())
                continue;
            out += std::string(",\n     \"") + name + "\": ";
            if (channel->size() == 1 && channel->front().at == 0) {
                out += "[";
                for (size_t c = 0; c < 3; ++c) {
                    out += c ? ", " : "";
                    appendNumber(out, channel->front().value[c]);
                }
                out += "]";
                continue;
            }
            out += "[";
            for (size_t k = 0; k < channel->size(); ++k) {
                const Key &key = (*channel)[k];
                out += k ? ",\n       [" : "\n       [";
                appendNumber(out, key.at);
                for (double v : key.value) {
                    out += ", ";
                    appendNumber(out, v);
                }
                out += "]";
            }
            out += "]";
        }
        out += "}";
    }
    out += items.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

} // namespace standin
