// Rendering a sequence in pieces through `hud render --sequence-start`;
// --quiet; and the demo design shipped in examples/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "standin/images/image_frames.h"
#include "standin/core/standin.h"

using standin::Frame;

namespace {

// Raw frames of `hud render ... --out -` at 160 x 120.
const size_t kFrameBytes = 160 * 120 * 4;

// Returns the bytes of standard output, 160 * 120 * 4 = 76800 a frame, one frame after another, so
// that runs can be joined and compared as strings. Pass demo = false when extra names its own
// design and scene.
std::string rawRender(const std::vector<std::string> &extra, bool demo = true)
{
    TempDir dir;
    std::vector<std::string> args = {"render", "--size", "160x120", "--out", "-"};
    if (demo)
        args.push_back("--demo");
    args.insert(args.end(), extra.begin(), extra.end());
    HudRun run = runHud(dir, args);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value; a failed run
    // still hands back what it wrote.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "piped: nothing but errors";
    return run.out;
}

// The first frame whose bytes differ, or -1.
long firstDifferentFrame(const std::string &a, const std::string &b)
{
    // The longer string sets the end, so missing frames count as a difference: 50 frames against
    // 100 give 50. There the shorter string is asked for a piece starting exactly at its end,
    // which compare() allows, and the loop returns before it could go past it.
    for (size_t f = 0; f * kFrameBytes < std::max(a.size(), b.size()); ++f)
        if (a.compare(f * kFrameBytes, kFrameBytes, b, f * kFrameBytes, kFrameBytes) != 0)
            return static_cast<long>(f);
    return -1;
}

} // namespace

// The demo's blinkers (rates 3, 7, 15 and 30) make the two halves differ
// unless the second one is caught up.
TEST(CliSequence, RenderingInTwoProcessesMatchesOneRun)
{
    const std::string whole = rawRender({"--frames", "0-99"});
    ASSERT_EQ(whole.size(), 100 * kFrameBytes);
    // The second process runs through frames 0 to 49 for their state but writes only 50 to 99, so
    // the joined output is as long as the single run.
    const std::string split = rawRender({"--frames", "0-49", "--sequence-start", "0"}) +
                              rawRender({"--frames", "50-99", "--sequence-start", "0"});
    EXPECT_EQ(firstDifferentFrame(whole, split), -1);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of pixels; the frame
    // number above says where to look.
    EXPECT_TRUE(whole == split);

    // Without the option a run starts fresh at its own first frame. The first half still matches,
    // as it begins at 0 like the whole run.
    const std::string uncaught = rawRender({"--frames", "0-49"}) +
                                 rawRender({"--frames", "50-99"});
    EXPECT_EQ(firstDifferentFrame(whole, uncaught), 50)
        << "without catching up, the second half starts out of step";
}

TEST(CliSequence, NegativeFramesCatchUpToo)
{
    // In "-20-5" the first dash is a sign and the second separates the ends: frames -20 to 5, 26
    // in all. The tail from -3 to 5 has 9, and begins -3 - (-20) = 17 frames into the whole.
    const std::string whole = rawRender({"--frames", "-20-5"});
    const std::string tail = rawRender({"--frames", "-3-5", "--sequence-start", "-20"});
    ASSERT_EQ(tail.size(), 9 * kFrameBytes);
    EXPECT_TRUE(whole.compare(17 * kFrameBytes, std::string::npos, tail) == 0);
}

// The latest start that is allowed: there is nothing to catch up. One frame later is an error, as
// the next test shows.
TEST(CliSequence, StartAtTheFirstFrameChangesNothing)
{
    EXPECT_TRUE(rawRender({"--frames", "40-42", "--sequence-start", "40"}) ==
                rawRender({"--frames", "40-42"}));
}

TEST(CliSequence, BadStartsAreUsageErrors)
{
    // With no --frames the first frame is 0, so a start of 1 is already too late. 2147483648 is
    // one more than a 32-bit integer holds and must be refused, not wrapped to a negative frame.
    struct Row {
        std::vector<std::string> args;
        std::string error;
    } rows[] = {
        {{"--frames", "5-9", "--sequence-start", "6"},
         "hud: error: --sequence-start 6 comes after the first frame, 5\n"},
        {{"--sequence-start", "1"}, "hud: error: --sequence-start 1 comes after the first frame, 0\n"},
        {{"--sequence-start", "x"},
         "hud: error: --sequence-start x: expected a frame number, as a 32-bit integer\n"},
        {{"--sequence-start", "2147483648"},
         "hud: error: --sequence-start 2147483648: expected a frame number, as a 32-bit integer\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.back());
        TempDir dir;
        std::vector<std::string> args = {"render", "--demo", "--out", "-"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        HudRun run = runHud(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "") << "no frame is written";
        EXPECT_EQ(run.err, row.error);
    }
}

TEST(CliSequence, QuietPrintsNothingButErrors)
{
    TempDir dir;
    HudRun quiet = runHud(dir, {"render", "--demo", "--frames", "0-2", "--size", "32x24",
                                "--out", "q/f_%02d.png", "--save-scene", "s.json", "--quiet"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(dir.list("q"), (std::vector<std::string>{"f_00.png", "f_01.png", "f_02.png"}));

    // Quiet does not cover errors: a design that is not there still gives a message and a failing
    // status.
    HudRun failing = runHud(dir, {"render", "--demo", "--quiet", "--design", "missing.hud"});
    EXPECT_NE(failing.status, 0);
    EXPECT_NE(failing.err.find("hud: error: "), std::string::npos) << failing.err;
}

// examples/ holds the demo's design and scene as files: rendering them
// gives the built-in demo. After a change to the built-in design, write
// the file again: hud new --demo --force examples/demo.hud
TEST(CliSequence, ShippedDemoFilesAreTheBuiltInDemo)
{
    // Over the same still input: without --in the built-in demo has footage
    // of its own, which no file holds.
    TempDir dir;
    // A gradient at the render's own size, so that a shifted or flipped input would show. 2 * y is
    // at most 238 and x at most 159, so neither wraps in a byte.
    Frame still(160, 120);
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x)
            still.setPixel(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(2 * y), 40, 255});
    const std::string stillPath = (dir / "still.png").string();
    standin::writeImage(stillPath, still);

    const std::string examples = HUD_EXAMPLES_DIR;
    const std::string files =
        rawRender({"--frames", "0-89", "--in", stillPath, "--design", examples + "/demo.hud",
                   "--scene", examples + "/demo-scene.json"},
                  false);
    // Both runs read the same still, which leaves the design and the scene as the only things that
    // could differ over the 90 frames.
    const std::string builtIn = rawRender({"--frames", "0-89", "--in", stillPath});
    ASSERT_EQ(builtIn.size(), 90 * kFrameBytes);
    EXPECT_EQ(firstDifferentFrame(files, builtIn), -1);
}

TEST(CliSequence, NewDemoWritesTheShippedDesign)
{
    TempDir dir;
    HudRun run = runHud(dir, {"new", "--demo", "d.hud"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hud: wrote d.hud\n");
    const std::string written = TempDir::read(dir / "d.hud");
    EXPECT_EQ(written.size(), 4096u);
    // The file is compared byte for byte, so even a change that renders the same needs the shipped
    // copy written again.
    EXPECT_TRUE(written == TempDir::read(std::string(HUD_EXAMPLES_DIR) + "/demo.hud"));
    HudRun plain = runHud(dir, {"new", "plain.hud"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(TempDir::read(dir / "plain.hud") == written) << "--demo is not the default";
}
