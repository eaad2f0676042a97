// `hud edit` as a function: design file in, script played on the loaded
// module's panels, design file out; nothing written when the script does
// not match.
#include <gtest/gtest.h>

#include <sstream>

#include "panel_fixture.h"
#include "standin/panels/edit_session.h"
#include "standin/core/host_error.h"
#include "test_support.h"

using namespace paneltest;

namespace {

// GoogleTest builds a new fixture for each test, so tests share no directory and no output. dir is
// declared first because design and script are paths inside it and members are initialised in the
// order of declaration.
struct EditSession : ::testing::Test {
    TempDir dir;
    std::string design = dir / "design.hud";
    std::string script = dir / "edit.txt";
    std::ostringstream out;

    // Always uses the same design path, so a second call in one test starts from what the first
    // one wrote. A HostError from runEdit is passed on to the caller, which the failure tests rely
    // on.
    void edit(const std::string &text, bool dump = false)
    {
        writeBytes(script, text);
        standin::EditOptions o;
        o.design = design;
        o.script = script;
        o.dumpPanels = dump;
        standin::runEdit(o, out);
    }

    // The record a design file loads into, on a host of the test's own.
    HudSettings loaded(const std::string &path)
    {
        // A host and instance apart from those of runEdit, so the result can come only from the
        // bytes of the file.
        standin::Host host(testsupport::quietHost());
        standin::FilterInstance instance(host);
        // Copied before load() overwrites the record, because the blink phases of a new instance
        // are needed afterwards.
        HudSettings defaults = *static_cast<HudSettings *>(instance.raw());
        instance.load(TempDir::read(path));
        HudSettings result = *static_cast<HudSettings *>(instance.raw());
        // Puts the blink phases back to those of a new record, so that comparing whole records
        // does not depend on what loading did to them.
        for (int i = 0; i < HUD_ITEMS; ++i)
            result.blinkPhase[i] = defaults.blinkPhase[i];
        return result;
    }

