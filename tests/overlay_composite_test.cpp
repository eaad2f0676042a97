// `hud render --overlay` and `--layers` through the built program and the
// real module: the overlay laid over footage with the over operation gives
// what `hud render --in footage` burns in, over the example designs and
// over seeded random designs with every family on. The two renders an
// overlay is made of must agree on the blinker phases and the radar sweep,
// or a blinking design would stray by whole colours.
//
// Where each pixel is blended at most once, every channel of every pixel is
// within 2 steps of 255. Where faded lines or tinted boxes blend the same
// pixel several times, the module truncates after each blend, so over
// footage the result is no longer one fixed mix of footage and colour (a
// trail over dark footage fades faster than over bright): no single alpha
// reproduces it, and a few such pixels stray by up to 5 here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli_support.h"
#include "host/lw_plugin.h"
#include "standin/core/frame.h"
#include "standin/images/image_frames.h"
#include "standin/settings/settings_block.h"

using standin::Frame;

namespace {

// Footage is made at this size, the random designs draw their positions around it, and the limit
// on stray values in expectClose is worked out from it.
constexpr int kWidth = 160, kHeight = 120;

// Whether a pixel may be blended more than once (stacked tinted boxes, a
// radar trail of several lines).
enum class Blends { once, stacked };
// Has to say the same as kWidth and kHeight: the program renders overlays at this size, and they
// are laid over footage of that one.
const std::string kSize = "160x120";

// Every render goes through this scene, so the burn-in and the overlay of a frame see the same
// item positions.
std::string sceneFile()
{
    return std::string(HUD_EXAMPLES_DIR) + "/demo-scene.json";
}

// The two digits match the %02d in the patterns given to the programs: frame 3 of "f_" in foot is
// foot/f_03.png. For a layer the extension carries the family, as in lay/f_03-radar.png.
std::string frameName(const std::string &folder, const std::string &stem, int n,
                      const std::string &extension = ".png")
{
    char number[16];
    std::snprintf(number, sizeof number, "%02d", n);
    return folder + "/" + stem + number + extension;
}

// Noise footage, a new picture every frame, opaque as a render is.
void writeFootage(const TempDir &dir, int frames, unsigned seed)
{
    // One generator runs through all the frames, so a seed fixes the whole sequence and the frames
    // still differ from one another.
    std::mt19937 random(seed);
    std::filesystem::create_directories(dir / "foot");
    for (int n = 0; n < frames; ++n) {
        Frame frame(kWidth, kHeight);
        // The casts keep the low 8 bits of each draw. Values in braces are evaluated left to
        // right, so red, green and blue are drawn in a fixed order.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                frame.setPixel(x, y, {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                      static_cast<uint8_t>(random()), 255});
        // PNG keeps 8-bit values exactly, so the footage the program reads and the footage read
        // back for the composite are the same.
        standin::writeImage((dir / frameName("foot", "f_", n)).string(), frame);
    }
}

// Straight colour c with alpha a over u, rounded: the over operation.
int over(int c, int a, int u)
{
    // For example, colour 200 with alpha 128 over 100 is (25600 + 12700) / 255 = 150.2, which
    // gives 150.
    return static_cast<int>(std::lround((c * a + u * (255.0 - a)) / 255.0));
}

// Each overlay laid over base in turn.
Frame laid(Frame base, const std::vector<Frame> &overlays)
{
    // The result of one overlay is what the next is laid over, so the order of the list matters,
    // and each pass rounds to 8 bits again.
    for (const Frame &top : overlays)
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x) {
                const standin::Rgba t = top.pixel(x, y), u = base.pixel(x, y);
                // The base keeps its own alpha, so opaque footage stays opaque.
                base.setPixel(x, y, {static_cast<uint8_t>(over(t.r, t.a, u.r)),
                                     static_cast<uint8_t>(over(t.g, t.a, u.g)),
                                     static_cast<uint8_t>(over(t.b, t.a, u.b)), u.a});
            }
    return base;
}

// The largest difference of the colour channels.
int largestDifference(const Frame &a, const Frame &b)
{
    int most = 0;
    // Alpha is left out on purpose, and callers that care compare it themselves. The loop relies
    // on the plane codes from red to blue being consecutive. Both frames must have the same size,
    // since the first one's size bounds the reads from both.
    for (int code = FRAME_RED; code <= FRAME_BLUE; ++code) {
        const uint8_t *p = a.plane(code), *q = b.plane(code);
        for (int i = 0; i < a.width() * a.height(); ++i)
            most = std::max(most, std::abs(p[i] - q[i]));
    }
    return most;
}

