// The README's recipes (examples/recipes/): the README shows each script as
// it is, and each runs in a folder of its own and makes what it says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "cli_support.h"
#include "standin/images/image_frames.h"

namespace {

namespace fs = std::filesystem;

const fs::path examples = HUD_EXAMPLES_DIR;

// Runs a command in dir with hud on the PATH; its status, and what it
// printed on both streams.
HudRun runIn(const TempDir &dir, const std::string &command)
{
    // The folder of the built hud goes first on the PATH, ahead of an installed one. The cd and
    // the PATH hold only in the shell that std::system starts, so the test process keeps its own.
    const std::string hudFolder = fs::path(HUD_BINARY).parent_path().string();
    std::string line = "cd " + shellQuote(dir.path().string()) + " && PATH=" +
                       shellQuote(hudFolder) + ":\"$PATH\" " + command + " >.out 2>.err";
    // The result is a wait status, not an exit code: a command that did not exit normally is
    // reported as -1. Each call overwrites .out and .err in dir, so both are read straight away.
    int raw = std::system(line.c_str());
    HudRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TempDir::read(dir / ".out"),
               TempDir::read(dir / ".err")};
    return run;
}

// A folder with the design, the scene and the inputs the recipes name.
void stage(const TempDir &dir, bool audio)
{
    fs::copy_file(examples / "demo.hud", dir / "cockpit.hud");
    fs::copy_file(examples / "demo-scene.json", dir / "shot.json");
    fs::copy_file(examples / "recipes/telemetry.csv", dir / "telemetry.csv");
    // One second of a 320x240 test picture at 30 fps, which is 30 frames. Without audio the file
    // has no sound stream at all, rather than a silent one.
    std::string clip = "ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=30:duration=1";
    clip += audio ? " -f lavfi -i sine=frequency=440:duration=1 -c:a aac" : "";
    clip += " -c:v libx264 -pix_fmt yuv420p -shortest in.mp4";
    ASSERT_EQ(runIn(dir, clip).status, 0);
}

// The script is run from where it lies while the working folder is the temporary one, so what it
// writes under relative names stays out of examples/.
std::string recipe(const std::string &name)
{
    return (examples / "recipes" / name).string();
}

TEST(Recipes, TheReadmeShowsEachScriptAsItIs)
{
    // A script and its copy in the README have to change together: the text looked for is the
    // marker with the file's name, the opening fence, the script without its first two lines, and
    // the closing fence, with nothing in between.
    const std::string readme = TempDir::read(examples.parent_path() / "README.md");
    int shown = 0;
    for (const auto &entry : fs::directory_iterator(examples / "recipes")) {
        if (entry.path().extension() != ".sh")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string script = TempDir::read(entry.path());
        // rfind from position 0 can match only at the very start, so this is a prefix test. It has
        // to stop the test on failure, since the substr below cuts off that many characters
        // unseen.
        ASSERT_EQ(script.rfind("#!/bin/sh\nset -eu\n", 0), 0u) << "the two lines the README leaves out";
        const std::string body = script.substr(std::string("#!/bin/sh\nset -eu\n").size());
        EXPECT_NE(readme.find("<!-- recipe: examples/recipes/" + entry.path().filename().string() +
                              ", run by tests/recipes_test.cpp -->\n```sh\n" + body + "```\n"),
                  std::string::npos)
            << "the README's copy differs";
        ++shown;
    }
    // Without a count, an empty folder would pass. A new recipe raises this number.
    EXPECT_EQ(shown, 3);
}

