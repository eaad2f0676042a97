/*
 * Builds the JSON that ties each drawn HUD item to the panel controls that edit it and the
 * settings fields behind them. Every reference is made by part, as a label, an occurrence and a
 * field path; the family functions group these under a panel title, a launcher and a shape, and
 * itemLayout joins the families with the base sizes. Labels, their order in the panels and the
 * field names must agree with the real panels and record, because nothing here checks them.
 */
#include "standin/studio/item_layout.h"

#include <string>

#include "render/render_pass.h"

namespace standin {

namespace {

using json = nlohmann::json;

// A control of the panel by label and occurrence (from 1), and the
// settings field it shows.
json part(const std::string &label, int occurrence, const std::string &field)
{
    return {{"label", label}, {"n", occurrence}, {"field", field}};
}

// Gives the field path of an array element, counted from 0: at("line", 2) is "line[2]".
std::string at(const std::string &name, int i)
{
    return name + "[" + std::to_string(i) + "]";
}

// The four items of a static family: a toggle labelled "NAME n" and one
// row of fields, each label once per item.
json staticFamily(const std::string &title, int item, const std::string &shape, const std::string &name,
                  const std::string &record, const std::string &switchField,
                  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> &keys)
{
    json items = json::array();
    for (int i = 0; i < 4; ++i) {
        const std::string label = name + " " + std::to_string(i + 1);
        json entry = {{"name", label}, {"on", part(label, 1, at(switchField, i))}};
        // Each item's row repeats the same labels, so the occurrence picks the row. For the third
        // line, i is 2 and "SX :" gives label "SX :", n 3 and field "line[2].startX". The toggle
        // uses occurrence 1 because its label already holds the item's number.
        for (const auto &[key, field] : keys)
            entry[key] = part(field.first, i + 1, at(record, i) + "." + field.second);
        items.push_back(std::move(entry));
    }
    return {{"title", title}, {"launcher", {{"label", "Static Items :"}, {"item", item}}},
            {"shape", shape}, {"items", std::move(items)}};
}

// Differs from the static families in its launcher label, and the item numbers start again from 0
// under it. The caller builds the items, since these families do not share one row layout.
json animated(const std::string &title, int item, const std::string &shape, json items)
{
    return {{"title", title}, {"launcher", {{"label", "Animated Items :"}, {"item", item}}},
            {"shape", shape}, {"items", std::move(items)}};
}

json blinkers()
{
    json items = json::array();
    for (int i = 0; i < 4; ++i) {
        // Occurrences count from 1 and array elements from 0, so "Blinker 2" reads the second "X
        // :" and the field "blinker[1].x".
        const std::string label = "Blinker " + std::to_string(i + 1), b = at("blinker", i);
        items.push_back({{"name", label}, {"on", part(label, 1, at("blinkerOn", i))},
                         {"x", part("X :", i + 1, b + ".x")}, {"y", part("Y :", i + 1, b + ".y")},
                         {"s", part("S :", i + 1, b + ".s")}});
    }
    return animated("H.U.D Animated Blinkers", 0, "blinker", std::move(items));
}

json meters()
{
    json items = json::array();
    for (int i = 0; i < 3; ++i) {
        const std::string label = "Meter " + std::to_string(i + 1), m = at("meter", i);
        // The keys m, t and d follow the panel's short labels, while the fields have full names:
        // the second meter's "M :" is meter[1].length.
        items.push_back({{"name", label}, {"on", part(label, 1, at("meterOn", i))},
                         {"x", part("X :", i + 1, m + ".x")}, {"y", part("Y :", i + 1, m + ".y")},
                         {"m", part("M :", i + 1, m + ".length")},
                         {"t", part("T :", i + 1, m + ".thickness")},
                         {"d", part("D :", i + 1, m + ".direction")}});
    }
    return animated("H.U.D Meters", 1, "meter", std::move(items));
}

json radar()
{
    // The explicit array keeps the single radar as a list of one item, so items has the same form
    // here as in the other families.
    return animated("H.U.D Radar", 2, "radar",
                    json::array({{{"name", "Radar"}, {"on", part("Activate Radar", 1, "radarOn")},
                                  {"x", part("CX :", 1, "radarCx")}, {"y", part("CY :", 1, "radarCy")},
                                  {"r", part("R :", 1, "radarR")}}}));
}

// The read-out's measured boxes, by "Decimal Places" setting.
json drawnBoxes(const json &drawn, int readout)
{
    json boxes = json::array();
    // The input is ordered by decimal setting and then by read-out, and this picks out one
    // read-out across all settings: for read-out 1 the result is drawn[0][1], drawn[1][1] and so
    // on. A row too short for the index makes at throw.
    for (const json &byReadout : drawn)
        boxes.push_back(byReadout.at(static_cast<std::size_t>(readout)));
    return boxes;
}

json readouts(const json &drawn)
{
    json items = json::array();
    const char *axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        const std::string label = std::string(axes[i]) + " Coord";
        items.push_back({{"name", label + " read-out"}, {"on", part(label, 1, at("coordOn", i))},
                         {"x", part("X :", i + 1, at("coordX", i))},
                         {"y", part("Y :", i + 1, at("coordY", i))},
                         {"digits", part("Decimal Places :", 1, "coordDigits")},
                         {"drawn", drawnBoxes(drawn, i)}});
    }
    return animated("H.U.D Coordinate display", 3, "readout", std::move(items));
}

json horizon(const std::string &mainTitle)
{
    // The horizon's controls are looked up under the main panel's own title, so there is no
    // launcher to go through and the entry is null.
    return {{"title", mainTitle}, {"launcher", nullptr}, {"shape", "horizon"},
            {"items", json::array({{{"name", "Horizon"}, {"on", part("Horizon Control :", 1, "horizonItem")},
                                    {"w", part("Horizon Width :", 1, "horizonWidth")},
                                    {"h", part("Horizon Height :", 1, "horizonHeight")}}})}};
}

} // namespace

