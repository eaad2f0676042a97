// The main settings panel through the loaded module and the host's panel
// services: its controls, label alignment, values in and out, launchers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "panel_fixture.h"

using namespace paneltest;

namespace {

// Both the title check and the expected event lines are built from this one constant, so a changed
// title needs editing only here.
const char *const mainTitle = "Kelvra Head-Up-Display (v2.5)";

// The twelve controls as the module must add them, with their settings.
std::vector<Bound> mainTable(HudSettings &s)
{
    // Static, so that it outlives the returned table, whose four launcher rows all refer to it.
    static int32_t none = 0; // launchers show the host's own state
    // Row order matters beyond this table: the launcher flags are matched by index (2, 3, 8 and
    // 9), and the alignment test treats the first eight rows as the moved ones.
    return {
        {ControlClass::Choice, "Pixel Expand :", ref(s.pixelExpand)},
        {ControlClass::Choice, "Digit Size :", ref(s.digitSize)},
        {ControlClass::Choice, "Static Items :", ref(none)},
        {ControlClass::Choice, "Animated Items :", ref(none)},
        {ControlClass::ItemList, "Horizon Control :", ref(s.horizonItem)},
        {ControlClass::Popup, "Horizon Type:", ref(s.horizonType)},
        {ControlClass::Number, "Horizon Height :", ref(s.horizonHeight)},
        {ControlClass::Number, "Horizon Width :", ref(s.horizonWidth)},
        {ControlClass::FileButton, "Save HUD", ref(none)},
        {ControlClass::FileButton, "Load HUD", ref(none)},
        {ControlClass::BoolButton, "HUD to Alpha", ref(s.hudToAlpha)},
        {ControlClass::Choice, "Base Size :", ref(s.baseSize)},
    };
}

// The fixture member must stay declared before the record pointer, because members initialize in
// order and the pointer comes from it. GoogleTest builds a new object for each test, so edits
// never carry over.
struct MainPanel : ::testing::Test {
    PanelFixture f;
    HudSettings *s = f.create();
    HudSettings before{};

    void SetUp() override
    {
        // The snapshot has to follow the fill. A test that changes the record afterwards and wants
        // to compare it must take the snapshot again.
        fillDistinct(s, 1000);
        before = *s;
    }
    // Runs even when a fatal assertion ended the test body early. Plain TEST cases don't pass
    // through here and must check for faults themselves.
    void TearDown() override { expectNoFaults(f.panels); }
};

TEST_F(MainPanel, AddsTheTwelveControlsWithTheirValues)
{
    // The choice values are zero-based indexes into the control's list: 3 is " 7x7 ", 2 is " 24x24
    // ", 4 is " HalfBox " and 0 is " Superlow ". Height and width keep the values from SetUp.
    s->pixelExpand = 3;
    s->digitSize = 2;
    s->horizonItem = 12;
    s->horizonType = 4;
    s->hudToAlpha = 1;
    s->baseSize = 0;
    // The answer must be queued before the call, since the panel opens, runs and closes inside
    // openOptions.
    f.answer(cancel);
    ASSERT_EQ(f.openOptions(s), 0);

    ASSERT_EQ(f.driver.opened.size(), 1u);
    const PanelShot &shot = f.mainShot();
    EXPECT_EQ(shot.title, mainTitle);
    expectPanel(shot, mainTable(*s));
    // True at indexes 2 and 3 (static and animated items) and 8 and 9 (save and load), the
    // controls that act at once and so need a handler.
    const bool launcher[12] = {false, false, true, true, false, false,
                               false, false, true, true, false, false};
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(shot.controls[i].label);
        EXPECT_EQ(shot.controls[i].handler, launcher[i]);
    }
}

TEST_F(MainPanel, ChoiceListsKeepTheirTextsExactly)
{
    f.answer(cancel);
    f.openOptions(s);
    // The padding is part of each text and the comparison is exact: " 16x16" has no trailing space
    // although its neighbours do, so trimming or evening out the strings makes this fail.
    const struct {
        const char *label;
        std::vector<std::string> items;
    } rows[] = {
        {"Pixel Expand :", {" 1x1 ", " 3x3 ", " 5x5 ", " 7x7 ", " 9x9 "}},
        {"Digit Size :", {" 8x8 ", " 16x16", " 24x24 "}},
        {"Static Items :", {"  Lines  ", "  Boxes  ", " Circles ", " Crosses ", " TBox "}},
        {"Animated Items :", {" Blinkers ", " Meters ", " Radar ", " Co-ord "}},
        {"Horizon Type:", {" Line ", " Cross ", " Hairs ", " Diamond ", " HalfBox "}},
        {"Base Size :", {" Superlow ", " Low ", " Medium ", " High ", " Print "}},
        {"Horizon Control :", {"Plane", "Tower", "Radar dish"}}, // the scene's objects
    };
    // Controls are looked up by label, so these rows need not follow the panel's order. The label
    // must match to the character, as in "Horizon Type:", which has no space before its colon.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(f.mainShot().find(row.label).items, row.items);
    }
}

