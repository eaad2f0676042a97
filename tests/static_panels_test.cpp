// The five static item sub-panels, opened from "Static Items :" in the
// loaded module's main panel.
#include <gtest/gtest.h>

#include "panel_fixture.h"

using namespace paneltest;

namespace {

struct Family {
    int32_t choice;
    const char *title;
    std::size_t controls;
};

const Family families[] = {
    {0, "H.U.D Lines", 21},   {1, "H.U.D Boxes", 21},
    {2, "H.U.D Circles", 17}, {3, "H.U.D Crosses", 21},
    {4, "H.U.D Transparent Boxes", 25},
};

// The family's controls in creation order, written out from the field
// tables rather than shared with the module.
std::vector<Bound> familyTable(int32_t choice, HudSettings &s)
{
    std::vector<Bound> t;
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

// Opens the family's sub-panel from the main panel and answers it with
// step; the main panel is then cancelled, so only the sub-panel writes.
void openFamily(PanelFixture &f, HudSettings *s, int32_t choice, Step step)
{
    f.answer([choice](PanelView &main) {
        PanelControl &launcher = main.find("Static Items :");
        launcher.setInt(choice);
        launcher.operate();
        return false;
    });
    f.answer(std::move(step));
    f.openOptions(s);
}

TEST(StaticPanels, ShowTheFamilysControlsAndValues)
{
    for (const Family &family : families) {
        SCOPED_TRACE(family.title);
        PanelFixture f;
        HudSettings *s = f.create();
        fillDistinct(s, 100 * family.choice);
        openFamily(f, s, family.choice, cancel);
        ASSERT_EQ(f.driver.opened.size(), 2u);
        const PanelShot &sub = f.driver.opened[1];
        EXPECT_EQ(sub.title, family.title);
        EXPECT_EQ(sub.controls.size(), family.controls);
        expectPanel(sub, familyTable(family.choice, *s));
        expectNoFaults(f.panels);
    }
}

TEST(StaticPanels, OkWritesTheWholeFamilyAndNothingElse)
{
    for (const Family &family : families) {
        SCOPED_TRACE(family.title);
        PanelFixture f;
        HudSettings *s = f.create();
        fillDistinct(s, 3000);
        HudSettings expected = *s;
        auto table = familyTable(family.choice, expected);
        openFamily(f, s, family.choice, [&](PanelView &sub) {
            // every other control edited; the rest must be written back as shown
            for (std::size_t i = 0; i < table.size(); i += 2)
                edit(sub.control(i), table[i].field, -70000 - static_cast<int32_t>(i));
            return true;
        });
        EXPECT_TRUE(sameRecord(expected, *s));
        expectNoFaults(f.panels);
    }
}

TEST(StaticPanels, CancelWritesNothing)
{
    for (const Family &family : families) {
        SCOPED_TRACE(family.title);
        PanelFixture f;
        HudSettings *s = f.create();
        fillDistinct(s, 5000);
        HudSettings before = *s;
        openFamily(f, s, family.choice, [&](PanelView &sub) {
            HudSettings scratch = before;
            auto edits = familyTable(family.choice, scratch);
            for (std::size_t i = 0; i < edits.size(); ++i)
                edit(sub.control(i), edits[i].field, 9 + static_cast<int32_t>(i));
            return false;
        });
        EXPECT_TRUE(sameRecord(before, *s));
        expectNoFaults(f.panels);
    }
}

TEST(StaticPanels, CircleSpareSurvivesOk)
{
    PanelFixture f;
    HudSettings *s = f.create();
    const int32_t spares[4] = {-1, 77, INT32_MAX, 0};
    for (int i = 0; i < 4; ++i)
        s->circle[i].spare = spares[i];
    openFamily(f, s, 2, [](PanelView &sub) {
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
        Geometry g;
        int32_t k = static_cast<int32_t>(i);
        g.x = 4 + 7 * k;
        g.y = panel.title().rfind("H.U.D ", 0) == 0 ? 13 + 31 * k : 8 + 24 * k;
        g.width = 40 + 3 * k;
        g.height = i == 0 ? rowHeight : 17;
        g.labelWidth = 10;
        return g;
    }
};

TEST(StaticPanels, RowsAreOneColourHeightApartWithFieldsEdgeToEdge)
{
    for (int32_t h : {20, 19, 1, 33}) {
        for (const Family &family : families) {
            SCOPED_TRACE(std::string(family.title) + ", colour control " + std::to_string(h) + " high");
            PanelFixture f;
            SkewedPlacement placement{h};
            f.panels.setPlacement(placement);
            HudSettings *s = f.create();
            openFamily(f, s, family.choice, cancel);
            ASSERT_EQ(f.driver.opened.size(), 2u);
            const PanelShot &sub = f.driver.opened[1];
            ASSERT_EQ(sub.controls.size(), family.controls);

            const PanelView any(f.panels, family.title);
            auto placed = [&](std::size_t i) { return placement(any, ControlClass::Number, "", i); };
            // the colour control stays where the host put it
            EXPECT_EQ(sub.controls[0].geometry.x, placed(0).x);
            EXPECT_EQ(sub.controls[0].geometry.y, placed(0).y);
            EXPECT_EQ(sub.height, static_cast<int32_t>(h * 7.5)); // e.g. 150 for 20, 142 for 19

            std::size_t perRow = (family.controls - 1) / 4;
            for (std::size_t row = 0; row < 4; ++row) {
                SCOPED_TRACE("row " + std::to_string(row + 1));
                std::size_t toggle = 1 + row * perRow;
                int32_t y = placed(0).y + h * static_cast<int32_t>(row + 1);
                EXPECT_EQ(sub.controls[toggle].geometry.x, placed(toggle).x);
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
        int32_t panel;
    } rows[] = {{20, 150}, {19, 142}, {2, 15}, {0, 0}, {-4, -30}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.h);
        PanelFixture f;
        f.panels.setPlacement(SkewedPlacement{row.h});
        openFamily(f, f.create(), 1, cancel);
        EXPECT_EQ(f.driver.opened.at(1).height, row.panel);
    }
}

TEST(StaticPanels, TransparencyIsNotLimited)
{
    PanelFixture f;
    HudSettings *s = f.create();
    openFamily(f, s, 4, [](PanelView &sub) {
        sub.findAll("T% :")[2]->setInt(250);
        sub.findAll("T% :")[3]->setInt(-5);
        return true;
    });
    EXPECT_EQ(s->tbox[2].t, 250);
    EXPECT_EQ(s->tbox[3].t, -5);
    EXPECT_EQ(s->tbox[0].t, 100);
}

} // namespace
