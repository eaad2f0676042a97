// The four live item sub-panels, opened from "Animated Items :" in the
// loaded module's main panel: what is particular to them (the shared
// behaviour of all nine is in sub_panels_test.cpp).
#include <gtest/gtest.h>

#include <map>

#include "sub_panels.h"

using namespace paneltest;

namespace {

// How a row starts: at the host's own x of its first control, at x = 0, or
// at the x that another control reports.
enum class Start { Kept, Zero, UnderX };

struct Row {
    std::vector<std::size_t> controls;
    Start start;
    std::size_t under = 0; // for UnderX
};

struct AnimatedPanel {
    const SubPanel &panel;
    int32_t height20; // panel height for a row height of 20
    int32_t height19;
    std::vector<Row> rows;
};

std::vector<Row> blinkerRows()
{
    std::vector<Row> rows;
    for (std::size_t b = 0; b < 24; b += 6) {
        rows.push_back({{b, b + 1, b + 2, b + 3, b + 4}, Start::Kept});
        rows.push_back({{b + 5}, Start::UnderX, b + 1});
    }
    return rows;
}

std::vector<Row> meterRows()
{
    std::vector<Row> rows;
    for (std::size_t b = 0; b < 30; b += 10) {
        rows.push_back({{b, b + 1, b + 2, b + 3, b + 4, b + 5}, Start::Kept});
        rows.push_back({{b + 6}, Start::Zero});
        rows.push_back({{b + 7, b + 8, b + 9}, Start::Zero});
    }
    return rows;
}

const AnimatedPanel &panelOf(int32_t choice)
{
    static const std::vector<AnimatedPanel> panels = {
        {animatedPanels[0], 210, 199, blinkerRows()},
        {animatedPanels[1], 240, 228, meterRows()},
        {animatedPanels[2], 220, 209,
         {{{0, 1, 2, 3, 4, 5}, Start::Kept}, {{6}, Start::Zero}, {{7, 8}, Start::Zero},
          {{9, 10}, Start::Zero}, {{11, 12}, Start::Zero}, {{13, 14}, Start::Zero},
          {{15, 16}, Start::Zero}, {{17}, Start::Zero}}},
        {animatedPanels[3], 180, 171,
         {{{0, 1}, Start::Kept}, {{2}, Start::Zero}, {{3}, Start::Zero},
          {{4, 5, 6}, Start::Zero}, {{7, 8, 9}, Start::Zero}, {{10, 11, 12}, Start::Zero}}},
    };
    return panels.at(static_cast<std::size_t>(choice));
}

TEST(AnimatedPanels, ChoiceListsAndObjectLists)
{
    const struct {
        int32_t choice;
        const char *label;
        std::vector<std::string> items;
    } rows[] = {
        {1, "D :", {" H ", " V "}},
        {1, "Axis :", {" X ", " Y ", " Z "}},
        {1, "Meter Control :", {"Plane", "Tower", "Radar dish"}},
        {2, "Scan Axis :", {" X/Z ", " X/Y ", " Y/Z "}},
        {2, "Scan 8:", {"Plane", "Tower", "Radar dish"}},
        {3, "Decimal Places :", {" 0000 ", " 000000 ", " 00000000 "}},
        {3, "Control Obj :", {"Plane", "Tower", "Radar dish"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        PanelFixture f;
        std::vector<std::string> seen;
        // read while open: the module's lists must live that long
        openSubPanel(f, f.create(), kAnimatedItems, row.choice, [&](PanelView &sub) {
            seen = sub.findAll(row.label).back()->items();
            return false;
        });
        EXPECT_EQ(seen, row.items);
    }
}

TEST(AnimatedPanels, ZeroesAndEmptyListsAreStored)
{
    PanelFixture f;
    HudSettings *s = f.create();
    fillDistinct(s, 10);
    openSubPanel(f, s, kAnimatedItems, 1, [](PanelView &sub) {
        sub.findAll("Divide by :")[1]->setFloat(0.0);
        sub.findAll("Meter Control :")[2]->setInt(0);
        return true;
    });
    EXPECT_EQ(s->meterDivide[1], 0.0);
    EXPECT_EQ(s->meterItem[2], 0);
}

// Each control has its own x and width; heights are rowHeight except where
// a test asks otherwise.
struct SkewedPlacement {
    int32_t rowHeight = 20;
    std::map<std::size_t, int32_t> heights; // by control index
    Geometry operator()(const PanelView &, ControlClass, const std::string &, std::size_t i) const
    {
        return at(i);
    }
    Geometry at(std::size_t i) const
    {
        Geometry g;
        int32_t k = static_cast<int32_t>(i);
        g.x = 6 + 5 * k;
        g.y = 9 + 23 * k;
        g.width = 30 + 4 * k;
        auto h = heights.find(i);
        g.height = h != heights.end() ? h->second : rowHeight;
        g.labelWidth = 12;
        return g;
    }
};

// Checks every row of the panel's layout against the placement: row r lies
// rowY[r], the first control starts as the row says, the rest edge to edge.
void expectRows(const PanelShot &sub, const AnimatedPanel &p, const SkewedPlacement &placed,
                const std::vector<int32_t> &rowY)
{
    ASSERT_EQ(sub.controls.size(), p.panel.controls);
    ASSERT_EQ(rowY.size(), p.rows.size());
    auto at = [&](std::size_t i) { return placed.at(i); };
    std::vector<bool> seen(p.panel.controls, false);
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1));
        const Row &row = p.rows[r];
        int32_t x = 0;
        switch (row.start) {
        case Start::Kept: x = at(row.controls[0]).x; break;
        case Start::Zero: x = 0; break;
        case Start::UnderX: x = sub.controls[row.under].geometry.x; break;
        }
        for (std::size_t c : row.controls) {
            SCOPED_TRACE(sub.controls[c].label);
            seen[c] = true;
            EXPECT_EQ(sub.controls[c].geometry.x, x);
            EXPECT_EQ(sub.controls[c].geometry.y, rowY[r]);
            x += at(c).width;
        }
    }
    for (std::size_t c = 0; c < p.panel.controls; ++c)
        EXPECT_TRUE(seen[c]) << "control " << c << " is in no row";
}