// Each control gets its own x, y and label width, and the widest label is
// on a control the alignment must not move.
Geometry skewedPlacement(const PanelView &, ControlClass, const std::string &label, std::size_t i)
{
    // Each number depends on the index, so a control that received another one's geometry shows
    // up. Index 2, for example, is placed at x 11 and y 61.
    Geometry g;
    g.x = 5 + 3 * static_cast<int32_t>(i);
    g.y = 11 + 25 * static_cast<int32_t>(i);
    g.height = 20;
    // Without the special case the widest label would be "Horizon Control :" at index 4, with 9 *
    // 17 + 4 = 157. The 300 goes to index 10, outside the aligned eight, so an alignment that
    // measured only those eight would be caught.
    g.labelWidth = label == "HUD to Alpha" ? 300 : 9 * static_cast<int32_t>(label.size()) + static_cast<int32_t>(i);
    g.width = g.labelWidth + 50 + static_cast<int32_t>(i);
    return g;
}

TEST_F(MainPanel, AlignsTheFirstEightLabelsOnTheWidestOfAllTwelve)
{
    // The placement must be set before the panel opens, because controls get their geometry as
    // they are added.
    f.panels.setPlacement(skewedPlacement);
    f.answer(cancel);
    f.openOptions(s);
    const PanelShot &shot = f.mainShot();
    ASSERT_EQ(shot.controls.size(), 12u);

    int32_t widest = 0;
    for (const auto &c : shot.controls)
        widest = std::max(widest, c.geometry.labelWidth);
    // Confirms that the widest label really is the one on "HUD to Alpha"; otherwise the test could
    // pass without covering that case.
    ASSERT_EQ(widest, 300);
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(shot.controls[i].label);
        // Recomputes where the control stood before alignment. The view only fills the parameter,
        // as the placement function ignores it.
        Geometry placed = skewedPlacement(PanelView(f.panels, ""), shot.controls[i].kind,
                                          shot.controls[i].label, i);
        const Geometry &g = shot.controls[i].geometry;
        EXPECT_EQ(g.y, placed.y);
        // Only x moves, and only for the first eight. "Pixel Expand :" has a label width of 9 * 14
        // = 126 and ends at x 300 - 126 = 174, while "HUD to Alpha" stays at 5 + 3 * 10 = 35.
        EXPECT_EQ(g.x, i < 8 ? widest - placed.labelWidth : placed.x);
        EXPECT_EQ(g.width, placed.width);
    }
}

TEST_F(MainPanel, AlignsWithTheHostsDefaultPlacementToo)
{
    f.answer(cancel);
    f.openOptions(s);
    const PanelShot &shot = f.mainShot();
    int32_t widest = 0;
    for (const auto &c : shot.controls)
        widest = std::max(widest, c.geometry.labelWidth);
    // The original x values aren't known here, so the check relies on the reported geometry alone:
    // x = widest - labelWidth, rearranged into a sum that must be equal for all eight.
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(shot.controls[i].label);
        // every field starts at the same x
        EXPECT_EQ(shot.controls[i].geometry.x + shot.controls[i].geometry.labelWidth, widest);
    }
}

// New values for the eight owned controls, and two launchers touched
// without being operated: only the eight reach the record.
void editMainPanel(PanelView &main, HudSettings *expected)
{
    // Each value set on an owned control has a twin in the block below, so the two must be changed
    // together. The launchers have no twin, because their values must not reach the record.
    main.find("Pixel Expand :").setInt(4);
    main.find("Digit Size :").setInt(1);
    main.find("Static Items :").setInt(2);
    main.find("Animated Items :").setInt(3);
    main.find("Horizon Control :").setInt(7);
    main.find("Horizon Type:").setInt(3);
    main.find("Horizon Height :").setInt(-45);
    main.find("Horizon Width :").setInt(77);
    main.find("HUD to Alpha").setInt(1);
    main.find("Base Size :").setInt(4);
    // Callers that cancel pass null, as they expect no change.
    if (expected) {
        expected->pixelExpand = 4;
        expected->digitSize = 1;
        expected->horizonItem = 7;
        expected->horizonType = 3;
        expected->horizonHeight = -45;
        expected->horizonWidth = 77;
        expected->hudToAlpha = 1;
        expected->baseSize = 4;
    }
}

