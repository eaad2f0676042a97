// The nine item sub-panels that the main panel launches: their controls
// in creation order, written out from the field tables rather than shared
// with the module, and a way to open one.
#ifndef TESTS_SUB_PANELS_H
#define TESTS_SUB_PANELS_H

#include <span>
#include <string>
#include <vector>

#include "panel_fixture.h"

namespace paneltest {

// Spells out which control should sit at each position of a sub-panel and which HudSettings field
// it stands for, and scripts the fixture to reach such a panel. A SubPanel row joins a launcher
// label and choice with the table function of its family; bound() runs that function on whatever
// record the caller passes, so one row can describe the live record or a copy. openSubPanel queues
// an answer for the main panel, then one for the sub-panel, and opens the options last.
constexpr const char *kStaticItems = "Static Items :";
constexpr const char *kAnimatedItems = "Animated Items :";

// A static family's controls.
inline std::vector<Bound> staticTable(int32_t choice, HudSettings &s)
{
    // Order matters as much as content: labels such as "X :" come back for each of the four items,
    // so a control is told apart by its index. The size is one colour plus four groups: 1 + 4 * 5
    // = 21 for lines, 1 + 4 * 4 = 17 for circles. A choice outside 0 to 4 matches no case and
    // gives an empty table.
    std::vector<Bound> t;
    // The helpers take the field by reference so that ref() is given the member of s itself, not a
    // local copy that is gone when the helper returns.
    auto rgb = [&](const char *label, HudColour &c) { t.push_back({ControlClass::MiniRgb, label, ref(c)}); };
    auto on = [&](std::string label, int32_t &v) { t.push_back({ControlClass::BoolButton, label, ref(v)}); };
    auto num = [&](const char *label, int32_t &v) { t.push_back({ControlClass::Number, label, ref(v)}); };
    switch (choice) {
    case 0:
        rgb("Lines RGB :", s.lineRgb);
        for (int i = 0; i < 4; ++i) {
            on("Line " + std::to_string(i + 1), s.lineOn[i]);
            num("SX :", s.line[i].startX);
            num("SY :", s.line[i].startY);
            num("EX :", s.line[i].endX);
            num("EY :", s.line[i].endY);
        }
        break;
    case 1:
        rgb("Boxes RGB :", s.boxRgb);
        for (int i = 0; i < 4; ++i) {
            on("Box " + std::to_string(i + 1), s.boxOn[i]);
            num("X :", s.box[i].x);
            num("Y :", s.box[i].y);
            num("H :", s.box[i].h);
            num("W :", s.box[i].w);
        }
        break;
    case 2:
        rgb("Circles RGB :", s.circleRgb);
        for (int i = 0; i < 4; ++i) {
            on("Circle " + std::to_string(i + 1), s.circleOn[i]);
            num("X :", s.circle[i].x);
            num("Y :", s.circle[i].y);
            num("R :", s.circle[i].r);
        }
        break;
    case 3:
        rgb("Cross RGB :", s.crossRgb);
        for (int i = 0; i < 4; ++i) {
            on("Cross " + std::to_string(i + 1), s.crossOn[i]);
            num("X :", s.cross[i].x);
            num("Y :", s.cross[i].y);
            num("H :", s.cross[i].h);
            num("W :", s.cross[i].w);
        }
        break;
    case 4:
        rgb("T/box RGB :", s.tboxRgb);
        for (int i = 0; i < 4; ++i) {
            on("TBox " + std::to_string(i + 1), s.tboxOn[i]);
            num("X :", s.tbox[i].x);
            num("Y :", s.tbox[i].y);
            num("H :", s.tbox[i].h);
            num("W :", s.tbox[i].w);
            num("T% :", s.tbox[i].t);
        }
        break;
    }
    return t;
}

// A live item panel's controls.
inline std::vector<Bound> animatedTable(int32_t choice, HudSettings &s)
{
    std::vector<Bound> t;
    // The caller makes the FieldRef, so one helper serves numbers, colours, choices and item lists
    // alike; the kind has to be named at each call.
    auto put = [&](ControlClass kind, std::string label, FieldRef field) {
        t.push_back({kind, std::move(label), field});
    };
    using C = ControlClass;
    switch (choice) {
    case 0:
        for (int i = 0; i < 4; ++i) {
            put(C::BoolButton, "Blinker " + std::to_string(i + 1), ref(s.blinkerOn[i]));
            put(C::Number, "X :", ref(s.blinker[i].x));
            put(C::Number, "Y :", ref(s.blinker[i].y));
            put(C::Number, "S :", ref(s.blinker[i].s));
            put(C::Number, "Blink Rate :", ref(s.blinker[i].rate));
            put(C::MiniRgb, "RGB :", ref(s.blinkerRgb[i]));
        }
        break;
    case 1:
        // Ten controls for each meter, 30 in all. The colour belongs to the single meter here, not
        // to the whole family as in the static panels.
        for (int m = 0; m < 3; ++m) {
            put(C::BoolButton, "Meter " + std::to_string(m + 1), ref(s.meterOn[m]));
            put(C::Number, "X :", ref(s.meter[m].x));
            put(C::Number, "Y :", ref(s.meter[m].y));
            put(C::Number, "M :", ref(s.meter[m].length));
            put(C::Number, "T :", ref(s.meter[m].thickness));
            put(C::Choice, "D :", ref(s.meter[m].direction));
            put(C::MiniRgb, "RGB :", ref(s.meterRgb[m]));
            put(C::ItemList, "Meter Control :", ref(s.meterItem[m]));
            put(C::Choice, "Axis :", ref(s.meterAxis[m]));
            put(C::Float, "Divide by :", ref(s.meterDivide[m]));
        }
        break;
    case 2:
        put(C::BoolButton, "Activate Radar", ref(s.radarOn));
        put(C::Number, "CX :", ref(s.radarCx));
        put(C::Number, "CY :", ref(s.radarCy));
        put(C::Number, "R :", ref(s.radarR));
        put(C::Number, "SA :", ref(s.radarSa));
        put(C::Number, "TL :", ref(s.radarTl));
        put(C::MiniRgb, "RGB :", ref(s.radarRgb));
        put(C::Choice, "Scan Axis :", ref(s.radarAxis));
        put(C::Float, "Scan Range (Unit Divide) :", ref(s.radarRange));
        // Nine controls come before the scan slots, so radarScan[0] is control 9, radarScan[7] is
        // control 16 and the dot size is control 17.
        for (int k = 0; k < 8; ++k)
            put(C::ItemList, "Scan " + std::to_string(k + 1) + ":", ref(s.radarScan[k]));
        put(C::Number, "Scan Dot Size:", ref(s.radarDot));
        break;
    case 3:
        put(C::ItemList, "Control Obj :", ref(s.coordItem));
        put(C::Float, "Divide by :", ref(s.coordDivide));
        put(C::Choice, "Decimal Places :", ref(s.coordDigits));
        put(C::MiniRgb, "RGB :", ref(s.coordRgb));
        for (int n = 0; n < 3; ++n) {
            // Adding n to 'X' gives X, Y and Z in turn; the cast turns the int sum back into a
            // character for the one-letter string.
            put(C::BoolButton, std::string(1, static_cast<char>('X' + n)) + " Coord", ref(s.coordOn[n]));
            put(C::Number, "X :", ref(s.coordX[n]));
            put(C::Number, "Y :", ref(s.coordY[n]));
        }
        break;
    }
    return t;
}

struct SubPanel {
    const char *launcher; // the main panel's choice that opens it
    int32_t choice;
    const char *title;
    // Written by hand, not taken from the table, so it is a second check on the number of
    // controls.
    std::size_t controls;
    std::vector<Bound> (*table)(int32_t choice, HudSettings &s);