// A design with every family on, its values drawn from the seed. Unless
// blends stack, one tinted box and a trail of at most one line.
HudSettings randomDesign(unsigned seed, Blends blends)
{
    // Every value comes from this one generator in the order of the statements below. Adding,
    // removing or moving a draw changes what follows it, and so the design that a given seed
    // stands for.
    std::mt19937 random(seed);
    // Both ends are included, so in(0, 1) is a coin toss.
    auto in = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    auto colour = [&] { return HudColour{in(0, 255), in(0, 255), in(0, 255)}; };
    // Positions reach 20 pixels beyond the frame on either side, so shapes cut by an edge or
    // wholly outside it are drawn too.
    auto x = [&] { return in(-20, kWidth + 20); };
    auto y = [&] { return in(-20, kHeight + 20); };
    HudSettings s;
    // Defaults first, so that fields not set below still have defined values.
    hudSettingsDefaults(&s);
    s.pixelExpand = in(0, 2);
    s.digitSize = in(0, 2);
    s.hudToAlpha = in(0, 1);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        // Item 0 always on, so that every family draws.
        s.boxOn[i] = s.lineOn[i] = s.circleOn[i] = s.crossOn[i] = s.tboxOn[i] = s.blinkerOn[i] =
            i == 0 || in(0, 1);
        // The six switches above share one draw, so an item has all of them on or all of them off,
        // and item 0 uses up no draw. Here the tinted boxes after the first go off again, since
        // two that overlap would blend the same pixel twice.
        if (blends == Blends::once && i > 0)
            s.tboxOn[i] = 0;
        s.box[i] = {x(), y(), in(1, 80), in(1, 80)};
        s.line[i] = {x(), y(), x(), y()};
        s.circle[i] = {x(), y(), in(1, 60), 0};
        s.cross[i] = {x(), y(), in(1, 40), in(1, 40)};
        s.tbox[i] = {in(-10, 120), in(-10, 90), in(5, 90), in(5, 120), in(0, 100)};
        s.blinker[i] = {x(), y(), in(1, 24), in(1, 7)};
        s.blinkerRgb[i] = colour();
    }
    s.boxRgb = colour();
    s.lineRgb = colour();
    s.circleRgb = colour();
    s.crossRgb = colour();
    s.tboxRgb = colour();
    s.radarOn = 1;
    s.radarCx = in(20, 140);
    s.radarCy = in(20, 100);
    s.radarR = in(10, 70);
    s.radarSa = in(-12, 12);
    // At most one trail line when blends must not stack; otherwise 2 to 90, so that faded lines
    // cross the same pixels near the centre.
    s.radarTl = blends == Blends::once ? in(0, 1) : in(2, 90);
    s.radarRgb = colour();
    s.radarAxis = in(0, 2);
    s.radarDot = in(1, 5);
    // The range stays clear of zero, as does the one for the meters below.
    s.radarRange = std::uniform_real_distribution(0.5, 3.0)(random);
    const int items[] = {0, 1, 7, 8, 9, 10};
    for (ItemId &scan : s.radarScan)
        scan = items[in(0, 5)];
    for (int m = 0; m < HUD_METERS; ++m) {
        s.meterOn[m] = 1;
        s.meter[m] = {x(), y(), in(5, 80), in(1, 4), in(0, 1)};
        s.meterRgb[m] = colour();
        // The first meter is fixed on item 10. The others pick from index 2 onwards, which leaves
        // out 0 and 1 and gives 7 to 10.
        s.meterItem[m] = m == 0 ? 10 : items[in(2, 5)];
        s.meterAxis[m] = in(0, 2);
        s.meterDivide[m] = std::uniform_real_distribution(0.5, 2.0)(random);
    }
    for (int n = 0; n < HUD_COORDS; ++n) {
        s.coordOn[n] = 1;
        s.coordX[n] = in(0, 120);
        s.coordY[n] = in(0, 110);
    }
    s.coordDigits = in(0, 2);
    s.coordItem = 7;
    s.coordRgb = colour();
    s.horizonItem = 7;
    s.horizonType = in(0, 4);
    s.horizonHeight = in(5, 60);
    s.horizonWidth = in(5, 100);
    return s;
}

