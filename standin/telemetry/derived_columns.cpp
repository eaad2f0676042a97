/*
 * Extends a table with columns worked out from its own, then frees the values that are not needed
 * afterwards. The order matters: positions come first, an altitude or speed column fills in only
 * what positions did not give, and the mapping's own expressions run last, each over the table as
 * the earlier ones left it. A freed column keeps its name with an empty vector, so later code must
 * not expect one value per row in every column.
 */
#include "standin/telemetry/derived_columns.h"

#include <GeographicLib/LocalCartesian.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/core/suggest.h"
#include "standin/telemetry/column_expressions.h"

namespace standin {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A column the mapping names must exist and is not replaced by a usual name. Without one the usual
// names are tried in order, and null means none was found.
const TelemetryColumn *firstOf(const TelemetryTable &table, const std::string &named,
                               std::initializer_list<const char *> usual, const Mapping &mapping,
                               const char *what)
{
    if (!named.empty()) {
        const TelemetryColumn *c = table.find(named);
        if (!c) {
            const std::string near = didYouMean(named, table.names());
            throw HostError(mapping.file + ": [source] " + what + " names the column " +
                            quote(named) + ", which " + table.file + " does not have" +
                            (near.empty() ? "" : " (" + near + ")"));
        }
        return c;
    }
    for (const char *name : usual)
        if (const TelemetryColumn *c = table.find(name))
            return c;
    return nullptr;
}

// Only the values of columns some expression names are kept (a long log's
// columns are most of an import's memory); the others keep their names,
// for the suggestion when a name is mistyped.
void add(TelemetryTable &table, const std::string &name, std::vector<double> values,
         const std::set<std::string> &wanted)
{
    if (table.find(name))
        return;
    if (!wanted.count(name))
        values = std::vector<double>(); // frees the buffer, where = {} would keep it
    table.columns.push_back({name, std::move(values), {}, {}});
}

// Reading a log only notes a column's first bad cell, so this has to run before the values are
// used; a text column that is not used passes.
void checkNumbers(const TelemetryColumn &column, const TelemetryTable &table)
{
    if (column.badPlace)
        throw HostError(placed(table.file, *column.badPlace,
                               quote(column.badText) + " is not a number (column " +
                                   quote(column.name) + ")"));
}

void addPositions(TelemetryTable &table, const Mapping &mapping,
                  std::optional<std::array<double, 3>> &origin, const std::set<std::string> &wanted)
{
    const TelemetryColumn *lat =
        firstOf(table, mapping.latitude, {"lat", "latitude", "Latitude", "LAT"}, mapping, "latitude");
    const TelemetryColumn *lon = firstOf(table, mapping.longitude,
                                         {"lon", "lng", "long", "longitude", "Longitude", "LON"},
                                         mapping, "longitude");
    const TelemetryColumn *alt = firstOf(
        table, mapping.altitude, {"ele", "alt", "altitude", "abs_alt", "Altitude", "ALT", "elevation"},
        mapping, "altitude");
    if (!lat || !lon)
        return;
    checkNumbers(*lat, table);
    checkNumbers(*lon, table);
    if (alt)
        checkNumbers(*alt, table);
    const size_t n = table.rows();
    // The first row with both coordinates becomes the origin, with height 0 if its altitude is
    // missing. An origin already set is kept, which puts later tables in the same frame.
    if (!origin)
        for (size_t r = 0; r < n; ++r)
            if (!std::isnan(lat->values[r]) && !std::isnan(lon->values[r])) {
                origin = {lat->values[r], lon->values[r],
                          alt && !std::isnan(alt->values[r]) ? alt->values[r] : 0.0};
                break;
            }
    if (!origin)
        return;
    const GeographicLib::LocalCartesian frame((*origin)[0], (*origin)[1], (*origin)[2]);
    std::vector<double> east(n, kNaN), north(n, kNaN), up(n, kNaN), distance(n, kNaN);
    double travelled = 0;
    size_t previous = n;
    for (size_t r = 0; r < n; ++r) {
        const double la = lat->values[r], lo = lon->values[r];
        if (std::isnan(la) || std::isnan(lo) || std::abs(la) > 90 || std::abs(lo) > 180)
            continue;
        // Without an altitude column each fix is projected at the origin's height, and up is
        // blanked again below because Forward writes it.
        const double h = alt && !std::isnan(alt->values[r]) ? alt->values[r] : (*origin)[2];
        frame.Forward(la, lo, h, east[r], north[r], up[r]);
        if (!alt)
            up[r] = kNaN;
        // Measured from the last usable fix, so a gap is bridged by a straight line: east and
        // north of 0, 0, then a missing row, then 30, 40 give distances 0, NaN and 50. previous
        // equals n until there is a fix.
        if (previous < n)
            travelled += std::hypot(east[r] - east[previous], north[r] - north[previous]);
        distance[r] = travelled;
        previous = r;
    }
    std::vector<double> ve = ratePerSecond(table.time, east), vn = ratePerSecond(table.time, north);
    std::vector<double> speed(n), course(n);
    for (size_t r = 0; r < n; ++r) {
        speed[r] = std::hypot(ve[r], vn[r]);
        // East comes first so that 0 is north and angles grow clockwise: ve -1 and vn 0 give -90,
        // which becomes 270. NaN fails the comparison and stays NaN.
        double c = std::atan2(ve[r], vn[r]) * 180 / std::numbers::pi;
        course[r] = c < 0 ? c + 360 : c;
    }
    // The rates of up and speed are taken before those vectors are moved away below. From the
    // first add on, the values behind lat, lon and alt are not read, since add grows the table's
    // columns.
    if (alt)
        add(table, "vertical_speed", ratePerSecond(table.time, up), wanted);
    add(table, "acceleration", ratePerSecond(table.time, speed), wanted);
    add(table, "east", std::move(east), wanted);
    add(table, "north", std::move(north), wanted);
    add(table, "up", std::move(up), wanted);
    add(table, "distance", std::move(distance), wanted);
    add(table, "ground_speed", std::move(speed), wanted);
    add(table, "course", std::move(course), wanted);
}

} // namespace

