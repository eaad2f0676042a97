// `hud render` end to end: the built program, run in a fresh directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "standin/settings/settings_block.h"
#include "shell/hud_settings.h"
#include "standin/images/image_frames.h"
#include "standin/files/scene_file.h"

using standin::blockFromSettings;
using standin::Frame;
using standin::Rgba;

namespace {

// Colour under zero and partial alpha: a pass-through that loses either
// shows at once.
Frame asymmetric(int32_t w = 5, int32_t h = 3)
{
    // Row 0 carries colour under alpha 0, pixel (4, 0) being {160, 90, 0, 0}, and rows 1 and 2
    // have alpha 60 and 120. In the default 5x3 size no value passes 255. In a larger frame the
    // casts wrap modulo 256, so red at column 7 is 280 - 256 = 24.
    Frame frame(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            frame.setPixel(x, y, {static_cast<uint8_t>(40 * x + y), static_cast<uint8_t>(90 + y),
                                  static_cast<uint8_t>(7 * x * y), static_cast<uint8_t>(60 * y)});
    return frame;
}

// Packs a frame as the byte string that raw mode reads and writes, four bytes per pixel, so the
// same value can be fed to standard input and compared with standard output. A 5x3 frame gives 60
// bytes.
std::string rgba(const Frame &frame)
{
    std::vector<uint8_t> bytes = frame.toRgba8();
    return std::string(bytes.begin(), bytes.end());
}


} // namespace

// Pins what a bare `render` falls back to: the demo, 90 frames numbered from 0, a four-digit
// pattern in a folder of its own, and 640x480. A change to one of these defaults has to be matched
// here.
TEST(CliRender, NoArgumentsRenderTheDemo)
{
    TempDir dir;
    HudRun run = runHud(dir, {"render"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hud: wrote 90 frames, hud-demo/frame_0000.png to hud-demo/frame_0089.png\n");
    EXPECT_EQ(run.err, "");
    std::vector<std::string> names = dir.list("hud-demo");
    // An ASSERT, because front() and back() on an empty list would be undefined. They name the
    // first and last frame only while list() returns sorted names.
    ASSERT_EQ(names.size(), 90u);
    EXPECT_EQ(names.front(), "frame_0000.png");
    EXPECT_EQ(names.back(), "frame_0089.png");
    // Reads the last frame back from disk, so the checks below cover the written file and not just
    // the summary line.
    Frame last = standin::readImage((dir / "hud-demo/frame_0089.png").string());
    EXPECT_EQ(last.width(), 640);
    EXPECT_EQ(last.height(), 480);
    // the HUD over the demo's own footage: sky at the top, opaque
    Rgba sky = last.pixel(5, 5);
    EXPECT_EQ(sky.a, 255);
    // Only the order of the channels is tested, so the exact shade of the footage may change
    // without breaking this.
    EXPECT_GT(sky.b, sky.r);
    // One probe pixel per drawn element, compared exactly. Each point must stay clear of whatever
    // else the HUD draws in frame 89, or the expected colour has to change with it.
    struct Row {
        int32_t x, y;
        Rgba expected;
    } rows[] = {
        {230, 200, {0, 255, 0, 255}}, // a ladder line
        {10, 100, {0, 200, 255, 255}}, // the border box
        {380, 240, {0, 255, 128, 255}}, // the sight circle
    };
    for (const Row &row : rows) {
        // Adds the coordinates to a failure, which otherwise would not tell which probe was wrong.
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        EXPECT_EQ(last.pixel(row.x, row.y), row.expected);
    }
}

// Explicit options replace the demo's defaults one by one: the range 5-6 gives two frames, ## pads
// to two digits, so frame 5 becomes f_05, and the extension selects TGA.
TEST(CliRender, DemoTakesOtherOptions)
{
    TempDir dir;
    HudRun run = runHud(dir, {"render", "--demo", "--frames", "5-6", "--size", "320x240",
                              "--out", "d/f_##.tga"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hud: wrote 2 frames, d/f_05.tga to d/f_06.tga\n");
    // Comparing the whole listing also shows that frames outside the range, such as f_04 or f_07,
    // were not written.
    EXPECT_EQ(dir.list("d"), (std::vector<std::string>{"f_05.tga", "f_06.tga"}));
    EXPECT_EQ(standin::readImageSize((dir / "d/f_06.tga").string()).width, 320);
}

// With neither --in nor --demo, --size alone determines the picture. No --frames is given either,
// so a single frame is rendered. That is why a plain file name is accepted here, and why the
// summary names one file without a count.
TEST(CliRender, WithoutInputFramesAreBlackAndTransparent)
{
    TempDir dir;
    HudRun run = runHud(dir, {"render", "--size", "4x3", "--out", "black.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hud: wrote black.png\n");
    // A newly built Frame is black with alpha 0, so it serves as the expected picture.
    EXPECT_EQ(standin::readImage((dir / "black.png").string()), Frame(4, 3));
}

// Writes the default settings as a design file and applies it twice, so the picture goes through
// two filter instances before it is saved. The result must match in colour and alpha, including
// row 0, whose colour lies under alpha 0.
TEST(CliRender, AnImagePassesThroughADefaultDesignUnchanged)
{
    TempDir dir;
    standin::writeImage((dir / "in.png").string(), asymmetric());
    HudSettings defaults;
    hudSettingsDefaults(&defaults);
    // The design file holds the settings block as text, the same form that
    // SaveSceneWritesBackEveryInstance expects in a scene's filters.
    dir.write("plain.hud", blockFromSettings(defaults));
    // Each output format has to return the 8-bit values exactly after a write and a read, whatever
    // sample type it stores. Premultiplying colour by alpha on the way would turn row 0 black and
    // fail here.
    for (const char *ext : {"png", "tif", "exr", "tga"}) {
        SCOPED_TRACE(ext);
        std::string out = std::string("out.") + ext;
        HudRun run = runHud(dir, {"render", "--in", "in.png", "--design", "plain.hud",
                                  "--design", "plain.hud", "--out", out});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(standin::readImage((dir / out).string()), asymmetric());
    }
}

// Withdrawing the panel service leaves rendering intact. The other two service names are required:
// the error table below expects activation to fail with result 2 when either is withdrawn.
TEST(CliRender, TheFilterNeedsNoPanelServices)
{
    TempDir dir;
    HudRun run = runHud(dir, {"render", "--demo", "--frames", "0", "--without",
                              "LWPanelServices", "--out", "a.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hud: wrote a.png\n");
}

// The pattern f_%03d has no extension, so .png is appended after the number is filled in: frame 1
// becomes f_001, then f_001.png. The summary shows the completed names, not the pattern as typed.
TEST(CliRender, OutputWithoutExtensionIsPng)
{
    TempDir dir;
    HudRun run = runHud(dir, {"render", "--size", "2x2", "--frames", "1-2", "--out", "f_%03d"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hud: wrote 2 frames, f_001.png to f_002.png\n");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"f_001.png", "f_002.png"}));
}

// Covers both pattern styles on input and output, the creation of nested output folders, and what
// remains on disk when a sequence fails part of the way through.
TEST(CliRender, SequencesMapFrameNumbersAndCreateTheOutputDirectory)
{
    TempDir dir;
    // Only the width varies with n, so each file can be told apart by its size, and reading the
    // wrong frame number would fail the comparison.
    for (int n = 3; n <= 5; ++n)
        standin::writeImage((dir / ("in/f_000" + std::to_string(n) + ".png")).string(),
                            asymmetric(2 + n, 2));
    // sizes differ: 5x2, 6x2, 7x2 -- so frames 3-3 work, 3-4 do not
    HudRun one = runHud(dir, {"render", "--in", "in/f_####.png", "--frames", "3",
                              "--out", "out/deep/g_%02d.png"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "hud: wrote out/deep/g_03.png\n");
    EXPECT_EQ(standin::readImage((dir / "out/deep/g_03.png").string()), asymmetric(5, 2));

    // The first image rendered sets the size for the run: frame 3 is 5x2, so the 6x2 frame 4 stops
    // it before frame 5 is reached.
    HudRun two = runHud(dir, {"render", "--in", "in/f_%04d.png", "--frames", "3-5",
                              "--out", "out/h_%d.png"});
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(two.err, "hud: error: image in/f_0004.png is 6x2, not 5x2 like the first frame\n");
    // The listing shows direct entries only: "deep" is the folder left by the first run, without
    // its contents. A failure in mid-sequence keeps the frames already finished, here h_3.png.
    EXPECT_EQ(dir.list("out"), (std::vector<std::string>{"deep", "h_3.png"}))
        << "frame 3 was done; nothing partial of frame 4";
}

// An input name without a number pattern is not a sequence: the same picture is used for frames 0,
// 1 and 2, while the output pattern still numbers each result.
TEST(CliRender, OneStillImageServesEveryFrame)
{
    TempDir dir;
    standin::writeImage((dir / "still.tif").string(), asymmetric());
    HudRun run = runHud(dir, {"render", "--in", "still.tif", "--frames", "0-2", "--out",
                              "o_#.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char *name : {"o_0.png", "o_1.png", "o_2.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(standin::readImage((dir / name).string()), asymmetric());
    }
}

// Four runs share one input of two 5x3 frames: raw to raw, raw with a frame limit, raw to images,
// and images back to raw. Their order matters, since the last run reads the files the third one
// wrote.
TEST(CliRender, RawFramesBetweenPipes)
{
    TempDir dir;
    // 120 bytes, 60 for each frame. The frames differ, so a repeated, dropped or swapped frame
    // changes the output.
    const std::string input = rgba(asymmetric()) + rgba(Frame(5, 3));
    HudRun run = runHud(dir, {"render", "--in", "-", "--out", "-", "--size", "5x3"}, input);
    EXPECT_EQ(run.status, 0) << run.err;
    // Exact equality also shows that no summary line is mixed into the pixel stream when the
    // frames go to standard output.
    EXPECT_EQ(run.out, input) << "without --frames, until the input ends";
    EXPECT_EQ(run.err, "");

    // The range 0-0 is one frame, so 60 of the 120 bytes come out, and the input left over is not
    // an error.
    HudRun counted = runHud(dir, {"render", "--in", "-", "--out", "-", "--size", "5x3",
                                  "--frames", "0-0"}, input);
    EXPECT_EQ(counted.status, 0) << counted.err;
    EXPECT_EQ(counted.out, rgba(asymmetric())) << "--frames takes only what it needs";

    // Without --frames, numbering starts at 0 and the input's end sets the count. With images as
    // output, the summary line is back on standard output.
    HudRun images = runHud(dir, {"render", "--in", "-", "--size", "5x3", "--out", "r_%d.png"},
                           input);
    EXPECT_EQ(images.status, 0) << images.err;
    EXPECT_EQ(images.out, "hud: wrote 2 frames, r_0.png to r_1.png\n");
    EXPECT_EQ(standin::readImage((dir / "r_0.png").string()), asymmetric());

    // Files carry their own size, so --size can be left out here, unlike with raw input. Getting
    // the first input back byte for byte closes the round trip through PNG.
    HudRun toRaw = runHud(dir, {"render", "--in", "r_%d.png", "--frames", "0-1", "--out", "-"});
    EXPECT_EQ(toRaw.status, 0) << toRaw.err;
    EXPECT_EQ(toRaw.out, input) << "the size comes from the first image";
}

// The scene file brings one filter and --design adds another. The saved scene must list both, the
// scene's own first, and must keep the frame rate and the items.
TEST(CliRender, SaveSceneWritesBackEveryInstance)
{
    TempDir dir;
    HudSettings a, b;
    hudSettingsDefaults(&a);
    hudSettingsDefaults(&b);
    // Each block is changed in a different place, so swapped, lost or repeated blocks give a
    // different list below.
    a.leadValue = 5;
    b.boxOn[1] = 1;
    b.box[1].w = 40;
    dir.write("b.hud", blockFromSettings(b));
    const std::string sceneText = "{\n  \"fps\": 25,\n  \"items\": [{\"id\": 7, \"type\": \"object\", "
                                  "\"position\": [1, 2, 3]}],\n  \"filters\": [{\"settings\": \"" +
                                  standin::blockText(blockFromSettings(a)) + "\"}]\n}\n";
    dir.write("s.json", sceneText);
    // No --out is given: saving the scene is enough of a task by itself, whereas the first row of
    // the error table, with neither option, is refused.
    HudRun run = runHud(dir, {"render", "--scene", "s.json", "--design", "b.hud",
                              "--save-scene", "saved/s2.json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hud: wrote scene saved/s2.json\n");

    standin::SceneDocument saved = standin::readSceneFile(dir / "saved/s2.json");
    EXPECT_EQ(saved.filterBlocks,
              (std::vector<std::string>{standin::blockText(blockFromSettings(a)),
                                        standin::blockText(blockFromSettings(b))}));
    EXPECT_EQ(saved.scene.fps, 25);
    // Stops the test before items[0] is read from an empty list.
    ASSERT_EQ(saved.scene.items.size(), 1u);
    EXPECT_EQ(saved.scene.items[0].position[0].value, (standin::Vec3{1, 2, 3}));
    // The folder did not exist before the run, and it must hold the finished file alone, with no
    // temporary beside it.
    EXPECT_EQ(dir.list("saved"), (std::vector<std::string>{"s2.json"}));
}

// Table of failing runs. In these rows status 2 goes with arguments that are refused by
// themselves, and status 1 with failures that depend on files, the module or the input data.
TEST(CliRender, ErrorsAreOneLineAndLeaveNothingBehind)
{
    // err is the message without the "hud: error: " prefix and the line end, which the loop adds.
    // A trailing space marks a message whose remainder comes from a library, so only its beginning
    // is compared. err must not be empty, since the loop reads its last character.
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string err;
    } rows[] = {
        {{"render", "--frames", "0-2"}, 2,
         "nothing to write: give --out (an image name or pattern, a video, or - for raw frames) "
         "or --save-scene"},
        {{"render", "--bogus"}, 2, "The following argument was not expected: --bogus"},
        {{"render", "--size", "0x10", "--out", "a.png"}, 2,
         "--size 0x10: expected WIDTHxHEIGHT, each 1 to 65535"},
        {{"render", "--size", "65536x1", "--out", "a.png"}, 2,
         "--size 65536x1: expected WIDTHxHEIGHT, each 1 to 65535"},
        {{"render", "--size", "640", "--out", "a.png"}, 2,
         "--size 640: expected WIDTHxHEIGHT, each 1 to 65535"},
        {{"render", "--frames", "5-2", "--out", "a_%d.png"}, 2,
         "--frames 5-2: the last frame comes before the first"},
        {{"render", "--frames", "1-x", "--out", "a_%d.png"}, 2,
         "--frames 1-x: expected FIRST-LAST or one frame number, as 32-bit integers"},
        {{"render", "--frames", "0-2147483648", "--out", "a_%d.png"}, 2,
         "--frames 0-2147483648: expected FIRST-LAST or one frame number, as 32-bit integers"},
        {{"render", "--fps", "0", "--out", "a.png"}, 2, "--fps 0: expected a number above 0"},
        {{"render", "--fps", "0x1e", "--out", "a.png"}, 2,
         "--fps 0x1e: expected a number above 0"},
        {{"render", "--frames", " 1", "--out", "a.png"}, 2,
         "--frames  1: expected FIRST-LAST or one frame number, as 32-bit integers"},
        {{"render", "--sequence-start", " 0", "--out", "a.png"}, 2,
         "--sequence-start  0: expected a frame number, as a 32-bit integer"},
        {{"render", "--frames", "0-1", "--out", "a.png"}, 2,
         "--out a.png names one file for several frames: use a pattern such as frame_%04d.png "
         "or frame_####.png"},
        {{"render", "--in", "-", "--out", "a.png"}, 2,
         "--out a.png names one file for several frames: use a pattern such as frame_%04d.png "
         "or frame_####.png"},
        {{"render", "--out", "a.xyz"}, 2, "--out a.xyz: no image format has the extension .xyz"},
        {{"render", "--design", "none.hud", "--out", "a.png"}, 1,
         "cannot read design none.hud: No such file or directory"},
        {{"render", "--scene", "none.json", "--out", "a.png"}, 1,
         "cannot read scene file none.json: No such file or directory"},
        {{"render", "--scene", "bad.json", "--out", "a.png"}, 1,
         "bad.json:3: item 2: id 4 is already item 1's"},
        {{"render", "--in", "f_%04d.png", "--frames", "1-3", "--out", "a_%d.png"}, 1,
         "--in f_%04d.png matches no file for frames 1-3 (f_0001.png does not exist)"},
        {{"render", "--in", "g_%04d.png", "--frames", "1-3", "--out", "a_%d.png"}, 1,
         "--in g_%04d.png: g_0002.png does not exist (2 of the 3 frames are missing)"},
        {{"render", "--in", "g_0001.png", "--size", "3x3", "--out", "a.png"}, 1,
         "--in g_0001.png is 2x2, not the 3x3 of --size"},
        {{"render", "--in", "junk.png", "--out", "a.png"}, 1, "cannot read image junk.png: "},
        {{"render", "--in", "none.png", "--out", "a.png"}, 1,
         "cannot read image none.png: no such file"},
        {{"render", "--module", "none.so", "--out", "a.png"}, 1,
         "cannot load module none.so: ./none.so: cannot open shared object file: No such file or "
         "directory"},
        // a name without a slash is a file here, never one on the loader's search path
        {{"render", "--module", "libc.so.6", "--out", "a.png"}, 1,
         "cannot load module libc.so.6: ./libc.so.6: cannot open shared object file: No such "
         "file or directory"},

        {{"render", "--in", "-", "--size", "2x2", "--frames", "0-1", "--out", "-"}, 1,
         "the input ended before frame 1"},
        {{"render", "--in", "-", "--out", "o_%d.png"}, 2,
         "--in - reads raw RGBA frames, which carry no size: give --size WxH"},
        {{"render", "--in", "-", "--size", "3x2", "--frames", "7-9", "--out", "o_%d.png"}, 1,
         "standard input ended inside frame 7 (16 of 24 bytes of a 3x2 RGBA frame)"},
        {{"render", "--jobs", "0", "--out", "a.png"}, 2,
         "--jobs 0: expected a whole number from 1 to 32"},
        {{"render", "--png-compression", "10", "--out", "a.png"}, 2,
         "--png-compression 10: expected a whole number from 0 to 9"},
        {{"render", "--demo", "--frames", "0", "--without", "LW Item Info", "--out", "a.png"}, 1,
         "the module's ImageFilterHandler server did not activate (result 2)"},
        {{"render", "--demo", "--frames", "0", "--without", "Info Messages", "--out", "a.png"}, 1,
         "the module's ImageFilterHandler server did not activate (result 2)"},
        {{"render", "--without", "Item Info", "--out", "a.png"}, 2,
         "--without Item Info: the services are \"Info Messages\", \"LW Item Info\" and "
         "\"LWPanelServices\""},
    };
    for (const Row &row : rows) {
        std::string trace;
        for (const auto &a : row.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        // A fresh folder for each row, so nothing left by one run can satisfy or disturb the next.
        TempDir dir;
        // The repeated id 4 stands on the third line of this text, which is where the expected
        // "bad.json:3" comes from.
        dir.write("bad.json", "{\"items\": [\n {\"id\": 4, \"type\": \"light\"},\n {\"id\": 4, "
                              "\"type\": \"light\"}]}");
        dir.write("junk.png", "not a png");
        // A sequence with only its first frame present: for frames 1-3 of g_%04d.png, two of three
        // are missing. Its 2x2 size also serves the row that asks for 3x3.
        standin::writeImage((dir / "g_0001.png").string(), Frame(2, 2));
        // Taken after the input files are in place, so any difference later was made by the run
        // itself.
        const std::vector<std::string> before = dir.list();
        // Each row gets 16 bytes of input. That is one whole 2x2 RGBA frame, so a request for
        // frames 0-1 runs dry before frame 1, but only part of a 3x2 frame, which needs 24.
        HudRun run = runHud(dir, row.args, std::string(16, '\0'));
        EXPECT_EQ(run.status, row.status);
        if (row.err.back() == ' ') // the library's own reason follows
            EXPECT_EQ(run.err.rfind("hud: error: " + row.err, 0), 0u) << run.err;
        else
            EXPECT_EQ(run.err, "hud: error: " + row.err + "\n");
        // The first line break must be the last character, so a message spread over two lines
        // fails.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
        EXPECT_EQ(dir.list(), before) << "no output, no temporary";
        // Only the row that ends in "--out -" may write to standard output: its frame 0, 16 bytes,
        // is sent before the missing frame 1 is noticed. A new row with raw output must keep "-"
        // as its last argument for this test to hold.
        EXPECT_EQ(run.out.size(), row.args.back() == "-" ? 16u : 0u) << run.out;
    }
}

// The counterpart of the libc.so.6 row above: a bare name is looked up as ./copy.so, so a module
// in the working folder loads although the system loader would search only its library path for
// such a name.
TEST(RenderCommand, AModuleNameWithoutASlashIsAFileInTheCurrentFolder)
{
    TempDir dir;
    // The copy lies in the run's own folder under a name of its own, so the load can succeed only
    // if the current folder is used.
    std::filesystem::copy_file(HUD_MODULE_PATH, dir / "copy.so");
    HudRun run = runHud(dir, {"render", "--module", "copy.so", "--demo", "--frames", "0",
                              "--size", "8x8", "--quiet", "--out", "a.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(standin::readImage((dir / "a.png").string()).width(), 8);
}

// Two damaged files take two reading paths, and both must end in one line from this program, with
// nothing printed by libpng itself.
TEST(RenderCommand, TheImageLibrarysOwnLinesStayOffStandardError)
{
    TempDir dir;
    standin::writeImage((dir / "whole.png").string(), asymmetric(64, 48));
    // The bytes of a valid file, cut at two places below. Twenty bytes cover the 8-byte signature,
    // the 8 bytes that open the first chunk and 4 bytes of its data, so the header is incomplete.
    const std::string whole = TempDir::read(dir / "whole.png");
    struct Row {
        const char *what;
        std::string bytes, reason;
    } rows[] = {
        // Read by our own reader: its reason.
        {"cut in its image data", whole.substr(0, whole.size() / 2),
         "damaged PNG: a chunk runs past the end of the file"},
        // Not a sound header: left to the image library.
        {"cut in its header", whole.substr(0, 20), "Read error"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Overwrites the previous row's file, so both cases run under the same name and share the
        // expected prefix.
        dir.write("cut.png", row.bytes);
        // When libpng's error jumps out of the image library, the library
        // loses a string of its own: not this program's leak.
        HudRun run = runHud(dir, {"render", "--in", "cut.png", "--out", "a.png"}, "",
                            {"env", "ASAN_OPTIONS=detect_leaks=0"});
        EXPECT_EQ(run.status, 1);
        // rfind with position 0 can match only at the start, which makes this a prefix test. The
        // reason itself is searched for separately, because the reader may put more words around
        // it.
        EXPECT_EQ(run.err.rfind("hud: error: cannot read image cut.png: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(run.err.find("libpng"), std::string::npos) << run.err;
    }
}