TEST(AnimatedPanels, LayOutTheirRowsOneRowHeightApart)
{
    for (int32_t h : {20, 19, 7}) {
        for (int32_t choice = 0; choice < 4; ++choice) {
            const AnimatedPanel &p = panelOf(choice);
            SCOPED_TRACE(std::string(p.panel.title) + ", rows " + std::to_string(h) + " high");
            PanelFixture f;
            SkewedPlacement placed{h, {}};
            f.panels.setPlacement(placed);
            openSubPanel(f, f.create(), kAnimatedItems, choice, cancel);
            ASSERT_EQ(f.driver.opened.size(), 2u);
            const PanelShot &sub = f.driver.opened[1];
            std::vector<int32_t> rowY;
            for (std::size_t r = 0; r < p.rows.size(); ++r)
                rowY.push_back(9 + h * static_cast<int32_t>(r)); // the first control's y is 9
            expectRows(sub, p, placed, rowY);
            if (h == 20) {
                EXPECT_EQ(sub.height, p.height20);
            } else if (h == 19) {
                EXPECT_EQ(sub.height, p.height19);
            }
            expectNoFaults(f.panels);
        }
    }
}

TEST(AnimatedPanels, EachMeterStepsByItsOwnSwitchsHeight)
{
    PanelFixture f;
    SkewedPlacement placed{20, {{10, 25}, {20, 30}}}; // the switches of meters 2 and 3
    f.panels.setPlacement(placed);
    openSubPanel(f, f.create(), kAnimatedItems, 1, cancel);
    const std::vector<int32_t> rowY = {9, 29, 49, 74, 99, 124, 154, 184, 214};
    expectRows(f.driver.opened.at(1), panelOf(1), placed, rowY);
    EXPECT_EQ(f.driver.opened.at(1).height, 240); // from the first control only
}

TEST(AnimatedPanels, ChoicesOutsideTheirRangeChangeNothing)
{
    for (int32_t choice : {-1, 4, 1 << 20}) {
        SCOPED_TRACE(choice);
        PanelFixture f;
        HudSettings *s = f.create();
        fillDistinct(s, 2);
        HudSettings before = *s;
        f.answer([choice](PanelView &main) {
            PanelControl &launcher = main.find("Animated Items :");
            launcher.setInt(choice);
            int draws = main.drawCount();
            launcher.operate();
            EXPECT_EQ(main.drawCount(), draws + 1);
            return true;
        });
        f.openOptions(s);
        EXPECT_EQ(f.driver.opened.size(), 1u);
        // OK of the main panel writes its own eight, unchanged
        EXPECT_TRUE(sameRecord(before, *s));
        expectNoFaults(f.panels);
    }
}

} // namespace