// At times 0, 1, 3 the values 0, 2, 10 give 2, 10/3 and 4. A value with no neighbour on either
// side gives NaN. Times must rise strictly, or the division could be by zero.
std::vector<double> ratePerSecond(const std::vector<double> &time, const std::vector<double> &values)
{
    const size_t n = values.size();
    std::vector<double> out(n, kNaN);
    for (size_t r = 0; r < n; ++r) {
        if (std::isnan(values[r]))
            continue;
        const size_t before = r > 0 && !std::isnan(values[r - 1]) ? r - 1 : r;
        const size_t after = r + 1 < n && !std::isnan(values[r + 1]) ? r + 1 : r;
        if (before != after)
            out[r] = (values[after] - values[before]) / (time[after] - time[before]);
    }
    return out;
}

void addDerivedColumns(TelemetryTable &table, const Mapping &mapping,
                       std::optional<std::array<double, 3>> &origin)
{
    const std::set<std::string> wanted = namesUsed(mapping, true);
    add(table, "t", table.time, wanted);
    addPositions(table, mapping, origin, wanted);
    if (!table.find("vertical_speed"))
        if (const TelemetryColumn *alt =
                firstOf(table, mapping.altitude, {"ele", "alt", "altitude", "abs_alt", "elevation"},
                        mapping, "altitude"))
            add(table, "vertical_speed", ratePerSecond(table.time, alt->values), wanted);
    if (!table.find("acceleration"))
        if (const TelemetryColumn *speed = table.find("speed"))
            add(table, "acceleration", ratePerSecond(table.time, speed->values), wanted);
    for (const Mapping::Derived &d : mapping.derived) {
        std::vector<double> values =
            evaluateOverRows(d.expression, table, mapping.constants, mapping.file);
        if (d.rate)
            values = ratePerSecond(table.time, values);
        // The new values are finished before the old column is replaced, so an expression may use
        // the very column it replaces, such as a speed computed as speed / 3.6.
        const auto same = std::find_if(table.columns.begin(), table.columns.end(),
                                       [&](const TelemetryColumn &c) { return c.name == d.name; });
        if (same != table.columns.end())
            *same = {d.name, std::move(values), {}, {}}; // the mapping's own name wins
        else
            table.columns.push_back({d.name, std::move(values), {}, {}});
    }
    // Done last, because the expressions above may read columns that are not needed after this
    // function.
    const std::set<std::string> forItems = namesUsed(mapping, false);
    for (TelemetryColumn &c : table.columns)
        if (!forItems.count(c.name))
            c.values = std::vector<double>(); // frees the buffer, where = {} would keep it
}

} // namespace standin