TEST_F(MainPanel, OkWritesExactlyTheEightFields)
{
    // Starts from the full snapshot, so any field outside the eight that the panel disturbs also
    // fails the comparison. The edits are added while the panel runs, which is why the comparison
    // comes after openOptions.
    HudSettings expected = before;
    f.answer([&](PanelView &main) {
        editMainPanel(main, &expected);
        return true;
    });
    EXPECT_EQ(f.openOptions(s), 0);
    EXPECT_TRUE(sameRecord(expected, *s));
}

TEST_F(MainPanel, OkWithoutEditsWritesBackWhatItShowed)
{
    // Values the panel does not limit: out-of-range choices and items stay.
    s->pixelExpand = -3;
    s->baseSize = 99;
    s->horizonItem = 424242;
    // Taken again after the edits above; the copy from SetUp would no longer match.
    before = *s;
    f.answer(ok);
    f.openOptions(s);
    EXPECT_TRUE(sameRecord(before, *s));
}

TEST_F(MainPanel, CancelWritesNone)
{
    // Returning false closes the panel as cancelled. The edits are real, so a panel that wrote
    // values as they were typed would fail here.
    f.answer([&](PanelView &main) {
        editMainPanel(main, nullptr);
        return false;
    });
    EXPECT_EQ(f.openOptions(s), 0);
    EXPECT_TRUE(sameRecord(before, *s));
}

TEST_F(MainPanel, ProceedsWhateverTheVersion)
{
    // Version 3 is included although the filter server turns it down with result 1; the panel
    // server applies no such check. One answer is queued per opening, which gives the six panels
    // counted below.
    for (int32_t version : {0, 1, 2, 3, -1, INT32_MAX}) {
        SCOPED_TRACE(version);
        f.answer(cancel);
        EXPECT_EQ(f.openOptions(s, version), 0);
    }
    EXPECT_EQ(f.driver.opened.size(), 6u);
}

TEST_F(MainPanel, MissingPanelServicesIsReportedAndShowsNothing)
{
    // Providing null withdraws the service. No answer is queued, because no panel may open.
    f.host.provide(standin::kPanelServices, nullptr);
    EXPECT_EQ(f.openOptions(s), 2);
    // Comparing the whole list also proves that the message is shown just once.
    const std::vector<standin::HostMessage> shown = {
        {"Unable to activate globalLWPanelServices", "   Please add plugin lwpanels.p"}};
    EXPECT_EQ(f.messages(), shown);
    EXPECT_TRUE(f.panels.events().empty());
    EXPECT_TRUE(sameRecord(before, *s));
}

TEST(MainPanelServices, MissingMessagesEndsBeforeThePanelServices)
{
    // A plain TEST, since the service must be withheld when the fixture is built, and MainPanel
    // would already have called create on a complete host.
    PanelFixture f({standin::kInfoMessages});
    // no filter server without the messages: a record of the test's own
    HudSettings record;
    fillDistinct(&record, 3);
    HudSettings *s = &record;
    HudSettings before = *s;
    EXPECT_EQ(f.openOptions(s), 2);
    // Zero lookups pins the order: messages are asked for first, and their absence ends activation
    // before the panel services are requested. Nothing can be reported either, as the reporting
    // service is the one missing.
    EXPECT_EQ(f.panelLookups(), 0);
    EXPECT_TRUE(f.messages().empty());
    EXPECT_TRUE(f.panels.events().empty());
    EXPECT_TRUE(sameRecord(before, *s));
}

