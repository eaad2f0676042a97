// The edit script: its lines, and a player answering the loaded module's
// panels, including every way a script can fail to match them.
#include <gtest/gtest.h>

#include <sstream>

#include "panel_fixture.h"
#include "standin/panels/edit_script.h"

using namespace paneltest;
using standin::ScriptVerb;

namespace {

TEST(EditScriptParse, ReadsEachKindOfLine)
{
    // An occurrence of 0 means the label had no #N. A # opens a comment in "2   # two", where a
    // blank precedes it, but stays part of the word in out#1.hud. Quoted text keeps its blanks, as
    // in "  Boxes  ", and inside quotes a backslash lets a quote or another backslash stand for
    // itself. An empty quoted text is still a value, so the values hold one empty string and not
    // nothing.
    const struct {
        const char *line;
        ScriptVerb verb;
        const char *subject;
        int occurrence;
        std::vector<std::string> values;
    } rows[] = {
        {"panel \"Kelvra Head-Up-Display (v2.5)\"", ScriptVerb::Panel, "Kelvra Head-Up-Display (v2.5)", 0, {}},
        {"  set \"Pixel Expand :\" 2   # two", ScriptVerb::Set, "Pixel Expand :", 0, {"2"}},
        {"set \"W :\"#3 -40", ScriptVerb::Set, "W :", 3, {"-40"}},
        {"set \"RGB :\"#2 1 2 3", ScriptVerb::Set, "RGB :", 2, {"1", "2", "3"}},
        {"choose \"Static Items :\" \"  Boxes  \"", ScriptVerb::Choose, "Static Items :", 0, {"  Boxes  "}},
        {"file \"Save HUD\" out#1.hud", ScriptVerb::File, "Save HUD", 0, {"out#1.hud"}},
        {"file \"Load HUD\" \"\"", ScriptVerb::File, "Load HUD", 0, {""}},
        {"file \"Load HUD\" \"a \\\"b\\\" \\\\c\"", ScriptVerb::File, "Load HUD", 0, {"a \"b\" \\c"}},
        {"press \"Load HUD\"", ScriptVerb::Press, "Load HUD", 0, {}},
        {"\tok", ScriptVerb::Ok, "", 0, {}},
        {"cancel # done", ScriptVerb::Cancel, "", 0, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        std::string error;
        auto commands = standin::parseScript(std::string("# a comment\n\n") + row.line + "\n", "s", &error);
        // The parse result is dereferenced on the next line, so a failed parse must end the test
        // here and show the parser's own message.
        ASSERT_TRUE(commands) << error;
        ASSERT_EQ(commands->size(), 1u);
        const auto &c = commands->front();
        EXPECT_EQ(c.verb, row.verb);
        EXPECT_EQ(c.line, 3);
        EXPECT_EQ(c.subject, row.subject);
        EXPECT_EQ(c.occurrence, row.occurrence);
        // Values are compared by their text alone, and nothing is converted yet: -40 is still the
        // string "-40". Turning text into a number or an item happens when a control is answered,
        // as the play tests below show.
        std::vector<std::string> values;
        for (const auto &v : c.values)
            values.push_back(v.text);
        EXPECT_EQ(values, row.values);
    }
}

TEST(EditScriptParse, NamesTheLineThatIsNotACommand)
{
    const struct {
        const char *text;
        const char *error;
    } rows[] = {
        {"ok\nbogus \"x\"", "s:2: unknown command \"bogus\" (panel, set, choose, file, press, ok, cancel)"},
        {"set Pixel 2", "s:1: expected set \"LABEL\"[#N] VALUE"},
        {"set \"Pixel Expand :\"", "s:1: expected set \"LABEL\"[#N] VALUE"},
        {"panel \"A\"#2", "s:1: #N does not go with panel"},
        {"set \"W :\"#0 4", "s:1: #N after a label needs a number from 1"},
        {"set \"W :\"# 4", "s:1: #N after a label needs a number from 1"},
        {"set \"W :\"x 4", "s:1: a blank must follow the quoted text \"W :\""},
        {"\n\nfile \"Save HUD\" \"open", "s:3: a quoted text is not closed"},
        {"ok now", "s:1: expected ok"},
        {"press \"Save HUD\" 1", "s:1: expected press \"LABEL\"[#N]"},
        {"choose \"D :\" 1 2", "s:1: expected choose \"LABEL\"[#N] ITEM"},
        {"set \"X :\" \"1\"#2", "s:1: #N goes after the label only"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        std::string error;
        // A failed parse returns an empty result and puts its reason in error. The exact text is
        // compared because it is what the writer of a script gets to work from.
        EXPECT_FALSE(standin::parseScript(row.text, "s", &error));
        EXPECT_EQ(error, row.error);
    }
}

// Plays script on the fixture's module against one instance.
struct Played {
    // Holds the parser's message when the script does not parse, otherwise what the player
    // reports.
    std::string error;
    // False for a script that did not parse as well as for one that did not match the panels.
    bool finished;
};

// Parses first, so a script with a syntax error returns before the module is opened. Otherwise the
// player answers the panels as the driver's delegate while openOptions runs, and its verdict is
// collected once the options are closed.
Played play(PanelFixture &f, HudSettings *s, const std::string &script, std::ostream *dump = nullptr)
{
    std::string parseError;
    auto commands = standin::parseScript(script, "edit.txt", &parseError);
    if (!commands)
        return {parseError, false};
    standin::ScriptPlayer player("edit.txt", std::move(*commands), dump);
    // The driver is given a pointer to a local object, so it has to be taken back before this
    // function returns. The check in between is an EXPECT, which does not leave the function, so
    // the reset below is reached even when it fails.
    f.driver.delegate = &player;
    // Zero is expected for mismatched scripts too: the module sees only cancelled panels, and the
    // mismatch is known to the player alone.
    EXPECT_EQ(f.openOptions(s), 0);
    f.driver.delegate = nullptr;
    // finish() is called before error() is read, so that whatever it finds, such as lines left
    // over, can be in the returned text.
    bool finished = player.finish();
    return {player.error(), finished};
}

const std::string mainLine = "panel \"Kelvra Head-Up-Display (v2.5)\"\n";

// One script goes through both ways of leaving a sub-panel. Boxes is closed with ok and its values
// must reach the record. Radar is closed with cancel and its values must not, although the player
// accepted them. The main panel's own edits are written by the last ok.
TEST(EditScriptPlay, OpensASubPanelAndWritesWhatBothPanelsConfirm)
{
    PanelFixture f;
    HudSettings *s = f.create();
    Played r = play(f, s,
                    mainLine +
                        "set \"Pixel Expand :\" 2\n"
                        "choose \"Static Items :\" \"Boxes\"\n"
                        "  panel \"H.U.D Boxes\"\n"
                        "  set \"Box 2\" on\n"
                        "  set \"W :\"#2 40\n"
                        "  set \"Boxes RGB :\" 255,0,16\n"
                        "  ok\n"
                        "choose \"Animated Items :\" 2\n"
                        "  panel \"H.U.D Radar\"\n"
                        "  set \"Scan 3:\" \"Tower\"\n"
                        "  set \"Scan Range (Unit Divide) :\" -2.5e3\n"
                        "  cancel\n"
                        "set \"Horizon Control :\" 3\n"
                        "set \"Horizon Type:\" \" Diamond \"\n"
                        "ok\n");
    EXPECT_TRUE(r.finished) << r.error;
    EXPECT_EQ(s->pixelExpand, 2);
    EXPECT_EQ(s->boxOn[1], 1);
    EXPECT_EQ(s->box[1].w, 40);
    // "W :"#2 means the second control with that label, counted from 1, which is box[1] here. The
    // first box must be untouched, or the number was ignored or taken as an index from 0.
    EXPECT_EQ(s->box[0].w, 0);
    EXPECT_EQ(s->boxRgb.red, 255);
    EXPECT_EQ(s->boxRgb.green, 0);
    EXPECT_EQ(s->boxRgb.blue, 16);
    EXPECT_EQ(s->radarScan[2], 0); // cancelled
    // -2.5e3 was accepted by the control, but the cancel dropped it and the range stays at 1.0.
    EXPECT_EQ(s->radarRange, 1.0);
    EXPECT_EQ(s->horizonItem, 3);
    // The item was named by its text, blanks included, and the record holds its number in the
    // list.
    EXPECT_EQ(s->horizonType, 3);
    expectNoFaults(f.panels);
}

// How the text of a value is read depends on the class of the control it is meant for. A whole
// number may carry a sign and reach the lowest 32-bit value, a button takes a word or a number, a
// choice takes an item's text or its number, and an item list takes a name, an id or none.
TEST(EditScriptPlay, ValuesByControlClass)
{
    const struct {
        const char *lines;
        // A function picks the field, so each row can name its own member. The result is widened
        // to int64_t to let one column of expected values serve all rows.
        std::function<int64_t(const HudSettings &)> field;
        int64_t expected;
    } rows[] = {
        {"set \"Horizon Height :\" +17\n", [](const HudSettings &s) { return s.horizonHeight; }, 17},
        {"set \"Horizon Width :\" -2147483648\n", [](const HudSettings &s) { return s.horizonWidth; }, INT32_MIN},
        {"set \"HUD to Alpha\" yes\n", [](const HudSettings &s) { return s.hudToAlpha; }, 1},
        {"set \"HUD to Alpha\" -4\n", [](const HudSettings &s) { return s.hudToAlpha; }, -4},
        {"set \"Base Size :\" \" Print \"\n", [](const HudSettings &s) { return s.baseSize; }, 4},
        {"set \"Base Size :\" 9\n", [](const HudSettings &s) { return s.baseSize; }, 9},
        {"set \"Digit Size :\" \"16x16\"\n", [](const HudSettings &s) { return s.digitSize; }, 1},
        {"set \"Horizon Control :\" \"Radar dish\"\n", [](const HudSettings &s) { return s.horizonItem; }, 3},
        {"set \"Horizon Control :\" 12\n", [](const HudSettings &s) { return s.horizonItem; }, 12},
        {"set \"Horizon Control :\" none\n", [](const HudSettings &s) { return s.horizonItem; }, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lines);
        PanelFixture f;
        HudSettings *s = f.create();
        // Starts from an item that no row expects. Without it the row for none would pass even if
        // nothing were written, since it expects 0.
        s->horizonItem = 7;
        Played r = play(f, s, mainLine + row.lines + "ok\n");
        EXPECT_TRUE(r.finished) << r.error;
        EXPECT_EQ(row.field(*s), row.expected);
    }
}

// The message tells where the script and the panels parted: a line number or "after the last
// line", then the open panel, then the control if one was found. Whatever the cause, the record
// must come out as it went in.
TEST(EditScriptPlay, AScriptThatDoesNotMatchStopsWithTheLinePanelAndControl)
{
    const std::string boxes = "choose \"Static Items :\" 1\n  panel \"H.U.D Boxes\"\n";
    const std::string main = "panel \"Kelvra Head-Up-Display (v2.5)\"";
    // The two out-of-range integers differ: "tall" is no number at all, while 4294967296 is 2^32,
    // which would turn into 0 if it were cut to 32 bits instead of refused. In the rows that
    // choose item 7 or 0 before expecting Boxes, 7 opens nothing, so the main panel is found still
    // open, and 0 opens Lines, so the wrong title is found.
    const struct {
        std::string script;
        std::string error;
    } rows[] = {
        {"", "edit.txt: after the last line: panel \"Kelvra Head-Up-Display (v2.5)\": opened, but the "
             "script has no lines left to answer it"},
        {"set \"Pixel Expand :\" 1\n",
         "edit.txt:1: panel \"Kelvra Head-Up-Display (v2.5)\": opened, but the script does not "
         "expect a panel here (set \"Pixel Expand :\" 1)"},
        {"panel \"Kelvra\"\n", "edit.txt:1: panel \"Kelvra Head-Up-Display (v2.5)\": opened, but "
                               "the script expects panel \"Kelvra\""},
        {mainLine + "set \"Pixel Expandd :\" 1\nok\n",
         "edit.txt:2: " + main +
             ": has no control labelled \"Pixel Expandd :\" (did you mean \"Pixel Expand :\"?)"},
        {mainLine + "set \"Horizon Height :\" tall\nok\n",
         "edit.txt:2: " + main + ": NumControl \"Horizon Height :\": \"tall\" is not a 32-bit integer"},
        {mainLine + "set \"Horizon Height :\" 4294967296\nok\n",
         "edit.txt:2: " + main + ": NumControl \"Horizon Height :\": \"4294967296\" is not a 32-bit integer"},
        {mainLine + "set \"Horizon Control :\" \"Cam\"\nok\n",
         "edit.txt:2: " + main + ": LWListControl \"Horizon Control :\": \"Cam\" is not an "
                                 "object it lists (\"Plane\" 7, \"Tower\" 12, \"Radar dish\" 3)"},
        {mainLine + "set \"Pixel Expand :\" \"10x10\"\nok\n",
         "edit.txt:2: " + main + ": ChoiceControl \"Pixel Expand :\": \"10x10\" is not one of "
                                 "its items (\" 1x1 \", \" 3x3 \", \" 5x5 \", \" 7x7 \", \" 9x9 \")"},
        {mainLine + "choose \"Horizon Height :\" 1\nok\n",
         "edit.txt:2: " + main + ": NumControl \"Horizon Height :\": is not a choice; use set"},
        {mainLine + "file \"HUD to Alpha\" x.hud\nok\n",
         "edit.txt:2: " + main + ": BoolButtonControl \"HUD to Alpha\": is not a file button; use set"},
        {mainLine + "press \"Base Size :\"\nok\n",
         "edit.txt:2: " + main + ": ChoiceControl \"Base Size :\": has no event to raise"},
        {mainLine + boxes + "  set \"W :\" 4\n  ok\nok\n",
         "edit.txt:4: panel \"H.U.D Boxes\": has 4 controls labelled \"W :\"; say which with "
         "\"W :\"#1 to #4"},
        {mainLine + boxes + "  set \"W :\"#5 4\n  ok\nok\n",
         "edit.txt:4: panel \"H.U.D Boxes\": has only 4 controls labelled \"W :\""},
        {mainLine + boxes + "  ok\nok\nok\n",
         "edit.txt:6: left over after the last panel closed (ok)"},
        {mainLine + boxes + "  set \"Box 1\" on\n",
         "edit.txt: after the last line: panel \"H.U.D Boxes\": left unanswered: the script ends before ok "
         "or cancel"},
        {mainLine + "choose \"Static Items :\" 7\n  panel \"H.U.D Boxes\"\n  ok\nok\n",
         "edit.txt:3: " + main + ": is still open, but the script expects panel \"H.U.D Boxes\" "
                                 "(nothing opened it)"},
        {mainLine + "choose \"Static Items :\" 0\n  panel \"H.U.D Boxes\"\n  ok\nok\n",
         "edit.txt:3: panel \"H.U.D Lines\": opened, but the script expects panel \"H.U.D Boxes\""},
        {mainLine + "choose \"Static Items :\" 1\n  set \"W :\"#1 4\nok\n",
         "edit.txt:3: panel \"H.U.D Boxes\": opened, but the script does not expect a panel here "
         "(set \"W :\"#1 4)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.script);
        PanelFixture f;
        HudSettings *s = f.create();
        // A copy of the whole record, so that a change to any field shows. In the row with one ok
        // too many both panels are confirmed before the extra line is noticed; the record is still
        // equal there because that script sets nothing.
        HudSettings before = *s;
        Played r = play(f, s, row.script + "");
        EXPECT_FALSE(r.finished);
        EXPECT_EQ(r.error, row.error);
        EXPECT_TRUE(sameRecord(before, *s)); // every panel after the mismatch was cancelled
        expectNoFaults(f.panels);
    }
}

// The lines after the failing one would all be valid by themselves: Box 1 exists on the open panel
// and Pixel Expand on the main one. They must still be skipped, because after a mismatch the
// script can no longer be taken to describe the panel in front of it.
TEST(EditScriptPlay, AfterAMismatchNoFurtherLineActs)
{
    PanelFixture f;
    HudSettings *s = f.create();
    Played r = play(f, s,
                    mainLine +
                        "choose \"Static Items :\" 1\n"
                        "  panel \"H.U.D Boxes\"\n"
                        "  set \"Nope :\" 1\n"
                        "  set \"Box 1\" on\n"
                        "  ok\n"
                        "set \"Pixel Expand :\" 3\n"
                        "ok\n");
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.error, "edit.txt:4: panel \"H.U.D Boxes\": has no control labelled \"Nope :\"");
    // Box 1 is set on the line right after the failing one, and Pixel Expand after the sub-panel's
    // ok. Both fields staying 0 shows that neither panel was confirmed.
    EXPECT_EQ(s->boxOn[0], 0);
    EXPECT_EQ(s->pixelExpand, 0);
    // both panels were closed with Cancel
    const auto &events = f.panels.events();
    // Looks only for the presence of the two entries. Their order in the event list is not
    // checked.
    EXPECT_NE(std::find(events.begin(), events.end(), "close H.U.D Boxes cancel"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(),
                        "close Kelvra Head-Up-Display (v2.5) cancel"), events.end());
}

// The dump is written while the script is being played, so a sub-panel appears in it only if a
// line of the script opened it.
TEST(EditScriptPlay, DumpsEachPanelAsItOpens)
{
    PanelFixture f;
    HudSettings *s = f.create();
    // A value the script never mentions. Finding 55 in the dump proves that the text shows what
    // the module loaded into the control from the record.
    s->horizonHeight = 55;
    std::ostringstream dump;
    Played r = play(f, s,
                    mainLine + "choose \"Animated Items :\" 3\n  panel \"H.U.D Coordinate display\"\n"
                               "  cancel\ncancel\n",
                    &dump);
    EXPECT_TRUE(r.finished) << r.error;
    std::string text = dump.str();
    // rfind with position 0 can match only at the very start, so this checks that the main panel
    // comes first.
    EXPECT_EQ(text.rfind("panel \"Kelvra Head-Up-Display (v2.5)\" height=default(", 0), 0u) << text;
    EXPECT_NE(text.find("  7 NumControl \"Horizon Height :\" x="), std::string::npos) << text;
    EXPECT_NE(text.find(" value=55\n"), std::string::npos) << text;
    // This panel has a fixed height, printed as a plain number, where the main panel's is printed
    // as default(.
    EXPECT_NE(text.find("panel \"H.U.D Coordinate display\" height=180\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  2 FloatControl \"Divide by :\" x="), std::string::npos) << text;
}

// The player is built here and not through play(), because the map has to be set before the
// options open. The script saves under a real name and then loads an empty one, to show which of
// the two is passed to the map.
TEST(EditScriptPlay, FileNamesGoThroughTheMap)
{
    TempDir dir;
    PanelFixture f;
    HudSettings *s = f.create();
    std::string parseError;
    auto commands = standin::parseScript(mainLine + "file \"Save HUD\" wanted.hud\nfile \"Load HUD\" \"\"\nok\n",
                                         "edit.txt", &parseError);
    ASSERT_TRUE(commands) << parseError;
    standin::ScriptPlayer player("edit.txt", std::move(*commands));
    std::vector<std::string> asked;
    // Records each name it is asked for and sends them all to one file in the temporary directory.
    player.setFileNameMap([&](const std::string &typed) {
        asked.push_back(typed);
        return dir / "staged.hud";
    });
    f.driver.delegate = &player;
    f.openOptions(s);
    // The load with an empty name fails inside the module, yet the script counts as finished: its
    // lines matched the panels, and that is all finish() judges.
    EXPECT_TRUE(player.finish()) << player.error();
    EXPECT_EQ(asked, std::vector<std::string>{"wanted.hud"}); // an empty name is not mapped
    // The save went to the mapped name alone; no wanted.hud appears beside it.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"staged.hud"});
    // the empty name reached the module and failed there
    EXPECT_EQ(f.messages().size(), 1u);
}

} // namespace
