/*
 * Turns telemetry logs and a mapping into scene items with timed keys, and writes such items as
 * scene text. importTelemetry reads the mapping, then the logs, and hands both to telemetryScene,
 * which adds derived columns and has a SceneBuilder make the items in mapping order. Each
 * channel's expressions are evaluated over the rows, unwrapped if they are angles, smoothed if
 * asked, and only then moved from telemetry time to footage time. Column values are freed once no
 * later item names them, so the order of the items matters.
 */
#include "standin/telemetry/telemetry_scene.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/telemetry/column_expressions.h"
#include "standin/telemetry/derived_columns.h"
#include "standin/telemetry/telemetry_source.h"

namespace standin {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Angles made continuous (350, 10 becomes 350, 370), so that a mean of
// neighbours turns the short way too.
void unwrapDegrees(std::vector<double> &values)
{
    // The last value present, already turned, so a missing row does not break the run. After 10, a
    // 350 gives round((10 - 350) / 360) = -1 and becomes -10.
    double previous = kNaN;
    for (double &v : values) {
        if (std::isnan(v))
            continue;
        // whole turns only, so that a value needing none stays exact
        if (!std::isnan(previous))
            v += 360.0 * std::round((previous - v) / 360.0);
        previous = v;
    }
}

// The mean of the values within half a window either side of each row's
// time, missing values left out; O(rows).
void smoothCentred(const std::vector<double> &time, std::vector<double> &values, double window)
{
    const size_t n = values.size();
    // Running totals with a leading 0, so rows lo to hi - 1 add up to sum[hi] - sum[lo] without a
    // loop over the window. Times 0, 1, 2 with values 10, NaN, 30 and a window of 4 give row 0 the
    // mean 40 / 2 = 20.
    std::vector<double> sum(n + 1, 0);
    std::vector<size_t> count(n + 1, 0);
    for (size_t r = 0; r < n; ++r) {
        const bool ok = !std::isnan(values[r]);
        sum[r + 1] = sum[r] + (ok ? values[r] : 0);
        count[r + 1] = count[r] + ok;
    }
    std::vector<double> out(values);
    // Both bounds only move forward, which needs times that do not fall. With a window above 0, lo
    // stops at r at the latest.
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

// Makes items and gap reports for one mapping and one set of options, and keeps references to
// both, so they must outlive it. A gap or smoothing in the options wins over the mapping's; with
// neither, the gap is kDefaultGapSeconds and smoothing is 0, which is off.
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
        // The order matches the mapping's expressions, where channel c takes entries c * 3 to c *
        // 3 + 2, so rotation reads 3 to 5.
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
        // gaps++ runs only for an interval longer than gap_, so first stays at the row after the
        // first such gap. Times 0, 1, 9, 20 with a gap of 5 give 2 gaps, the first from 1 to 9.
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
        // A component without an expression is 0, but 1 in a scale, where 0 would flatten the
        // item.
        const double fallback = c == 2 ? 1 : 0;
        bool any = false;
        Vec3 constants{fallback, fallback, fallback};
        std::array<const MappedExpression *, 3> varying{};
        for (size_t k = 0; k < 3; ++k) {
            const std::optional<MappedExpression> &e = m.channels[c * 3 + k];
            if (!e)
                continue;
            any = true;
            if (isConstantExpression(*e, mapping_.constants)) {
                TelemetryTable one; // a row of no columns: the value
                one.file = table.file;
                one.time = {0};
                constants[k] = evaluateOverRows(*e, one, mapping_.constants, mapping_.file)[0];
            } else {
                varying[k] = &*e;
            }
        }
        if (!any)
            return {};
        if (!varying[0] && !varying[1] && !varying[2])
            return {{0, constants}};
        // A key a row, each component evaluated straight into the keys so
        // that a long log holds one column of them at a time.
        Channel keys(table.rows());
        for (size_t r = 0; r < keys.size(); ++r)
            keys[r] = {table.time[r], constants};
        for (size_t k = 0; k < 3; ++k) {
            if (!varying[k])
                continue;
            std::vector<double> values =
                evaluateOverRows(*varying[k], table, mapping_.constants, mapping_.file);
            // Unwrapping has to come before smoothing: the mean of 350 and 10 is 180, that of 350
            // and 370 is 360.
            if (c == 1)
                unwrapDegrees(values);
            if (smooth_ > 0)
                smoothCentred(table.time, values, smooth_);
            for (size_t r = 0; r < keys.size(); ++r)
                keys[r].value[k] = values[r];
        }
        return onFootageTime(std::move(keys));
    }

