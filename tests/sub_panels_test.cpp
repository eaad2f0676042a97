// The nine item sub-panels as one table: each shows its family's controls
// and values, OK writes the whole family and nothing else, Cancel writes
// nothing; none of them leaves a fault in the host's panel services.
#include <gtest/gtest.h>

#include <string>

#include "sub_panels.h"

using namespace paneltest;

namespace {

TEST(SubPanels, ShowTheirControlsAndValues)
{
    for (const SubPanel &panel : subPanels) {
        for (int32_t spacing : {100, 40}) {
            SCOPED_TRACE(std::string(panel.title) + ", values from " +
                         std::to_string(spacing * panel.choice));
            PanelFixture f;
            HudSettings *s = f.create();
            fillDistinct(s, spacing * panel.choice);
            openSubPanel(f, s, panel, cancel);
            ASSERT_EQ(f.driver.opened.size(), 2u);
            const PanelShot &sub = f.driver.opened[1];
            EXPECT_EQ(sub.title, panel.title);
            EXPECT_EQ(sub.controls.size(), panel.controls);
            expectPanel(sub, panel.bound(*s));
            expectNoFaults(f.panels);
        }
    }
}

// Values well below and well above anything a panel would offer.
struct Edits {
    int32_t fill; // fillDistinct's base for the record
    int32_t first, step; // control i gets first + i * step
};

TEST(SubPanels, OkWritesTheWholeFamilyAndNothingElse)
{
    for (const SubPanel &panel : subPanels) {
        for (const Edits &edits : {Edits{3000, -70000, -1}, Edits{700, 90000, 1}}) {
            SCOPED_TRACE(std::string(panel.title) + ", edits from " + std::to_string(edits.first));
            PanelFixture f;
            HudSettings *s = f.create();
            fillDistinct(s, edits.fill);
            s->blinkPhase[0] = 1;
            s->blinkPhase[3] = -1;
            HudSettings expected = *s;
            auto table = panel.bound(expected);
            openSubPanel(f, s, panel, [&](PanelView &sub) {
                // every other control edited; the rest must be written back as shown
                for (std::size_t i = 0; i < table.size(); i += 2)
                    edit(sub.control(i), table[i].field,
                         edits.first + static_cast<int32_t>(i) * edits.step);
                return true;
            });
            EXPECT_TRUE(sameRecord(expected, *s)); // the phases included
            expectNoFaults(f.panels);
        }
    }
}

TEST(SubPanels, CancelWritesNothing)
{
    for (const SubPanel &panel : subPanels) {
        for (const Edits &edits : {Edits{5000, 9, 1}, Edits{1, 5, 1}}) {
            SCOPED_TRACE(std::string(panel.title) + ", edits from " + std::to_string(edits.first));
            PanelFixture f;
            HudSettings *s = f.create();
            fillDistinct(s, edits.fill);
            HudSettings before = *s;
            openSubPanel(f, s, panel, [&](PanelView &sub) {
                HudSettings scratch = before;
                auto table = panel.bound(scratch);
                for (std::size_t i = 0; i < table.size(); ++i)
                    edit(sub.control(i), table[i].field,
                         edits.first + static_cast<int32_t>(i) * edits.step);
                return false;
            });
            EXPECT_TRUE(sameRecord(before, *s));
            expectNoFaults(f.panels);
        }
    }
}

} // namespace