TEST(Recipes, BurnInGivesYuv420pH264WithTheSourcesAudio)
{
    for (bool audio : {true, false}) {
        SCOPED_TRACE(audio ? "a source with sound" : "a silent source");
        TempDir dir;
        stage(dir, audio);
        HudRun run = runIn(dir, "sh " + shellQuote(recipe("burn-in.sh")));
        ASSERT_EQ(run.status, 0) << run.err;
        // ffprobe prints one line per stream, with the fields in its own order rather than the
        // order asked for, so codec_name comes before codec_type. An exact match also shows that a
        // silent source gains no audio stream.
        HudRun probe = runIn(dir, "ffprobe -v error -show_entries "
                                  "stream=codec_type,codec_name,pix_fmt,width,height -of csv=p=0 "
                                  "out.mp4");
        ASSERT_EQ(probe.status, 0) << probe.err;
        EXPECT_EQ(probe.out, std::string("h264,video,1280,720,yuv420p\n") +
                                 (audio ? "aac,audio\n" : ""));
    }
}

TEST(Recipes, OverlayFramesAreTheHudAloneWithAlpha)
{
    TempDir dir;
    stage(dir, false);
    HudRun run = runIn(dir, "sh " + shellQuote(recipe("overlay.sh")));
    ASSERT_EQ(run.status, 0) << run.err;
    // Files are numbered from 0, so this is the ninetieth frame.
    EXPECT_TRUE(fs::exists(dir / "overlay/f_0089.png"));
    std::vector<uint8_t> rgba = standin::readImage((dir / "overlay/f_0000.png").string()).toRgba8();
    // The colours are not multiplied by alpha. The tint has alpha 0.4 * 255 = 102 and keeps its
    // full colour 0, 63, 30; multiplied, it would read about 0, 25, 12.
    struct Row {
        int x, y;
        uint8_t r, g, b, a;
        const char *what;
    } rows[] = {
        {5, 5, 0, 0, 0, 0, "nothing drawn: clear"},
        {630, 300, 0, 200, 255, 255, "the border's outline: opaque"},
        {600, 465, 0, 63, 30, 102, "a 60% tint: 40% opaque, in its own colour"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Rows are 640 pixels of 4 bytes: (600, 465) starts at (465 * 640 + 600) * 4 = 1192800.
        // The check below turns an image that is too small into a failure instead of a read past
        // its end.
        const size_t at = (static_cast<size_t>(row.y) * 640 + static_cast<size_t>(row.x)) * 4;
        ASSERT_LT(at + 3, rgba.size());
        EXPECT_EQ(rgba[at], row.r);
        EXPECT_EQ(rgba[at + 1], row.g);
        EXPECT_EQ(rgba[at + 2], row.b);
        EXPECT_EQ(rgba[at + 3], row.a);
    }
    HudRun probe =
        runIn(dir, "ffprobe -v error -show_entries stream=codec_name,pix_fmt -of csv=p=0 overlay.mov");
    ASSERT_EQ(probe.status, 0) << probe.err;
    // Only the start is compared: yuva shows that there is an alpha channel, while the chroma
    // layout and bit depth after it are left open.
    EXPECT_EQ(probe.out.rfind("prores,yuva", 0), 0u) << probe.out << "a video with alpha";
    EXPECT_EQ(TempDir::read(dir / "cockpit.hud"), TempDir::read(examples / "demo.hud"))
        << "the design itself is left alone";
}

TEST(Recipes, TelemetryBecomesTheKeysOfTheScene)
{
    TempDir dir;
    stage(dir, false);
    HudRun run = runIn(dir, "sh " + shellQuote(recipe("telemetry-scene.sh")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "flight/f_0059.png"));
    const nlohmann::json scene = nlohmann::json::parse(TempDir::read(dir / "flight.json"));
    EXPECT_EQ(scene["fps"], 30);
    const nlohmann::json &plane = scene["items"][1];
    EXPECT_EQ(plane["id"], 7);
    EXPECT_EQ(plane["position"],
              nlohmann::json::parse("[[0,-40,5,30],[15,-30,6,22],[30,-20,7,15],[45,-10,8,8],"
                                    "[60,0,8,0]]"));
    // The fifth key, which starts with the same 60 as the last position key above.
    EXPECT_EQ(plane["rotation"][4], nlohmann::json::parse("[60,0,5,10]"));
}

} // namespace
