// `hud edit` end to end: the built program, a script, the design file.
#include <gtest/gtest.h>

#include <chrono>

#include "cli_support.h"
#include "panel_fixture.h"
#include "test_support.h"

using namespace paneltest;

namespace {

const std::string mainLine = "panel \"Kelvra Head-Up-Display (v2.5)\"\n";

// The record a design file loads into (blink phases as new).
HudSettings designOf(const std::filesystem::path &path)
{
    // The instance is built on the host, so it is declared second and destroyed first.
    standin::Host host(testsupport::quietHost());
    standin::FilterInstance instance(host);
    instance.load(TempDir::read(path));
    return testsupport::settingsOf(instance);
}

TEST(EditCommand, AScriptEditsASubPanelAndTheMainPanelAndTheDesignIsSaved)
{
    TempDir dir;
    // design.hud does not exist yet, so the edit starts from the defaults. #2 picks the second
    // control with that label, so "EX :"#2 is line[1].endX. A choice may be given by its text,
    // with the spaces around it, and not just by its number.
    dir.write("edit.txt", mainLine +
                              "set \"Pixel Expand :\" \" 5x5 \"\n"
                              "choose \"Static Items :\" \"Lines\"\n"
                              "  panel \"H.U.D Lines\"\n"
                              "  set \"Line 2\" on\n"
                              "  set \"EX :\"#2 319\n"
                              "  set \"Lines RGB :\" 0 128 255\n"
                              "  ok\n"
                              "file \"Save HUD\" lines.hud\n"
                              "ok\n");
    HudRun run = runHud(dir, {"edit", "design.hud", "--script", "edit.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hud: wrote design.hud\n");
    EXPECT_EQ(run.err, "");

    // The expected record starts from the defaults and gets the script's changes alone, so any
    // other field the edit touched makes the comparison fail.
    HudSettings expected;
    hudSettingsDefaults(&expected);
    expected.lineOn[1] = 1;
    expected.line[1].endX = 319;
    expected.lineRgb = {0, 128, 255};
    // "Save HUD" saw the sub-panel's values but not the unconfirmed main panel's
    EXPECT_TRUE(sameRecord(expected, designOf(dir.path() / "lines.hud")));
    // " 5x5 " is stored as 2. It belongs to the main panel, so it reaches design.hud through the
    // final OK but was not yet in lines.hud.
    expected.pixelExpand = 2;
    EXPECT_TRUE(sameRecord(expected, designOf(dir.path() / "design.hud")));
}

TEST(EditCommand, AScriptThatDoesNotMatchSaysWhereAndWritesNothing)
{
    TempDir dir;
    dir.write("edit.txt", mainLine +
                              "file \"Save HUD\" early.hud\n"
                              "choose \"Animated Items :\" 0\n"
                              "  panel \"H.U.D Animated Blinkers\"\n"
                              "  set \"Blink Rate :\"#2 fast\n"
                              "  ok\n"
                              "ok\n");
    HudRun run = runHud(dir, {"edit", "design.hud", "--script", "edit.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "hud: error: edit.txt:5: panel \"H.U.D Animated Blinkers\": NumControl "
                       "\"Blink Rate :\"#2: \"fast\" is not a 32-bit integer\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "design.hud"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "early.hud"));
}

TEST(EditCommand, DumpPanelsShowsEachPanelAsItOpens)
{
    TempDir dir;
    dir.write("edit.txt", mainLine + "choose \"Static Items :\" 2\n  panel \"H.U.D Circles\"\n"
                                     "  cancel\ncancel\n");
    HudRun run = runHud(dir, {"edit", "design.hud", "--script", "edit.txt", "--dump-panels"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The text pins the order, place and starting value of the first controls. They sit side by
    // side: Circle 1 starts at 10 and is 88 wide, so "X :" starts at 98.
    EXPECT_NE(run.out.find("panel \"H.U.D Circles\" height=150\n"
                           "  1 MiniRGBControl \"Circles RGB :\" x=10 y=8 w=248 h=20 label=104 "
                           "value=255 255 255\n"
                           "  2 BoolButtonControl \"Circle 1\" x=10 y=28 w=88 h=20 label=0 value=0\n"
                           "  3 NumControl \"X :\" x=98 y=28 w=88 h=20 label=24 value=255\n"),
              std::string::npos)
        << run.out;
    // Cancel everywhere on a new design makes no file
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "design.hud"));

    // --dump-panels works without a script: it shows the main panel and, although the design is
    // missing, does not create it.
    HudRun alone = runHud(dir, {"edit", "missing.hud", "--dump-panels"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out.rfind("panel \"Kelvra Head-Up-Display (v2.5)\"", 0), 0u);
    // The panel's heading line and twelve lines below it.
    EXPECT_EQ(std::count(alone.out.begin(), alone.out.end(), '\n'), 13);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.hud"));
}

// Two things decide whether the file is written. An existing design is rewritten when its record
// changed, so OK with nothing changed leaves it alone, while a sub-panel's OK counts even if the
// main panel is then cancelled. A new design is made by the main OK, changed or not, and a main
// Cancel drops it even after a sub-panel's OK.
TEST(EditCommand, ItSaysWhatItWroteAndACancelledNewDesignIsNotMade)
{
    const std::string lineOn = "choose \"Static Items :\" 0\n  panel \"H.U.D Lines\"\n"
                               "  set \"Line 1\" on\n  ok\n";
    struct Row {
        const char *what;
        bool existed;
        std::string script;
        bool written;
    } rows[] = {
        {"new, OK", false, mainLine + "ok\n", true},
        {"new, Cancel", false, mainLine + "cancel\n", false},
        {"new, a sub-panel's OK, Cancel", false, mainLine + lineOn + "cancel\n", false},
        {"existing, OK with nothing changed", true, mainLine + "ok\n", false},
        {"existing, OK with a change", true, mainLine + "set \"Horizon Width :\" 7\nok\n", true},
        {"existing, Cancel", true, mainLine + "cancel\n", false},
        {"existing, a sub-panel's OK, Cancel", true, mainLine + lineOn + "cancel\n", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        dir.write("edit.txt", row.script);
        // an existing design an hour old, so that a rewrite shows in its time
        const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        if (row.existed) {
            ASSERT_EQ(runHud(dir, {"new", "design.hud"}).status, 0);
            std::filesystem::last_write_time(dir / "design.hud", before);
        }
        HudRun run = runHud(dir, {"edit", "design.hud", "--script", "edit.txt"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The message must match what happened on disk: it is printed for a real write, and
        // otherwise there is no output.
        EXPECT_EQ(run.out, row.written ? "hud: wrote design.hud\n" : "");
        EXPECT_EQ(std::filesystem::exists(dir / "design.hud"), row.existed || row.written);
        if (row.existed) {
            // An unchanged time shows that the file was not touched, which its contents could not
            // tell if the same bytes were written again.
            EXPECT_EQ(std::filesystem::last_write_time(dir / "design.hud") == before,
                      !row.written);
        }
    }
}

TEST(EditCommand, UsageMistakesExitWithTwo)
{
    TempDir dir;
    // The first row has neither a script nor --dump-panels, the second no design file.
    const std::vector<std::vector<std::string>> rows = {
        {"edit", "design.hud"},
        {"edit", "--script", "edit.txt"},
    };
    for (const auto &args : rows) {
        SCOPED_TRACE(args.size());
        HudRun run = runHud(dir, args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err.rfind("hud: error: ", 0), 0u) << run.err;
    }
    // A script that cannot be read is a failure while running, with status 1, not a mistake in the
    // arguments, with status 2. The message has to name the file.
    HudRun missing = runHud(dir, {"edit", "design.hud", "--script", "nope.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nope.txt"), std::string::npos) << missing.err;
}

} // namespace
