// `hud show`, `hud set`, `hud new` end to end, and the program's own usage.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"

namespace {

// Drives show, set and new through the real program and checks the output, the exit status and the
// file left behind. Most tests read a counting design, whose stored value at position p is p, so a
// printed number tells which place a field was read from. The helpers split show's output into
// lines and pick out one value. The error tests also require that the design keeps its bytes and
// that no other file appears.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline gives no extra empty line after a final newline, so the size of the result is the
    // number of printed lines.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The value of one "name=value" line of show's output, or "(missing)".
std::string valueOf(const std::string &shown, const std::string &name)
{
    // rfind with position 0 matches at the start of the line alone, so asking for "box[0].w" does
    // not find "tbox[0].w". The "=" keeps a name from matching a longer one that begins with it.
    for (const std::string &line : lines(shown))
        if (line.rfind(name + "=", 0) == 0)
            return line.substr(name.size() + 1);
    return "(missing)";
}

// A stored text whose value at position p (from 1) is p.
std::string countingDesign()
{
    // The numbers take 9 + 180 + 396 digits and 230 single spaces, 815 characters in all, so 3281
    // NULs follow to fill the 4096 bytes.
    std::string text;
    for (int p = 1; p <= 231; ++p)
        text += (p > 1 ? " " : "") + std::to_string(p);
    return text + std::string(4096 - text.size(), '\0');
}

} // namespace

