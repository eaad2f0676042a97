// "Did you mean ...": a misspelled command, option, design field, scene
// field, script command or panel label, through the real program, and the
// edit distance behind it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "standin/core/suggest.h"

namespace {

// Feeds misspelled input to the hud program and checks the exact error it prints, then calls the
// distance and suggestion functions directly. Each row of the first test gets a fresh directory
// with a new a.hud, an input file if it names one, and a single run that must fail with the row's
// message and leave the design untouched. Where no known name is near, the rows expect a fallback:
// the list of valid names, a pointer to hud show, or the valid index range. The two later tests
// pin down how distance is counted and which names are offered, in what order.
TEST(Suggestions, EachMisspelledNameGetsTheNearestKnownOnes)
{
    const std::string mainPanel = "panel \"Kelvra Head-Up-Display (v2.5)\"\n";
    struct Row {
        std::vector<std::string> args;
        std::string file, text; // written before the run, when named
        // What follows "hud: error: ", without the newline. An index past the end is answered with
        // the valid range, even 99999999999, which does not fit in 32 bits; box[-1] is treated as
        // a misspelling, one character away from box[1].
        std::string err;
    } rows[] = {
        {{"rendr"}, "", "", "unknown command \"rendr\" (did you mean \"render\"?)"},
        {{"ne", "a.hud"}, "", "", "unknown command \"ne\" (did you mean \"new\"?)"},
        {{"frobnicate"}, "", "", "unknown command \"frobnicate\" (render, edit, studio, scene, show, set or new)"},
        {{"render", "--frams", "0-3"}, "", "",
         "hud render has no option \"--frams\" (did you mean \"--frames\"?)"},
        {{"render", "--frames=0", "--qiet"}, "", "",
         "hud render has no option \"--qiet\" (did you mean \"--quiet\"?)"},
        {{"show", "--explan"}, "", "", "hud show has no option \"--explan\" (did you mean \"--explain\"?)"},
        {{"edit", "a.hud", "--scrpt", "s.txt"}, "", "",
         "hud edit has no option \"--scrpt\" (did you mean \"--script\"?)"},
        {{"set", "a.hud", "lineRbg=1"}, "", "", "unknown field \"lineRbg\" (did you mean \"lineRgb\"?)"},
        {{"set", "a.hud", "boxx[1].w=3"}, "", "",
         "unknown field \"boxx[1].w\" (did you mean \"box[1].w\"?)"},
        {{"set", "a.hud", "lineRgb.gren=3"}, "", "",
         "unknown field \"lineRgb.gren\" (did you mean \"lineRgb.green\"?)"},
        {{"set", "a.hud", "box[4].w=3"}, "", "", "unknown field \"box[4].w\" (index 0 to 3)"},
        {{"set", "a.hud", "meter[3].x=1"}, "", "", "unknown field \"meter[3].x\" (index 0 to 2)"},
        {{"set", "a.hud", "radarScan[8]=1"}, "", "", "unknown field \"radarScan[8]\" (index 0 to 7)"},
        {{"set", "a.hud", "box[99999999999].w=1"}, "", "",
         "unknown field \"box[99999999999].w\" (index 0 to 3)"},
        {{"set", "a.hud", "box[-1].w=1"}, "", "", "unknown field \"box[-1].w\" (did you mean "
                                                 "\"box[1].w\"?)"},
        {{"set", "a.hud", "zzz=1"}, "", "", "unknown field \"zzz\" (hud show lists them)"},
        {{"render", "--scene", "s.json", "--frames", "0", "--out", "f.png"}, "s.json",
         "{\"fps\": 30, \"itms\": []}", "s.json:1: unknown field \"itms\" (did you mean \"items\"?)"},
        {{"render", "--scene", "s.json", "--frames", "0", "--out", "f.png"}, "s.json",
         "{\"items\": [{\"id\": 1, \"type\": \"object\",\n \"postion\": [1, 2, 3]}]}",
         "s.json:2: item 1: unknown field \"postion\" (did you mean \"position\"?)"},
        {{"render", "--scene", "s.json", "--frames", "0", "--out", "f.png"}, "s.json",
         "{\"wibble\": 1}", "s.json:1: unknown field \"wibble\" (fps, keys, items or filters)"},
        {{"edit", "a.hud", "--script", "s.txt"}, "s.txt", mainPanel + "wibble\n",
         "s.txt:2: unknown command \"wibble\" (panel, set, choose, file, press, ok, cancel)"},
        {{"edit", "a.hud", "--script", "s.txt"}, "s.txt", mainPanel + "sett \"HUD to Alpha\" on\n",
         "s.txt:2: unknown command \"sett\" (did you mean \"set\"?)"},
        {{"edit", "a.hud", "--script", "s.txt"}, "s.txt", mainPanel + "set \"Pixel Expand:\" 2\n",
         "s.txt:2: panel \"Kelvra Head-Up-Display (v2.5)\": has no control labelled \"Pixel "
         "Expand:\" (did you mean \"Pixel Expand :\"?)"},
    };
    for (const Row &row : rows) {
        std::string trace;
        for (const std::string &a : row.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        TempDir dir;
        // Made for rows that never name a.hud too, so the comparison at the end has a file to
        // read.
        ASSERT_EQ(runHud(dir, {"new", "a.hud"}).status, 0);
        if (!row.file.empty())
            dir.write(row.file, row.text);
        const std::string before = TempDir::read(dir / "a.hud");
        HudRun run = runHud(dir, row.args);
        EXPECT_NE(run.status, 0);
        // All of the error output is compared, so an additional warning or a second line fails the
        // row as well.
        EXPECT_EQ(run.err, "hud: error: " + row.err + "\n");
        EXPECT_TRUE(TempDir::read(dir / "a.hud") == before) << "the design changed";
    }
}

// Turning lineRbg into lineRgb is one swap, not two substitutions, and kitten to sitting is two
// substitutions and an insertion. From ca to abc costs 3: swapping to ac and then inserting b
// between the pair would make 2, but a swapped pair may not be edited again.
TEST(Suggestions, EditDistanceCountsSwapsAsOneAndIgnoresCase)
{
    struct Row {
        const char *a, *b;
        size_t distance;
    } rows[] = {
        {"lineRbg", "lineRgb", 1}, {"frames", "frams", 1}, {"", "abc", 3},
        {"abc", "", 3},            {"Box 1", "box 1", 0},  {"kitten", "sitting", 3},
        {"ca", "abc", 3}, // no edit of a swapped pair again
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(standin::editDistance(row.a, row.b), row.distance);
        // An insertion in one direction is a deletion in the other, so the distance must not
        // depend on the argument order.
        EXPECT_EQ(standin::editDistance(row.b, row.a), row.distance);
    }
}

TEST(Suggestions, OnlyNearNamesAreOfferedAndAtMostFour)
{
    const std::vector<std::string> known = {"X :", "Y :", "W :", "H :", "Scan 1:"};
    // Four names are one substitution away and come back in the order of the known list; "Scan 1:"
    // is too far off.
    EXPECT_EQ(standin::nearestNames("Z :", known),
              (std::vector<std::string>{"X :", "Y :", "W :", "H :"}));
    // A name that is itself known gets no suggestions, although "Y :" is just as near as before.
    EXPECT_EQ(standin::nearestNames("X :", known), std::vector<std::string>{}) << "known";
    EXPECT_EQ(standin::nearestNames("Radar", known), std::vector<std::string>{});
    // One missing space is a distance of 1. The next check has two equally near names, which are
    // joined with "or".
    EXPECT_EQ(standin::didYouMean("Scan1:", known), "did you mean \"Scan 1:\"?");
    EXPECT_EQ(standin::didYouMean("T :", {"X :", "Y :"}), "did you mean \"X :\" or \"Y :\"?");
}

} // namespace