    // Rows keyed by telemetry time made keys on the footage's: rows with a
    // missing value left out, and the last value held up to just before
    // the key after each gap. In place: a long log's keys are its largest
    // part.
    Channel onFootageTime(Channel rows) const
    {
        // Counts the keys kept and is the next slot to write. It never passes r, so each row is
        // read before its slot is overwritten.
        size_t out = 0;
        double previousTau = 0;
        std::vector<size_t> holds; // keys that a held value goes before
        for (size_t r = 0; r < rows.size(); ++r) {
            const Key row = rows[r];
            if (std::isnan(row.value[0]) || std::isnan(row.value[1]) || std::isnan(row.value[2]))
                continue;
            const double t = options_.sync.footageTime(row.at);
            // Key times must strictly rise, so of several rows landing on one instant the first is
            // kept.
            if (out > 0 && !(t > rows[out - 1].at))
                continue; // the same footage instant, once the times are scaled
            // Measured in telemetry seconds between kept rows, before speed scales them, so a gap
            // means the same in a timelapse.
            if (out > 0 && row.at - previousTau > gap_)
                holds.push_back(out);
            previousTau = row.at;
            rows[out++] = {t, row.value};
        }
        rows.resize(out + holds.size());
        // Filled from the back so that no key is overwritten before it has moved; keys before the
        // first hold are already in place. With a gap of 5 and unscaled keys at 0, 1, 10, holds is
        // {2} and the result is 0, 1, 9.999, 10, where 9.999 carries the value from 1.
        size_t write = rows.size(), h = holds.size();
        for (size_t r = out; r-- > 0 && h > 0;) {
            rows[--write] = rows[r];
            if (holds[h - 1] == r) {
                --h;
                const Key &next = rows[write], &before = rows[r - 1];
                // The held key goes 1 ms before the next one, or halfway when they are less than 2
                // ms apart, so times still rise. rows[r - 1] exists because a hold is recorded
                // only after a key was kept.
                rows[--write] = {next.at - std::min(1e-3, (next.at - before.at) / 2), before.value};
            }
        }
        return rows;
    }

    const Mapping &mapping_;
    const TelemetryOptions &options_;
    double gap_, smooth_;
};

std::string stem(const std::string &file)
{
    return std::filesystem::path(file).stem().string();
}

// An item names its log by the vehicle value, the file as given, or the file name without folder
// and extension. The last two match each table that came from that file.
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
    // footageTime divides by the speed, and a negative one would run the keys backwards. NaN
    // compares false in the first test, so isfinite has to catch it.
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
    // The columns no later item names are let go as the items are made.
    std::vector<std::set<std::string>> namesLater(mapping.items.size() + 1);
    // Filled from the back: entry i holds the names used by item i and those after it, and the
    // last entry is empty. Items naming a, b, a give {a, b}, {a, b}, {a}, {}, so b is let go after
    // the second item.
    for (size_t i = mapping.items.size(); i-- > 0;) {
        namesLater[i] = namesLater[i + 1];
        for (const std::optional<MappedExpression> &e : mapping.items[i].channels)
            if (e)
                namesLater[i].merge(namesIn(*e));
    }
    size_t index = 0;
    // Must run once per mapped item, after its keys are made; an earlier call would empty columns
    // still to be read. Row times are left alone, as gapReport needs them at the end.
    const auto release = [&] {
        ++index;
        for (TelemetryTable &t : tables)
            for (TelemetryColumn &c : t.columns)
                if (!namesLater[index].count(c.name))
                    c.values = std::vector<double>(); // frees the buffer, where = {} would keep it
    };
    for (const MappedItem &m : mapping.items) {
        if (m.every) {
            // Ids count up from the mapped one, a step for each matching log: id 5 over three logs
            // gives 5, 6 and 7.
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
            release();
            continue;
        }
        // An item that names no vehicle follows the first table.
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
        release();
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
                               std::optional<double> footageStartEpoch)
{
    const Mapping mapping = readMappingFile(mappingFile);
    std::vector<TelemetryTable> tables = readTelemetryFiles(files, mapping.source);
    if (footageStartEpoch) {
        // Tables with absolute times share one start after readTelemetryFiles, so the first speaks
        // for them all.
        const std::optional<double> start = tables.front().startEpoch;
        if (!start)
            throw HostError(tables.front().file + " tells no date and time, which --sync "
                                                  "creation-time needs (give --offset SECONDS)");
        // Added to an offset already given. With none given and no time map, a log starting at
        // 1000 and footage at 1012 make footage time 0 show telemetry time 12.
        options.sync.offset += *footageStartEpoch - *start;
    }
    return telemetryScene(std::move(tables), mapping, options);
}

void mergeItems(Scene &scene, std::vector<SceneItem> items)
{
    for (SceneItem &item : items) {
        // A replacement keeps the old item's place in the list. The search also sees items this
        // call has added, so of two incoming items with one id the later stays.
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
    // 32 characters hold the shortest form of a double, and to_chars ignores the locale, so no
    // decimal comma gets into the file.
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

std::string telemetrySceneText(const std::vector<SceneItem> &items, std::optional<double> fps)
{
    // "keys" once for the file when every item has keys in seconds, else
    // on each item that has
    const bool allSeconds = std::all_of(items.begin(), items.end(),
                                        [](const SceneItem &i) { return i.keysInSeconds; });
    std::string out = "{\n";
    if (fps) {
        out += "  \"fps\": ";
        appendNumber(out, *fps);
        out += ",\n";
    }
    out += allSeconds ? "  \"keys\": \"seconds\",\n  \"items\": [" : "  \"items\": [";
    for (size_t i = 0; i < items.size(); ++i) {
        const SceneItem &item = items[i];
        out += i == 0 ? "\n    {\"id\": " : ",\n    {\"id\": ";
        out += std::to_string(item.id) + ", \"type\": \"" + typeName(item.type) + "\"";
        if (!item.name.empty()) {
            out += ", \"name\": ";
            appendQuoted(out, item.name);
        }
        if (item.keysInSeconds && !allSeconds)
            out += ", \"keys\": \"seconds\"";
        const std::pair<const char *, const Channel *> channels[] = {
            {"position", &item.position}, {"rotation", &item.rotation}, {"scale", &item.scale}};
        for (const auto &[name, channel] : channels) {
            if (channel->empty())
                continue;
            out += std::string(",\n     \"") + name + "\": ";
            // A lone key at 0, as a constant channel gives, is written as [x, y, z]. A lone key at
            // another time takes the list form below, which keeps its time.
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