TEST(CliDesign, ShowNamesEveryStoredFieldInItsStoredPlace)
{
    TempDir dir;
    dir.write("count.hud", countingDesign());
    HudRun run = runHud(dir, {"show", "count.hud"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // 231 values, of which 14 colour triples show as one line each
    EXPECT_EQ(lines(run.out).size(), 231u - 2 * 14);
    // Each value is the field's stored position. Items of one number are stored together and the
    // next number follows 31 places on: lineOn[0] is 8 and lineOn[1] is 39, box[0].w is 30 and
    // box[1].w is 61. The line colour is spread out, its parts six places apart at 132, 138 and
    // 144, while a blinker's three parts are adjacent. The phases are not stored, so show must
    // leave them out.
    struct Row {
        const char *name, *value;
    } rows[] = {
        {"leadValue", "1"},       {"pixelExpand", "2"},      {"digitSize", "3"},
        {"horizonItem", "4"},     {"horizonWidth", "7"},     {"lineOn[0]", "8"},
        {"boxOn[0]", "9"},        {"tboxOn[0]", "13"},       {"line[0].startX", "14"},
        {"box[0].x", "15"},       {"box[0].y", "20"},        {"box[0].h", "25"},
        {"box[0].w", "30"},       {"circle[0].spare", "31"}, {"blinker[0].rate", "33"},
        {"tbox[0].t", "38"},      {"lineOn[1]", "39"},       {"box[1].w", "61"},
        {"tbox[3].t", "131"},     {"lineRgb", "132,138,144"}, {"coordRgb", "137,143,149"},
        {"blinkerRgb[0]", "150,151,152"}, {"blinkerRgb[3]", "159,160,161"},
        {"meterOn[0]", "162"},    {"meterDivide[0]", "173"}, {"meterDivide[2]", "197"},
        {"radarRange", "208"},    {"radarScan[7]", "217"},   {"coordOn[0]", "218"},
        {"coordY[2]", "226"},     {"coordDivide", "229"},    {"hudToAlpha", "230"},
        {"baseSize", "231"},      {"blinkPhase[0]", "(missing)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(valueOf(run.out, row.name), row.value);
    }
    // The printed order is not the stored order: horizonWidth is stored seventh but shown last.
    EXPECT_EQ(lines(run.out).front(), "leadValue=1");
    EXPECT_EQ(lines(run.out).back(), "horizonWidth=7") << "in the record's own order";
}

TEST(CliDesign, NewWritesTheDefaultDesign)
{
    TempDir dir;
    // The test does not make the directory d, so new has to create it along with the file.
    HudRun made = runHud(dir, {"new", "d/a.hud"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "hud: wrote d/a.hud\n");
    const std::string file = TempDir::read(dir / "d/a.hud");
    ASSERT_EQ(file.size(), 4096u);
    EXPECT_EQ(file.substr(0, 21), "100 0 0 0 0 30 30 0 0");
    // The first NUL sits at index 581, which is therefore the length of the text before the
    // padding.
    EXPECT_EQ(file.find('\0'), 581u) << "the default text is 581 characters";
    HudRun shown = runHud(dir, {"show", "d/a.hud"});
    EXPECT_EQ(valueOf(shown.out, "circle[2].r"), "255");
    EXPECT_EQ(valueOf(shown.out, "tbox[1].t"), "100");
    EXPECT_EQ(valueOf(shown.out, "radarRange"), "1");
    EXPECT_EQ(valueOf(shown.out, "baseSize"), "1");

    HudRun again = runHud(dir, {"new", "d/a.hud"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "hud: error: d/a.hud exists (--force replaces it)\n");
    // The design is changed first; otherwise the final comparison would also pass if --force left
    // the old file alone.
    runHud(dir, {"set", "d/a.hud", "leadValue=7"});
    HudRun forced = runHud(dir, {"new", "--force", "d/a.hud"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(TempDir::read(dir / "d/a.hud"), file);
}

TEST(CliDesign, SetChangesTheNamedFieldsOnly)
{
    TempDir dir;
    dir.write("a.hud", countingDesign());
    HudRun set = runHud(dir, {"set", "a.hud", "box[1].w=40", "lineRgb=255,0,0", "lineOn[0]=1",
                              "radarRange=0.125", "blinkerRgb[2].green=-3"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "hud: wrote a.hud\n");
    EXPECT_EQ(TempDir::read(dir / "a.hud").size(), 4096u);

    // An untouched copy of the same text is the baseline. Comparing the two show outputs line by
    // line finds unwanted changes as well as the five wanted ones.
    dir.write("count.hud", countingDesign());
    std::vector<std::string> was = lines(runHud(dir, {"show", "count.hud"}).out);
    std::vector<std::string> now = lines(runHud(dir, {"show", "a.hud"}).out);
    ASSERT_EQ(now.size(), was.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] != was[i])
            changed.push_back(now[i]);
    // The changes come in show's order, not in the order of the arguments. blinkerRgb[2] was
    // 156,157,158, and setting its green part must keep the other two.
    EXPECT_EQ(changed, (std::vector<std::string>{"box[1].w=40", "lineOn[0]=1", "lineRgb=255,0,0",
                                                 "blinkerRgb[2]=156,-3,158",
                                                 "radarRange=0.125"}));
}

TEST(CliDesign, ABadAssignmentChangesNothing)
{
    // Status 2 marks a mistake in the arguments, 1 a design that cannot be read. The err text
    // leaves out the "hud: error: " prefix and the final newline, which the loop adds. In the
    // first row a valid assignment stands before the bad one, and the file must still stay
    // unchanged, so a good start does not get written by itself.
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string err;
    } rows[] = {
        {{"set", "a.hud", "leadValue=5", "boxx[1].w=3"}, 2, "unknown field \"boxx[1].w\" (did you mean \"box[1].w\"?)"},
        {{"set", "a.hud", "box[1].w=4x"}, 2, "box[1].w: '4x' is not a 32-bit integer"},
        {{"set", "a.hud", "blinkPhase[1]=1"}, 2,
         "blinkPhase[1]=1: the blinker phases are not stored in a design"},
        {{"set", "a.hud"}, 2, "assignments is required"},
        {{"set", "none.hud", "leadValue=5"}, 1,
         "cannot read design none.hud: No such file or directory"},
        {{"show", "none.hud"}, 1, "cannot read design none.hud: No such file or directory"},
        {{"show"}, 2, "hud show needs a design file (or --explain for the defaults)"},
        {{"show", "--explain", "radarRang"}, 2,
         "unknown field \"radarRang\" (did you mean \"radarRange\"?)"},
        {{"show", "a.hud", "b.hud"}, 2,
         "hud show takes one design file, not both \"a.hud\" and \"b.hud\" (./NAME names a "
         "file whose name is also a field's)"},
        // Every bad number in the project's own words, the port too.
        {{"studio", "a.hud", "--port", "99999"}, 2,
         "--port 99999: expected a whole number from 0 to 65535"},
        {{"studio", "a.hud", "--port", "-1"}, 2,
         "--port -1: expected a whole number from 0 to 65535"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\" (render, edit, studio, scene, show, set or new)"},
    };
    for (const Row &row : rows) {
        std::string trace;
        for (const auto &a : row.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        TempDir dir;
        // Made afresh for each row, so one row's damage could not hide or cause a failure in the
        // next.
        dir.write("a.hud", countingDesign());
        HudRun run = runHud(dir, row.args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.err, "hud: error: " + row.err + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(TempDir::read(dir / "a.hud"), countingDesign());
        // This also catches a none.hud created by the failed set, or a temporary file left beside
        // the design.
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.hud"}));
    }
}

TEST(CliDesign, ShowExplainsTheFieldsItIsGiven)
{
    struct Row {
        std::vector<std::string> args;
        // Compared from the top of the output, as far as the row goes; further lines are allowed
        // and are covered by count.
        std::vector<std::string> lines; // what stdout starts with, line by line
        // The pattern box[i].w stands for no single item, so it prints a bare name without "=" and
        // counts 0. The whole design counts 203: 231 values less two for each of the 14 colours.
        std::size_t count;              // of "name=value" lines
    } rows[] = {
        {{"show", "--explain", "radarRange"},
         {"radarRange=1", "    Radar, \"Scan Range (Unit Divide) :\"; divisor, world units per "
                          "base px;"},
         1},
        {{"show", "a.hud", "box[1].w", "leadValue"}, {"box[1].w=61", "leadValue=1"}, 2},
        {{"show", "--explain", "box[i].w"},
         {"box[i].w", "    Boxes, \"W :\"; integer, base px, across (× sx); default 0"},
         0},
        // A file whose name is a field's, named as a path.
        {{"show", "./radarRange"}, {"leadValue=1"}, 231 - 2 * 14},
    };
    for (const Row &row : rows) {
        std::string trace;
        for (const auto &a : row.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        TempDir dir;
        dir.write("a.hud", countingDesign());
        // This file shares its name with a field. The bare word after --explain must still mean
        // the field, and ./radarRange must mean the file.
        dir.write("radarRange", countingDesign());
        HudRun run = runHud(dir, row.args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> shown = lines(run.out);
        ASSERT_GE(shown.size(), row.lines.size());
        for (std::size_t k = 0; k < row.lines.size(); ++k)
            EXPECT_EQ(shown[k], row.lines[k]);
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [](const std::string &line) {
                                    // Value lines start in the first column and explanations are
                                    // indented, so an "=" inside an explanation is not counted.
                                    return !line.empty() && line[0] != ' ' &&
                                           line.find('=') != std::string::npos;
                                }),
                  static_cast<std::ptrdiff_t>(row.count));
    }
}

TEST(CliDesign, UsageAndHelp)
{
    TempDir dir;
    // With no subcommand the usage goes to standard error with status 2; help that was asked for
    // goes to standard output with status 0.
    HudRun bare = runHud(dir, {});
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("Usage: hud [OPTIONS] SUBCOMMAND"), std::string::npos) << bare.err;
    EXPECT_EQ(bare.out, "");
    for (const char *command : {"render", "show", "set", "new"}) {
        SCOPED_TRACE(command);
        HudRun help = runHud(dir, {command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(std::string("Usage: hud ") + command), std::string::npos)
            << help.out;
    }
    EXPECT_TRUE(dir.list().empty());
}