struct Design {
    std::string name;
    std::string block; // the .hud file's bytes
};

// Listed in drawing order with the tinted boxes first. A test below takes the front one for its
// partial alpha, so that place matters.
std::vector<Design> exampleDesigns()
{
    std::vector<Design> designs;
    for (const char *name : {"tboxes", "horizon", "circles", "boxes", "lines", "crosses",
                             "blinkers", "radar", "meters", "coords"})
        designs.push_back({name, TempDir::read(std::string(HUD_EXAMPLES_DIR) + "/designs/" +
                                               name + ".hud")});
    return designs;
}

// The name holds the seed, so a failure under "random 3" can be repeated with seed 3 and the same
// kind of blends. A larger count adds designs without changing the earlier ones.
std::vector<Design> randomDesigns(int count, Blends blends)
{
    std::vector<Design> designs;
    for (int seed = 1; seed <= count; ++seed)
        designs.push_back({"random " + std::to_string(seed),
                           standin::blockFromSettings(
                               randomDesign(static_cast<unsigned>(seed), blends))});
    return designs;
}

// A command of the shell, run in dir; its status.
int shell(const TempDir &dir, const std::string &command)
{
    // This is the raw wait status, not the exit code. Callers compare it with 0, which is the same
    // for both.
    return std::system(("cd " + shellQuote(dir.path().string()) + " && " + command).c_str());
}