TEST(MainPanelLaunchers, ChoicesOutsideTheirRangeOpenNothingAndStillRedraw)
{
    // Valid choices are 0 to 4 for the five static items and 0 to 3 for the four animated ones, so
    // 5 and 4 are the first values past the end. The extreme integers catch an index calculation
    // that overflows.
    const struct {
        const char *label;
        int32_t value;
    } rows[] = {
        {"Static Items :", -1}, {"Static Items :", 5}, {"Static Items :", INT32_MIN},
        {"Animated Items :", -1}, {"Animated Items :", 4}, {"Animated Items :", INT32_MAX},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.label) + " " + std::to_string(row.value));
        // A new fixture per row keeps the opened panels and the event list from adding up across
        // rows.
        PanelFixture g;
        HudSettings *t = g.create();
        fillDistinct(t, 500);
        HudSettings kept = *t;
        // Starting both at -1 makes the later check fail if the callback never ran, since -1 is
        // not -1 + 1.
        int drawsBefore = -1, drawsAfter = -1;
        g.answer([&](PanelView &main) {
            PanelControl &launcher = main.find(row.label);
            launcher.setInt(row.value);
            drawsBefore = main.drawCount();
            EXPECT_TRUE(launcher.operate());
            drawsAfter = main.drawCount();
            return true;
        });
        g.openOptions(t);
        EXPECT_EQ(g.driver.opened.size(), 1u) << "a sub-panel opened";
        EXPECT_EQ(drawsAfter, drawsBefore + 1);
        EXPECT_TRUE(sameRecord(kept, *t));
        expectNoFaults(g.panels);
        // only the main panel was ever created
        std::size_t creates = 0;
        // rfind with position 0 is a starts-with test, and its true result adds one to the count.
        for (const auto &e : g.panels.events())
            creates += e.rfind("create ", 0) == 0;
        EXPECT_EQ(creates, 1u);
    }
}

TEST_F(MainPanel, LaunchersStoreNothingAndKeepTheirChoice)
{
    for (const char *label : {"Static Items :", "Animated Items :"}) {
        SCOPED_TRACE(label);
        // Choice 1 opens a sub-panel from inside operate, while this callback is still running.
        // Both answers must therefore be queued before openOptions, the main panel's first.
        f.answer([&](PanelView &main) {
            PanelControl &launcher = main.find(label);
            launcher.setInt(1);
            launcher.operate();
            // Read after the sub-panel has closed, to show that launching doesn't reset the
            // selection.
            EXPECT_EQ(launcher.intValue(), 1);
            return true;
        });
        f.answer(cancel); // the sub-panel
        f.openOptions(s);
        EXPECT_TRUE(sameRecord(before, *s));
    }
}

TEST_F(MainPanel, SubPanelOkSurvivesMainPanelCancel)
{
    // A sub-panel writes to the record on its own OK, and cancelling the main panel doesn't undo
    // that. Expected therefore gains only the sub-panel edits, while the main panel edits made
    // last are dropped.
    HudSettings expected = before;
    f.answer([&](PanelView &main) {
        PanelControl &launcher = main.find("Static Items :");
        launcher.setInt(1); // Boxes
        launcher.operate();
        PanelControl &animated = main.find("Animated Items :");
        animated.setInt(3); // Co-ord
        animated.operate();
        editMainPanel(main, nullptr);
        return false;
    });
    f.answer([&](PanelView &boxes) {
        EXPECT_EQ(boxes.title(), "H.U.D Boxes");
        // Several controls share this label; the first one belongs to box index 0, the same box
        // that "Box 1" switches on.
        boxes.findAll("W :")[0]->setInt(40);
        boxes.find("Box 1").setInt(1);
        expected.box[0].w = 40;
        expected.boxOn[0] = 1;
        return true;
    });
    f.answer([&](PanelView &coords) {
        EXPECT_EQ(coords.title(), "H.U.D Coordinate display");
        // 0.5 is exact in binary floating point, so the comparison holds whatever the precision it
        // passes through.
        coords.find("Divide by :").setFloat(0.5);
        coords.find("Control Obj :").setInt(12);
        expected.coordDivide = 0.5;
        expected.coordItem = 12;
        return true;
    });
    f.openOptions(s);
    EXPECT_EQ(f.driver.opened.size(), 3u);
    EXPECT_TRUE(sameRecord(expected, *s));
}

TEST_F(MainPanel, EveryPanelIsDestroyedInOrder)
{
    f.answer([&](PanelView &main) {
        PanelControl &launcher = main.find("Static Items :");
        launcher.setInt(0);
        launcher.operate();
        return true;
    });
    f.answer(ok);
    f.openOptions(s);
    // The sub-panel's whole life lies between the main panel's open and close, and the main panel
    // is redrawn only after the sub-panel is destroyed. Comparing the full list rules out extra or
    // repeated events.
    const std::vector<std::string> events = {
        std::string("create ") + mainTitle,
        std::string("open ") + mainTitle,
        "create H.U.D Lines",
        "open H.U.D Lines",
        "close H.U.D Lines ok",
        "destroy H.U.D Lines",
        std::string("draw ") + mainTitle,
        std::string("close ") + mainTitle + " ok",
        std::string("destroy ") + mainTitle,
    };
    EXPECT_EQ(f.panels.events(), events);
}

} // namespace