    // What a new instance saves. It serves both as a valid existing design and as the bytes to
    // compare with afterwards, which works because equal records save to equal blocks.
    std::string defaultBlock()
    {
        standin::Host host(testsupport::quietHost());
        return standin::FilterInstance(host).save();
    }
};

const std::string mainLine = "panel \"Kelvra Head-Up-Display (v2.5)\"\n";

// Follows values from a sub-panel through the record and the saved file and back into a new
// instance.
TEST_F(EditSession, ASubPanelsValuesReachTheSavedDesign)
{
    edit(mainLine +
         "set \"Digit Size :\" 2\n"
         "choose \"Animated Items :\" \" Meters \"\n"
         "  panel \"H.U.D Meters\"\n"
         "  set \"Meter 3\" on\n"
         "  set \"M :\"#3 120\n"
         "  set \"Divide by :\"#3 0.25\n"
         "  set \"RGB :\"#3 0 255 0\n"
         "  ok\n"
         "ok\n");
    // A design is one block of 4096 bytes. A shorter file would make the comparison of records
    // below meaningless, so the test stops here.
    ASSERT_EQ(TempDir::read(design).size(), 4096u);
    HudSettings s = loaded(design);
    // Built from the defaults plus the edited fields and then compared as a whole, so a field
    // changed by mistake fails the test as well. #3 in the script is index 2 here.
    HudSettings expected;
    hudSettingsDefaults(&expected);
    expected.digitSize = 2;
    expected.meterOn[2] = 1;
    expected.meter[2].length = 120;
    expected.meterDivide[2] = 0.25;
    expected.meterRgb[2] = {0, 255, 0};
    EXPECT_TRUE(sameRecord(expected, s));
    // Nothing but the design and the script may remain; a working file left behind would show up
    // in this list.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"design.hud", "edit.txt"}));
}

TEST_F(EditSession, StartsFromTheDesignFileAndWritesBackOnCancelToo)
{
    // Creates the design that the next edit starts from. 64 differs from both the default width of
    // 30 and the cancelled 1, so the check below can tell the three apart.
    edit(mainLine + "set \"Horizon Width :\" 64\nok\n");
    // A sub-panel's OK stands even when the main panel is cancelled; the
    // main panel's own edit does not.
    edit(mainLine +
         "set \"Horizon Width :\" 1\n"
         "choose \"Static Items :\" 4\n"
         "  panel \"H.U.D Transparent Boxes\"\n"
         "  set \"T% :\"#2 35\n"
         "  ok\n"
         "cancel\n");
    HudSettings s = loaded(design);
    EXPECT_EQ(s.horizonWidth, 64);
    EXPECT_EQ(s.tbox[1].t, 35);
}

// Each opening starts from what the one before left; a cancelled first
// opening of a new design leaves nothing for the next to start from.
TEST_F(EditSession, ScriptsOpenTheOptionsAgainWhileLinesAreLeft)
{
    // Used by two rows, each time to confirm a sub-panel inside a main panel that may itself be
    // cancelled.
    const std::string boxes = "choose \"Static Items :\" 1\n  panel \"H.U.D Boxes\"\n";
    // In the first row the opening confirmed with width 64 is the start for the second, whose
    // sub-panel adds X 5 before the main cancel, so both values are saved. In the second row the
    // first opening is cancelled with no design yet, so its X 5 is lost and the next starts from
    // the defaults: width 30, X 0, then Y 6. In the third nothing is ever confirmed and no file
    // appears.
    struct Row {
        std::string script;
        bool written;
        // Not looked at when written is false, since there is then no file to load.
        int32_t width, boxX, boxY;
    } rows[] = {
        {mainLine + "set \"Horizon Width :\" 64\nok\n" + mainLine + boxes +
             "  set \"X :\"#1 5\n  ok\ncancel\n",
         true, 64, 5, 0},
        {mainLine + boxes + "  set \"X :\"#1 5\n  ok\ncancel\n" + mainLine + boxes +
             "  set \"Y :\"#1 6\n  ok\nok\n",
         true, 30, 0, 6},
        {mainLine + "cancel\n" + mainLine + "cancel\n", false, 0, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.script);
        // Each row must begin without a design, or it would start from the row before. Removing a
        // file that does not exist is no error.
        std::filesystem::remove(design);
        edit(row.script);
        ASSERT_EQ(std::filesystem::exists(design), row.written);
        if (!row.written)
            continue;
        HudSettings s = loaded(design);
        EXPECT_EQ(s.horizonWidth, row.width);
        EXPECT_EQ(s.box[0].x, row.boxX);
        EXPECT_EQ(s.box[0].y, row.boxY);
    }
    // A later opening that does not match writes nothing of the earlier ones.
    std::filesystem::remove(design);
    // The first opening is confirmed and would be written if the script ended there. The failure
    // in the second must take it back too, so writing has to wait for the whole script.
    EXPECT_THROW(edit(mainLine + "ok\n" + mainLine + "set \"Nothing :\" 1\nok\n"), standin::HostError);
    EXPECT_FALSE(std::filesystem::exists(design));
}

// An empty result means that nothing is to be written. With an existing file only a difference in
// the bytes counts, not how the main panel was closed, because a sub-panel's OK may have changed
// the record before a cancel. With no file the main OK decides.
TEST(DesignAfterOptions, WritesWhatChangedAndMakesNoNewDesignOnCancel)
{
    struct Row {
        // Empty when there is no design yet, which differs from a design that is present.
        std::optional<std::string> file;
        bool mainOk;
        std::optional<std::string> expected;
    } rows[] = {
        {std::nullopt, true, "new"},   {std::nullopt, false, std::nullopt},
        {"old", true, "new"},          {"old", false, "new"},
        {"new", true, std::nullopt},   {"new", false, std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(standin::designAfterOptions(row.file, "new", row.mainOk), row.expected)
            << row.file.value_or("(none)") << " " << row.mainOk;
}

TEST_F(EditSession, SaveHudAndLoadHudWorkOnRealFilesWhenTheScriptMatches)
{
    const std::string other = dir / "other.hud";
    edit(mainLine + "set \"Horizon Height :\" 99\nok\n");
    // Moves the design away, so the next edit starts from the defaults with a height of 30. A
    // height of 99 can then come only from loading other.hud.
    std::rename(design.c_str(), other.c_str());
    // load other.hud, change a sub-panel, save it as copy.hud
    edit(mainLine +
         "file \"Load HUD\" " + other + "\n"
         "choose \"Static Items :\" 2\n"
         "  panel \"H.U.D Circles\"\n"
         "  set \"Circle 4\" on\n"
         "  ok\n"
         "file \"Save HUD\" \"" + (dir / "copy.hud").string() + "\"\n"
         "ok\n");
    // Written by Save HUD while the main panel was still open, so it holds the loaded height and
    // the circle confirmed in the sub-panel, but not yet the main panel's own values.
    HudSettings copy = loaded(dir / "copy.hud");
    EXPECT_EQ(copy.horizonHeight, 99); // from other.hud
    EXPECT_EQ(copy.circleOn[3], 1);
    // the main panel's OK wrote its own values over the loaded ones
    EXPECT_EQ(loaded(design).horizonHeight, 30);
    // The circle is not a value of the main panel, so that panel's OK leaves it as the sub-panel
    // set it.
    EXPECT_EQ(loaded(design).circleOn[3], 1);
}

TEST_F(EditSession, AScriptThatDoesNotMatchWritesNothing)
{
    const std::string saved = dir / "saved.hud";
    const std::string kept = dir / "kept.hud";
    // Bytes that are no valid design, so any write to this file is noticed.
    writeBytes(kept, "old bytes");
    const std::string lines = mainLine +
                              "file \"Save HUD\" " + saved + "\n"
                              "file \"Save HUD\" " + kept + "\n"
                              "choose \"Static Items :\" 1\n"
                              "  panel \"H.U.D Boxes\"\n"
                              "  set \"Box 5\" on\n"
                              "  ok\n"
                              "ok\n";
    // A failed script must neither create a design nor alter one, so both starting points are
    // tried.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing design" : "no design yet");
        if (existing)
            writeBytes(design, defaultBlock());
        try {
            edit(lines);
            // Without this the test would pass if no exception came, since the checks on the
            // message are in the catch block.
            ADD_FAILURE() << "the edit succeeded";
        } catch (const standin::HostError &e) {
            EXPECT_EQ(std::string(e.what()),
                      script + ":6: panel \"H.U.D Boxes\": has no control labelled \"Box 5\" (did you mean "
                      "\"Box 1\", \"Box 2\", \"Box 3\" or \"Box 4\"?)");
        }
        EXPECT_FALSE(std::filesystem::exists(saved));
        EXPECT_EQ(TempDir::read(kept), "old bytes");
        if (existing) {
            EXPECT_EQ(TempDir::read(design), defaultBlock());
        } else {
            EXPECT_FALSE(std::filesystem::exists(design));
        }
    }
}

// The first line is good and would match the main panel, but the script is parsed as a whole
// before anything is opened.
TEST_F(EditSession, ASyntaxErrorStopsBeforeAnyPanel)
{
    try {
        edit(mainLine + "sett \"Digit Size :\" 1\nok\n");
        ADD_FAILURE() << "the edit succeeded";
    } catch (const standin::HostError &e) {
        EXPECT_EQ(std::string(e.what()),
                  script + ":2: unknown command \"sett\" (did you mean \"set\"?)");
    }
    EXPECT_FALSE(std::filesystem::exists(design));
    EXPECT_TRUE(out.str().empty());
}

// With no script named, a dump alone is a valid request: the main panel is opened, listed and left
// without a new design.
TEST_F(EditSession, DumpWithoutAScriptShowsTheMainPanelAndWritesNothing)
{
    standin::EditOptions o;
    o.design = design;
    o.dumpPanels = true;
    standin::runEdit(o, out);
    EXPECT_FALSE(std::filesystem::exists(design));
    std::string text = out.str();
    EXPECT_EQ(text.rfind("panel \"Kelvra Head-Up-Display (v2.5)\" height=default(", 0), 0u) << text;
    EXPECT_NE(text.find("  1 ChoiceControl \"Pixel Expand :\" x="), std::string::npos) << text;
    EXPECT_NE(text.find("  12 ChoiceControl \"Base Size :\" x=10 y=272 "), std::string::npos) << text;
    // A choice prints the number of its current item and then that item's text in quotes.
    EXPECT_NE(text.find(" value=1 \" Low \"\n"), std::string::npos) << text;
    // One heading line and twelve controls, numbered from 1 to 12. No sub-panel is listed, as
    // nothing opened one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
}

// Mixes objects with a camera and a light, because an item list offers only the objects.
TEST_F(EditSession, ItemListsOfferTheScenesObjects)
{
    const std::string scene = dir / "scene.json";
    writeBytes(scene, R"({"items": [
        {"id": 40, "type": "camera", "name": "Cam"},
        {"id": 41, "type": "object", "name": "Jet"},
        {"id": 42, "type": "light", "name": "Sun"},
        {"id": 43, "type": "object", "name": "Ground"}]})");
    writeBytes(script, mainLine + "set \"Horizon Control :\" \"Ground\"\nok\n");
    standin::EditOptions o;
    o.design = design;
    o.script = script;
    o.scene = scene;
    o.dumpPanels = true;
    standin::runEdit(o, out);
    // The record stores the id from the scene, 43, and not the position of Ground in the list.
    EXPECT_EQ(loaded(design).horizonItem, 43);
    // the dump shows the value as the module set it before the edit
    EXPECT_NE(out.str().find("\"Horizon Control :\""), std::string::npos);

    writeBytes(script, mainLine + "set \"Horizon Control :\" \"Sun\"\nok\n");
    // Sun is in the scene but is a light, so the name is refused like an unknown one. The design
    // from the first run must then keep its 43.
    EXPECT_THROW(standin::runEdit(o, out), standin::HostError);
    EXPECT_EQ(loaded(design).horizonItem, 43);
}

} // namespace