void writeBytes(const std::filesystem::path &path, const std::string &bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
    // program reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Needs d.hud in the folder already. With four frames the range is "0-3". Given no mode among the
// extra arguments and no --in, the program makes the overlay; with --in it burns the design into
// the footage.
HudRun render(const TempDir &dir, int frames, std::vector<std::string> args,
              const std::string &jobs = "2")
{
    std::vector<std::string> all = {"render", "--quiet", "--design", "d.hud", "--scene",
                                    sceneFile(), "--frames", "0-" + std::to_string(frames - 1),
                                    "--jobs", jobs};
    all.insert(all.end(), args.begin(), args.end());
    return runHud(dir, all);
}

// The burn-in of the design over the footage, frame by frame.
std::vector<Frame> burnIn(const TempDir &dir, int frames)
{
    // Needs the footage written first, with at least this many frames. No --size is given, since
    // the frames come from the footage.
    const HudRun run = render(dir, frames, {"--in", "foot/f_%02d.png", "--out", "burn/f_%02d.png"});
    // A fatal assertion needs a function that returns void, so a failed run is recorded here and
    // the function goes on.
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Frame> burnt;
    for (int n = 0; n < frames; ++n)
        burnt.push_back(standin::readImage((dir / frameName("burn", "f_", n)).string()));
    return burnt;
}

// Read again from disk for each composite, because laying an overlay changes the frame it works
// on.
Frame footage(const TempDir &dir, int n)
{
    return standin::readImage((dir / frameName("foot", "f_", n)).string());
}

// Within 2 steps on every value; where blends stack, on all but a few.
void expectClose(const Frame &composite, const Frame &burnt, Blends blends)
{
    const int most = largestDifference(composite, burnt);
    if (blends == Blends::once) {
        EXPECT_LE(most, 2);
        return;
    }
    // Counts single channel values, so one pixel can add up to three.
    int over = 0;
    for (int code = FRAME_RED; code <= FRAME_BLUE; ++code)
        for (int i = 0; i < kWidth * kHeight; ++i)
            over += std::abs(composite.plane(code)[i] - burnt.plane(code)[i]) > 2;
    EXPECT_LE(most, 5);
    // 160 x 120 x 3 is 57600 values, and a thousandth of that, truncated, is 57.
    EXPECT_LE(over, kWidth * kHeight * 3 / 1000) << "values more than 2 steps off";
}

// The composite of each design, its overlay and its layers, against its
// burn-in; the largest difference over them all is printed.
void checkComposites(const std::vector<Design> &designs, int frames, bool layers, Blends blends)
{
    // Kept for the printed report; the limits themselves are enforced by expectClose for each
    // frame.
    int largest = 0;
    std::string where;
    for (std::size_t d = 0; d < designs.size(); ++d) {
        SCOPED_TRACE(designs[d].name);
        // A new folder for each design, so the files of one cannot pass for layers of the next.
        TempDir dir;
        writeBytes(dir / "d.hud", designs[d].block);
        // The design's index goes into the seed, so each design is laid over its own footage.
        writeFootage(dir, frames, static_cast<unsigned>(d + 100));
        // The reference: the module drawing straight onto the footage. The composites below are
        // built from renders that have not seen it.
        const std::vector<Frame> burnt = burnIn(dir, frames);

        HudRun run = render(dir, frames, {"--overlay", "--size", kSize, "--out", "ov/f_%02d.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The families that have a file for frame 0, in the order they must be laid. A family that
        // is off writes no file, and reading one would fail.
        std::vector<std::string> families;
        if (layers) {
            run = render(dir, frames, {"--layers", "--size", kSize, "--out", "lay/f_%02d.png"});
            ASSERT_EQ(run.status, 0) << run.err;
            // Drawing order, as the names show it.
            for (const char *family : {"tboxes", "horizon", "circles", "boxes", "lines",
                                       "crosses", "blinkers", "radar", "meters", "coords"})
                if (std::filesystem::exists(dir / ("lay/f_00-" + std::string(family) + ".png")))
                    families.push_back(family);
            // Without this, a run that wrote no layers would compare the bare footage with the
            // burn-in.
            EXPECT_FALSE(families.empty());
        }
        for (int n = 0; n < frames; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            const Frame overlay = standin::readImage((dir / frameName("ov", "f_", n)).string());
            const Frame composite = laid(footage(dir, n), {overlay});
            expectClose(composite, burnt[n], blends);
            int difference = largestDifference(composite, burnt[n]);
            if (difference > largest)
                largest = difference, where = designs[d].name + " overlay, frame " + std::to_string(n);
            // Ends this frame's turn when no layers were rendered, as there is nothing more to
            // compare.
            if (!layers)
                continue;
            std::vector<Frame> stack;
            for (const std::string &family : families)
                stack.push_back(standin::readImage(
                    (dir / frameName("lay", "f_", n, "-" + family + ".png")).string()));
            // Each layer is rounded on its own, yet the stack has to meet the same limits as the
            // single overlay.
            const Frame layered = laid(footage(dir, n), stack);
            expectClose(layered, burnt[n], blends);
            difference = largestDifference(layered, burnt[n]);
            if (difference > largest)
                largest = difference, where = designs[d].name + " layers, frame " + std::to_string(n);
        }
    }
    std::printf("largest difference from the burn-in: %d (%s)\n", largest, where.c_str());
}

} // namespace

TEST(OverlayComposite, ExampleDesignsOverFootageGiveTheirBurnIn)
{
    std::vector<Design> designs = exampleDesigns();
    // The radar's trail blends some pixels several times, so that design is taken out and held to
    // the looser limits, while the others must keep within 2.
    const auto radar = std::find_if(designs.begin(), designs.end(),
                                    [](const Design &d) { return d.name == "radar"; });
    // Copied before the erase, which invalidates the iterator.
    const std::vector<Design> trail = {*radar};
    designs.erase(radar);
    checkComposites(designs, 4, true, Blends::once);
    checkComposites(trail, 4, true, Blends::stacked);
}

TEST(OverlayComposite, RandomDesignsWithEveryFamilyOnGiveTheirBurnIn)
{
    // The same seeds serve both calls, but the kind of blends changes the designs. Layers are left
    // to the next test.
    checkComposites(randomDesigns(24, Blends::once), 4, false, Blends::once);
    checkComposites(randomDesigns(24, Blends::stacked), 4, false, Blends::stacked);
}

TEST(OverlayComposite, LayersOfRandomDesignsLaidInOrderGiveTheBurnIn)
{
    // Here the families are also rendered apart and laid one after another, so a wrong drawing
    // order shows wherever two families overlap.
    checkComposites(randomDesigns(6, Blends::once), 3, true, Blends::once);
    checkComposites(randomDesigns(6, Blends::stacked), 3, true, Blends::stacked);
}

TEST(OverlayComposite, FfmpegOverlayAndOiiotoolOverGiveTheBurnIn)
{
    std::vector<Design> designs = exampleDesigns();
    designs.erase(std::remove_if(designs.begin(), designs.end(),
                                 [](const Design &d) {
                                     // The condition names what is removed, so the tinted boxes
                                     // and the blinkers are what stays.
                                     return d.name != "tboxes" && d.name != "blinkers";
                                 }),
                  designs.end());
    // Designs without stacked blends, because the check at the end allows 2 steps for every value
    // and makes no exceptions.
    for (const Design &d : randomDesigns(3, Blends::once))
        designs.push_back(d);
    constexpr int kFrames = 3;
    for (std::size_t d = 0; d < designs.size(); ++d) {
        SCOPED_TRACE(designs[d].name);
        TempDir dir;
        writeBytes(dir / "d.hud", designs[d].block);
        writeFootage(dir, kFrames, static_cast<unsigned>(d + 200));
        const std::vector<Frame> burnt = burnIn(dir, kFrames);
        // ffmpeg gets the PNG, which holds straight colour as its overlay filter expects. oiiotool
        // gets the EXR, which holds premultiplied colour as its over operation expects.
        for (const char *extension : {".png", ".exr"}) {
            const HudRun run = render(dir, kFrames, {"--size", kSize, "--out",
                                                     std::string("ov/f_%02d") + extension});
            ASSERT_EQ(run.status, 0) << run.err;
        }
        // Output numbering would otherwise start at 1 and no longer match the frame numbers.
        // format=rgb makes the filter blend in RGB; its default works in YUV with reduced colour
        // resolution, which would shift the values.
        ASSERT_EQ(shell(dir, "ffmpeg -loglevel error -start_number 0 -i foot/f_%02d.png "
                             "-start_number 0 -i ov/f_%02d.png -filter_complex "
                             "'[0:v][1:v]overlay=format=rgb' -pix_fmt rgba -start_number 0 "
                             "ffmpeg_%02d.png"),
                  0);
        // The layers, each laid by its own overlay filter in drawing order.
        const HudRun layers =
            render(dir, kFrames, {"--layers", "--size", kSize, "--out", "lay/f_%02d.png"});
        ASSERT_EQ(layers.status, 0) << layers.err;
        // The footage is input 0, so the first layer is input 1 and the i-th layer input i. The
        // graph below counts on that.
        std::string inputs = "-start_number 0 -i foot/f_%02d.png";
        std::vector<std::string> families;
        for (const char *family : {"tboxes", "horizon", "circles", "boxes", "lines", "crosses",
                                   "blinkers", "radar", "meters", "coords"})
            if (std::filesystem::exists(dir / ("lay/f_00-" + std::string(family) + ".png"))) {
                // An input is added and its family noted in the same step, which keeps the input
                // numbers and the list in line.
                inputs += " -start_number 0 -i lay/f_%02d-" + std::string(family) + ".png";
                families.push_back(family);
            }
        ASSERT_FALSE(families.empty());
        // [0:v][1:v]overlay[l1];[l1][2:v]overlay[l2];...;[lN-1][N:v]overlay
        std::string graph;
        // With three families this gives
        // [0:v][1:v]overlay=format=rgb[l1];[l1][2:v]overlay=format=rgb[l2];[l2][3:v]overlay=format=rgb.
        for (std::size_t i = 1; i <= families.size(); ++i) {
            const std::string under = i == 1 ? "[0:v]" : "[l" + std::to_string(i - 1) + "]";
            graph += under + "[" + std::to_string(i) + ":v]overlay=format=rgb";
            // The last result gets no label, so ffmpeg sends it to the output file.
            if (i < families.size())
                graph += "[l" + std::to_string(i) + "];";
        }
        ASSERT_EQ(shell(dir, "ffmpeg -loglevel error " + inputs + " -filter_complex '" + graph +
                                 "' -pix_fmt rgba -start_number 0 layers_%02d.png"),
                  0);
        for (int n = 0; n < kFrames; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            // The overlay comes first because --over takes its foreground first. The EXR's values
            // are floating point, so the result is converted to 8 bits and its alpha dropped
            // before it is compared.
            ASSERT_EQ(shell(dir, "oiiotool " + frameName("ov", "f_", n, ".exr") + " " +
                                     frameName("foot", "f_", n) + " --over -ch R,G,B -d uint8 -o " +
                                     frameName(".", "oiio_", n)),
                      0);
            for (const char *stem : {"ffmpeg_", "oiio_", "layers_"}) {
                SCOPED_TRACE(stem);
                const Frame composite =
                    standin::readImage((dir / frameName(".", stem, n)).string());
                EXPECT_LE(largestDifference(composite, burnt[n]), 2);
            }
        }
    }
}

TEST(OverlayComposite, EveryJobCountGivesTheSameOverlayWithBlinkersInPhase)
{
    TempDir dir;
    // Blinkers of rates 1 to 7 and a sweeping radar, over 60 frames.
    writeBytes(dir / "d.hud", randomDesigns(5, Blends::once).back().block);
    constexpr int kFrames = 60;
    writeFootage(dir, kFrames, 300);
    // Made with the default of 2 jobs, and serves as the reference for all three job counts below.
    const std::vector<Frame> burnt = burnIn(dir, kFrames);
    std::string first;
    // "1" has to stay first: its output is what the others are compared with, as the failure
    // message says.
    for (const char *jobs : {"1", "3", "8"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        HudRun run = render(dir, kFrames, {"--size", kSize, "--out", "-"}, jobs);
        ASSERT_EQ(run.status, 0) << run.err;
        // Raw 8-bit RGBA with the frames end to end and no header: 76800 bytes a frame, 4608000
        // for 60. Checked before the pointer arithmetic below, which would otherwise read past the
        // end of a short output.
        ASSERT_EQ(run.out.size(), std::size_t{kWidth} * kHeight * 4 * kFrames);
        if (first.empty())
            first = run.out;
        // Compared as a truth value, so that a failure does not print megabytes of raw bytes.
        EXPECT_TRUE(run.out == first) << "other bytes than with --jobs 1";
        // Each lane's two renders in phase: the overlay gives the burn-in.
        for (int n = 0; n < kFrames; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            // Frame n starts at n times 76800 bytes.
            const Frame overlay = Frame::fromRgba8(
                kWidth, kHeight,
                reinterpret_cast<const uint8_t *>(run.out.data()) +
                    std::size_t{kWidth} * kHeight * 4 * static_cast<std::size_t>(n));
            EXPECT_LE(largestDifference(laid(footage(dir, n), {overlay}), burnt[n]), 2);
        }
    }
}

TEST(OverlayComposite, EachOutputKeepsTheOverlayInItsOwnForm)
{
    TempDir dir;
    writeBytes(dir / "d.hud", exampleDesigns().front().block); // tinted boxes: partial alpha
    HudRun run = render(dir, 1, {"--size", kSize, "--out", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The raw stream holds straight colour and is the reference from which the other form is
    // worked out.
    const Frame straight = Frame::fromRgba8(kWidth, kHeight,
                                            reinterpret_cast<const uint8_t *>(run.out.data()));
    Frame premultiplied = straight;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const standin::Rgba p = straight.pixel(x, y);
            // Colour 200 with alpha 128 becomes 100.4, rounded to 100. Alpha itself is carried
            // over unchanged.
            auto times = [&](int c) { return static_cast<uint8_t>(std::lround(c * p.a / 255.0)); };
            premultiplied.setPixel(x, y, {times(p.r), times(p.g), times(p.b), p.a});
        }
    struct Case {
        const char *out;
        const Frame *expected; // read back as written
    } cases[] = {
        {"o.png", &straight},
        {"o.tif", &straight},
        {"o.exr", &premultiplied},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        run = render(dir, 1, {"--size", kSize, "--out", c.out});
        ASSERT_EQ(run.status, 0) << run.err;
        const Frame back = standin::readImage((dir / c.out).string());
        EXPECT_EQ(back.width(), kWidth);
        // Colour within a step of what it should be, alpha exact.
        EXPECT_LE(largestDifference(back, *c.expected), 1);
        // The straight frame serves for all three formats, since premultiplying changes colour and
        // leaves alpha alone.
        EXPECT_TRUE(std::equal(back.plane(FRAME_ALPHA), back.plane(FRAME_ALPHA) + kWidth * kHeight,
                               straight.plane(FRAME_ALPHA)));
    }
    for (const char *video : {"o.mov", "o.webm"}) {
        SCOPED_TRACE(video);
        run = render(dir, 2, {"--size", kSize, "--out", video});
        ASSERT_EQ(run.status, 0) << run.err;
        // Prints the pixel format and the alpha_mode tag on one line, separated by a comma.
        EXPECT_EQ(shell(dir, std::string("ffprobe -v error -show_entries stream=pix_fmt:stream_tags=alpha_mode "
                                         "-of csv=p=0 ") + video + " > probe.txt"),
                  0);
        const std::string probe = TempDir::read(dir / "probe.txt");
        // Either sign will do. A pixel format with an alpha plane shows as yuva, while WebM keeps
        // alpha beside the main picture and can report a plain yuv format together with an
        // alpha_mode tag of 1.
        EXPECT_TRUE(probe.find("yuva") != std::string::npos || probe.find(",1") != std::string::npos)
            << "a video with alpha: " << probe;
    }
}

TEST(OverlayOptions, WhatEachRenderSaysAndWrites)
{
    struct Case {
        const char *what;
        std::vector<std::string> args;
        int status;
        // Compared in full, so an empty string means that nothing at all may be printed there.
        std::string err;                 // standard error, whole
        // Must be written in sorted order, because it is compared with the folder's listing as it
        // stands.
        std::vector<std::string> files; // written, besides the inputs
    };
    const std::string demo = std::string(HUD_EXAMPLES_DIR) + "/demo.hud"; // HUD to Alpha on
    // Has the radar as its one family, so --layers yields a single file for it, while the demo
    // design yields ten for each frame.
    const std::string radar = std::string(HUD_EXAMPLES_DIR) + "/designs/radar.hud";
    // The refused cases exit with 2 and leave the folder empty. The o.png they pass to --in does
    // not exist there, so the expected messages also show that the options are checked before the
    // input is opened.
    const Case cases[] = {
        {"the default: the overlay, HUD to Alpha ignored",
         {"render", "--design", demo, "--out", "o.png"}, 0,
         "hud: note: the overlay makes its own alpha; \"HUD to Alpha\" is ignored\n", {"o.png"}},
        {"said once for all the layers",
         {"render", "--layers", "--design", demo, "--frames", "0-1", "--out", "l_%d.png"}, 0,
         "hud: note: the overlay makes its own alpha; \"HUD to Alpha\" is ignored\n",
         {"l_0-blinkers.png", "l_0-boxes.png", "l_0-circles.png", "l_0-coords.png",
          "l_0-crosses.png", "l_0-horizon.png", "l_0-lines.png", "l_0-meters.png",
          "l_0-radar.png", "l_0-tboxes.png", "l_1-blinkers.png", "l_1-boxes.png",
          "l_1-circles.png", "l_1-coords.png", "l_1-crosses.png", "l_1-horizon.png",
          "l_1-lines.png", "l_1-meters.png", "l_1-radar.png", "l_1-tboxes.png"}},
        {"a layer per family on, a video each",
         {"render", "--layers", "--design", radar, "--frames", "0-1", "--out", "o.webm"}, 0, "",
         {"o-radar.webm"}},
        {"over black with HUD to Alpha off: warned",
         {"render", "--over-black", "--design", radar, "--out", "o.png"}, 0,
         "hud: warning: over black frames with alpha 0 and \"HUD to Alpha\" off, every pixel of "
         "the output is transparent\n",
         {"o.png"}},
        {"over black with HUD to Alpha on: no warning",
         {"render", "--over-black", "--design", demo, "--out", "o.png"}, 0, "", {"o.png"}},
        {"the overlay takes no --in",
         {"render", "--overlay", "--design", radar, "--in", "o.png", "--out", "p.png"}, 2,
         "hud: error: --overlay renders the HUD alone: it takes no --in (give --size and "
         "--frames)\n",
         {}},
        {"nor does over black",
         {"render", "--over-black", "--design", radar, "--in", "o.png", "--out", "p.png"}, 2,
         "hud: error: --over-black is for a render without --in\n", {}},
        {"layers are not one stream",
         {"render", "--layers", "--design", radar, "--out", "-"}, 2,
         "hud: error: --layers writes one output per family: --out - is one stream\n", {}},
        {"layers split one instance",
         {"render", "--layers", "--design", radar, "--design", demo, "--out", "o.png"}, 2,
         "hud: error: --layers splits one filter instance, and the render has 2 (the scene's "
         "and --design's)\n",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so the listing holds what this run wrote and nothing from
        // the one before.
        TempDir dir;
        const HudRun run = runHud(dir, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(dir.list(), c.files);
    }
}
