// The five static item sub-panels, opened from "Static Items :" in the
// loaded module's main panel: what is particular to them (the shared
// behaviour of all nine is in sub_panels_test.cpp).
#include <gtest/gtest.h>

#include "sub_panels.h"

using namespace paneltest;

namespace {

// Each "R :" field is set to 5 so that OK has something to store. The check on r then shows that
// the settings really were written back, and the spares, both int32 extremes of sign and size
// among them, must come through that same write unchanged.
TEST(StaticPanels, CircleSpareSurvivesOk)
{
    PanelFixture f;
    HudSettings *s = f.create();
    const int32_t spares[4] = {-1, 77, INT32_MAX, 0};
    for (int i = 0; i < 4; ++i)
        s->circle[i].spare = spares[i];
    openSubPanel(f, s, kStaticItems, 2, [](PanelView &sub) {
        for (PanelControl *r : sub.findAll("R :"))
            r->setInt(5);
        return true;
    });
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->circle[i].spare, spares[i]);
        EXPECT_EQ(s->circle[i].r, 5);
    }
}

// Host placement where every control has its own x, width and y, and the
// colour control (always first) has the row height under test.
struct SkewedPlacement {
    int32_t rowHeight;
    Geometry operator()(const PanelView &panel, ControlClass, const std::string &, std::size_t i) const
    {
        // Index k gives every control a different x and width, so a control laid out from a
        // neighbour's geometry shows up: control 1 is at x 11 and 43 wide, control 2 at x 18 and
        // 46 wide.
        Geometry g;
        int32_t k = static_cast<int32_t>(i);
        g.x = 4 + 7 * k;
        // The title decides the origin and the pitch: control 2 lands at y 75 where the title
        // starts with "H.U.D ", and at y 56 elsewhere.
        g.y = panel.title().rfind("H.U.D ", 0) == 0 ? 13 + 31 * k : 8 + 24 * k;
        g.width = 40 + 3 * k;
        // 17 is none of the colour heights under test, so a row pitch taken from another control
        // would fail.
        g.height = i == 0 ? rowHeight : 17;
        g.labelWidth = 10;
        return g;
    }
};

TEST(StaticPanels, RowsAreOneColourHeightApartWithFieldsEdgeToEdge)
{
    for (int32_t h : {20, 19, 1, 33}) {
        for (const SubPanel &family : staticPanels) {
            SCOPED_TRACE(std::string(family.title) + ", colour control " + std::to_string(h) + " high");
            PanelFixture f;
            SkewedPlacement placement{h};
            f.panels.setPlacement(placement);
            HudSettings *s = f.create();
            openSubPanel(f, s, family, cancel);
            ASSERT_EQ(f.driver.opened.size(), 2u);
            const PanelShot &sub = f.driver.opened[1];
            ASSERT_EQ(sub.controls.size(), family.controls);

            // The placement reads the title, so the expected geometry has to be asked for with
            // this panel's own; the control class and the label don't affect it.
            const PanelView any(f.panels, family.title);
            auto placed = [&](std::size_t i) { return placement(any, ControlClass::Number, "", i); };
            // the colour control stays where the host put it
            EXPECT_EQ(sub.controls[0].geometry.x, placed(0).x);
            EXPECT_EQ(sub.controls[0].geometry.y, placed(0).y);
            EXPECT_EQ(sub.height, static_cast<int32_t>(h * 7.5)); // e.g. 150 for 20, 142 for 19

            // The colour control comes first and the rest divide evenly over four rows. With 17
            // controls that is 4 a row, and the toggles are at 1, 5, 9 and 13.
            std::size_t perRow = (family.controls - 1) / 4;
            for (std::size_t row = 0; row < 4; ++row) {
                SCOPED_TRACE("row " + std::to_string(row + 1));
                std::size_t toggle = 1 + row * perRow;
                int32_t y = placed(0).y + h * static_cast<int32_t>(row + 1);
                EXPECT_EQ(sub.controls[toggle].geometry.x, placed(toggle).x);
                // The toggle keeps the host's x, and each later field starts where the one before
                // it ends. In the first row the toggle spans 11 to 54, so control 2 starts at 54
                // and control 3 at 100.
                int32_t x = placed(toggle).x + placed(toggle).width;
                for (std::size_t c = toggle; c < toggle + perRow; ++c) {
                    EXPECT_EQ(sub.controls[c].geometry.y, y) << sub.controls[c].label;
                    if (c > toggle) {
                        EXPECT_EQ(sub.controls[c].geometry.x, x) << sub.controls[c].label;
                        x += placed(c).width;
                    }
                }
            }
            expectNoFaults(f.panels);
        }
    }
}

TEST(StaticPanels, WorkedExampleOfTheHeights)
{
    const struct {
        int32_t h;
        // The height is 7.5 times h with the fraction dropped, so 19 gives 142 from 142.5. Zero
        // and negative heights go through the same sum without a lower limit.
        int32_t panel;
    } rows[] = {{20, 150}, {19, 142}, {2, 15}, {0, 0}, {-4, -30}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.h);
        PanelFixture f;
        f.panels.setPlacement(SkewedPlacement{row.h});
        openSubPanel(f, f.create(), kStaticItems, 1, cancel);
        EXPECT_EQ(f.driver.opened.at(1).height, row.panel);
    }
}

TEST(StaticPanels, TransparencyIsNotLimited)
{
    PanelFixture f;
    HudSettings *s = f.create();
    openSubPanel(f, s, kStaticItems, 4, [](PanelView &sub) {
        // The fields are found in the order of tbox, so the third "T% :" belongs to tbox[2]. Both
        // values lie outside 0 to 100 and must be stored as typed.
        sub.findAll("T% :")[2]->setInt(250);
        sub.findAll("T% :")[3]->setInt(-5);
        return true;
    });
    EXPECT_EQ(s->tbox[2].t, 250);
    EXPECT_EQ(s->tbox[3].t, -5);
    EXPECT_EQ(s->tbox[0].t, 100);
}

} // namespace