    std::vector<Bound> bound(HudSettings &s) const { return table(choice, s); }
};

inline const SubPanel subPanels[] = {
    {kStaticItems, 0, "H.U.D Lines", 21, staticTable},
    {kStaticItems, 1, "H.U.D Boxes", 21, staticTable},
    {kStaticItems, 2, "H.U.D Circles", 17, staticTable},
    {kStaticItems, 3, "H.U.D Crosses", 21, staticTable},
    {kStaticItems, 4, "H.U.D Transparent Boxes", 25, staticTable},
    {kAnimatedItems, 0, "H.U.D Animated Blinkers", 24, animatedTable},
    {kAnimatedItems, 1, "H.U.D Meters", 30, animatedTable},
    {kAnimatedItems, 2, "H.U.D Radar", 18, animatedTable},
    {kAnimatedItems, 3, "H.U.D Coordinate display", 13, animatedTable},
};
// Both spans cut the array by position: rows 0 to 4 are static, rows 5 to 8 animated. Adding or
// moving a row means adjusting these counts and the offset, or a panel lands in the wrong family
// or in neither.
inline const std::span<const SubPanel> staticPanels(subPanels, 5);
inline const std::span<const SubPanel> animatedPanels(subPanels + 5, 4);

// Opens the sub-panel from the main panel and answers it with step; the
// main panel is then cancelled, so only the sub-panel writes.
inline void openSubPanel(PanelFixture &f, HudSettings *s, const char *launcher, int32_t choice,
                         Step step)
{
    // Captured by value because the answer is kept and runs later. Only the launcher pointer is
    // copied, so its text must still exist when openOptions runs.
    f.answer([launcher, choice](PanelView &main) {
        PanelControl &control = main.find(launcher);
        // The choice has to be set before the control is operated, since operating it opens the
        // sub-panel for the value it then holds.
        control.setInt(choice);
        control.operate();
        return false;
    });
    // Queued second because the sub-panel is the second panel to open; both answers must be in
    // place before openOptions starts.
    f.answer(std::move(step));
    f.openOptions(s);
}

inline void openSubPanel(PanelFixture &f, HudSettings *s, const SubPanel &panel, Step step)
{
    openSubPanel(f, s, panel.launcher, panel.choice, std::move(step));
}

} // namespace paneltest

#endif
