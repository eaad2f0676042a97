/*
 * Turns GPX text into one telemetry table with a shared time column. pugixml parses the whole text
 * first; then the points of the tracks, followed by those of the routes, pass through one step
 * that reads their time and values, checks the time order and notes new column names. The table is
 * built last, because a column may first turn up at a late point and the rows before it then need
 * a gap. Errors leave as HostError, with a line and column worked out from pugixml's byte offset.
 */
#include "standin/telemetry/gpx_reader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/telemetry/time_text.h"

namespace standin {

namespace {

// "gpxtpx:hr" is "hr"; extension names differ only by their namespace prefix.
std::string localName(const char *name)
{
    std::string_view n = name;
    const size_t colon = n.rfind(':');
    return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

// The names extensions give for one quantity, as one column each.
std::string columnForExtension(const std::string &name)
{
    // A name that is not listed becomes a column under its own name. The lookup is case sensitive,
    // so "HeartRate" would not join "hr".
    static const std::map<std::string, std::string> same = {
        {"heartrate", "hr"}, {"heart_rate", "hr"}, {"cadence", "cad"}, {"temp", "atemp"},
        {"temperature", "atemp"}, {"heading", "course"}, {"bearing", "course"},
        {"watts", "power"}, {"wtemp", "wtemp"}};
    auto found = same.find(name);
    return found == same.end() ? name : found->second;
}

struct Point {
    double time;
    TextPlace place;
    std::map<std::string, double> values;
};

// Keeps a view of the text and a reference to the file name, so both must outlive it; readGpxText
// meets this by using it as a temporary. read() adds to the members without clearing them, so an
// object is good for one call.
class GpxReader {
public:
    GpxReader(std::string_view text, const std::string &file) : text_(text), file_(file)
    {
        lineStarts_.push_back(0);
        for (size_t k = 0; k < text.size(); ++k)
            if (text[k] == '\n')
                lineStarts_.push_back(k + 1);
    }

    TelemetryTable read()
    {
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed =
            doc.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!parsed)
            fail(parsed.offset, std::string("not well-formed XML: ") + parsed.description());
        const pugi::xml_node gpx = doc.child("gpx");
        if (!gpx)
            fail(0, "no <gpx> element: not a GPX file");
        // Tracks and routes fill the same points_, so the rising time order checked in point()
        // also holds across segments, from one track to the next and from the tracks to the
        // routes.
        for (pugi::xml_node trk : gpx.children("trk"))
            for (pugi::xml_node seg : trk.children("trkseg"))
                for (pugi::xml_node pt : seg.children("trkpt"))
                    point(pt);
        for (pugi::xml_node rte : gpx.children("rte"))
            for (pugi::xml_node pt : rte.children("rtept"))
                point(pt);
        if (points_.empty())
            fail(0, "no track points with a time (<trkpt> with <time>)");
        return table();
    }

private:
    // pugixml counts bytes; messages count lines and columns.
    TextPlace placeOf(ptrdiff_t offset) const
    {
        const size_t at = std::min(text_.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
        const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), at);
        return {static_cast<uint32_t>(after - lineStarts_.begin()),
                static_cast<uint32_t>(at - *(after - 1) + 1)};
    }

    [[noreturn]] void fail(ptrdiff_t offset, const std::string &what) const
    {
        throw HostError(placed(file_, placeOf(offset), what));
    }

    double number(pugi::xml_node node, const char *text, const std::string &what) const
    {
        const auto n = readNumber(text);
        if (!n)
            fail(node.offset_debug(), quote(text) + " is not a number (" + what + ")");
        return *n;
    }

    void extensions(pugi::xml_node node, Point &p) const
    {
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            // Whitespace between elements is not kept by parse_default, so an indented wrapper
            // still has an element as its first child.
            if (child.first_child().type() == pugi::node_element) {
                extensions(child, p); // TrackPointExtension and the like wrap their values
                continue;
            }
            // Extensions may hold text, so a value that is not a number is passed over here, while
            // lat, lon, ele, speed and course go through number() and fail.
            const auto n = readNumber(child.child_value());
            if (n)
                p.values[columnForExtension(localName(child.name()))] = *n;
        }
    }

    void point(pugi::xml_node pt)
    {
        const pugi::xml_node time = pt.child("time");
        if (!time)
            return; // a point without a time cannot be placed on the footage
        const auto t = readIso8601(time.child_value());
        if (!t)
            fail(time.offset_debug(), quote(time.child_value()) + " is not an ISO 8601 time");
        Point p{*t, placeOf(pt.offset_debug()), {}};
        for (const char *attribute : {"lat", "lon"}) {
            const pugi::xml_attribute a = pt.attribute(attribute);
            if (!a)
                fail(pt.offset_debug(), std::string("a point without ") + attribute);
            p.values[attribute] = number(pt, a.value(), attribute);
        }
        if (const pugi::xml_node ele = pt.child("ele"))
            p.values["ele"] = number(ele, ele.child_value(), "ele");
        // GPX 1.0 has speed and course as elements of the point itself.
        for (const char *plain : {"speed", "course"})
            if (const pugi::xml_node n = pt.child(plain))
                p.values[plain] = number(n, n.child_value(), plain);
        // Extensions come last, so a value there replaces one of the same column name read from
        // the point itself.
        if (const pugi::xml_node ext = pt.child("extensions"))
            extensions(ext, p);
        if (!points_.empty() && p.time < points_.back().time)
            fail(time.offset_debug(), "time goes backwards: " + std::string(time.child_value()) +
                                          " comes before the point on line " +
                                          std::to_string(points_.back().place.line) +
                                          " (points go in rising time order)");
        // Of points with equal times the first is kept. Returning before the names are collected
        // means a dropped point cannot add a column that would have no values.
        if (!points_.empty() && p.time == points_.back().time)
            return;
        for (const auto &[name, value] : p.values)
            if (std::find(names_.begin(), names_.end(), name) == names_.end())
                names_.push_back(name);
        points_.push_back(std::move(p));
    }

    TelemetryTable table() const
    {
        TelemetryTable out;
        out.file = file_;
        out.absolute = true;
        for (const std::string &name : names_)
            out.columns.push_back({name, {}, {}, {}});
        out.time.reserve(points_.size());
        for (const Point &p : points_) {
            out.time.push_back(p.time);
            for (TelemetryColumn &column : out.columns) {
                // Each column gets one entry for each point, NaN where the point lacks the value,
                // so the columns stay as long as the time list.
                auto found = p.values.find(column.name);
                column.values.push_back(found == p.values.end()
                                            ? std::numeric_limits<double>::quiet_NaN()
                                            : found->second);
            }
        }
        return out;
    }

    std::string_view text_;
    const std::string &file_;
    std::vector<Point> points_;
    std::vector<std::string> names_; // columns in order of first appearance
    std::vector<size_t> lineStarts_;
};

} // namespace

TelemetryTable readGpxText(std::string_view text, const std::string &file)
{
    return GpxReader(text, file).read();
}

} // namespace standin