json itemLayout(const std::string &mainTitle, const json &readoutBoxes)
{
    using Keys = std::vector<std::pair<std::string, std::pair<std::string, std::string>>>;
    // Each entry holds the page's key, then the control's label, then the field's name within the
    // record. Boxes, crosses and transparent boxes share this set.
    const Keys rect = {{"x", {"X :", "x"}}, {"y", {"Y :", "y"}}, {"w", {"W :", "w"}}, {"h", {"H :", "h"}}};
    // The elements are objects rather than pairs that begin with a string, so the JSON library
    // reads these braces as an array and keeps the order given.
    json families = {
        staticFamily("H.U.D Lines", 0, "line", "Line", "line", "lineOn",
                     {{"x", {"SX :", "startX"}}, {"y", {"SY :", "startY"}},
                      {"x2", {"EX :", "endX"}}, {"y2", {"EY :", "endY"}}}),
        staticFamily("H.U.D Boxes", 1, "box", "Box", "box", "boxOn", rect),
        staticFamily("H.U.D Circles", 2, "circle", "Circle", "circle", "circleOn",
                     {{"x", {"X :", "x"}}, {"y", {"Y :", "y"}}, {"r", {"R :", "r"}}}),
        staticFamily("H.U.D Crosses", 3, "cross", "Cross", "cross", "crossOn", rect),
        staticFamily("H.U.D Transparent Boxes", 4, "tbox", "TBox", "tbox", "tboxOn", rect),
        blinkers(), meters(), radar(), readouts(readoutBoxes), horizon(mainTitle),
    };
    json baseSizes = json::array();
    // The position in the list is the setting's value, so the page can use baseSize as an index:
    // entry 3 holds the width and height that hudBaseSize gives for 3.
    for (int32_t value = 0; value < 5; ++value) {
        int32_t width, height;
        hudBaseSize(value, &width, &height);
        baseSizes.push_back({width, height});
    }
    return {{"mainTitle", mainTitle},
            {"baseSize", part("Base Size :", 1, "baseSize")},
            {"digitSize", part("Digit Size :", 1, "digitSize")},
            {"baseSizes", std::move(baseSizes)},
            {"families", std::move(families)}};
}

} // namespace standin
