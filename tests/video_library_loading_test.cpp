// libav is loaded only when a command asks for video: commands that read
// and write none (help, the design commands, PNG frames) never map it, as
// the dynamic loader's own account shows; and a program without its video
// part says so in one line when video is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"
#include "standin/core/frame.h"
#include "standin/images/image_frames.h"
#include "temp_dir.h"
#include "video_support.h"

namespace {

std::string tail(const std::string &text)
{
    return text.substr(text.size() - std::min<size_t>(text.size(), 2000));
}

std::vector<std::string> renderWith(std::vector<std::string> more)
{
    std::vector<std::string> args = {"render", "--demo", "--quiet"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

} // namespace

TEST(VideoLibraryLoading, OnlyCommandsThatAskForVideoLoadIt)
{
#ifdef HUD_VIDEO_LIBRARY_LINKED
    GTEST_SKIP() << "the sanitizer build links the video part in";
#endif
    TempDir dir;
    standin::writeImage((dir / "own.png").string(), standin::Frame(16, 16));
    makeClip(dir / "clip.mp4", "32x32", 10, 3, {"-c:v", "libx264"});
    // An animated PNG starts as a still one does; libav reads it as a video.
    makeClip(dir / "moving.png", "32x32", 10, 3, {"-f", "apng"});
    ASSERT_EQ(runHud(dir, {"new", "d.hud"}).status, 0);
    struct Row {
        const char *what;
        std::vector<std::string> args;
        bool loads;
    } rows[] = {
        {"--help", {"--help"}, false},
        {"--version", {"--version"}, false},
        {"render --help", {"render", "--help"}, false},
        {"new", {"new", "--demo", "n.hud"}, false},
        {"show", {"show", "d.hud"}, false},
        {"set", {"set", "d.hud", "boxOn[0]=1"}, false},
        {"edit", {"edit", "d.hud", "--dump-panels"}, false},
        {"PNG out", renderWith({"--frames", "0", "--size", "16x16", "--out", "a.png"}), false},
        {"PNG in and out", renderWith({"--frames", "0", "--in", "own.png", "--out", "b.png"}), false},
        {"video out", renderWith({"--frames", "0-1", "--size", "16x16", "--out", "c.mp4"}), true},
        {"video in", renderWith({"--in", "clip.mp4", "--out", "d_%02d.png"}), true},
        {"animated PNG in", renderWith({"--in", "moving.png", "--out", "e_%02d.png"}), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        HudRun run = runHud(dir, row.args, "", {"env", "LD_DEBUG=files"});
        EXPECT_EQ(run.status, 0) << tail(run.err);
        EXPECT_EQ(run.err.find("libavcodec") != std::string::npos, row.loads);
        EXPECT_EQ(run.err.find("kelvra_hud_video") != std::string::npos, row.loads);
    }
    // The animated PNG's three frames came through libav's reader.
    EXPECT_TRUE(std::filesystem::exists(dir / "e_02.png"));
}

TEST(VideoLibraryLoading, WithoutItsPartVideoIsRefusedInOneLine)
{
    TempDir dir;
    makeClip(dir / "clip.mp4", "32x32", 10, 2, {"-c:v", "libx264"});
    std::filesystem::create_directories(dir / "bin");
    const std::filesystem::path hud = dir / "bin" / "hud";
    std::filesystem::copy_file(HUD_BINARY, hud);
    const std::filesystem::path part = dir / "bin" / "kelvra_hud_video.so";
    const std::vector<std::string> videoIn = {"render", "--quiet", "--module", HUD_MODULE_PATH,
                                              "--in", "clip.mp4", "--out", "f.png"};
    struct Row {
        const char *what;
        const char *partFrom; // copied beside the program; null: none there
        const char *says;
    } rows[] = {
        {"missing", nullptr, "kelvra_hud_video.so: cannot open shared object file"},
        {"not a shared object", "", "bin/kelvra_hud_video.so: "},
        {"another shared object", HUD_FAKE_MODULE_good,
         "kelvra_hud_video.so is not this hud's video library"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove(part);
        if (row.partFrom && *row.partFrom)
            std::filesystem::copy_file(row.partFrom, part);
        else if (row.partFrom)
            dir.write("bin/kelvra_hud_video.so", "not a library");
        HudRun run = runProgram(hud.string(), dir, videoIn);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("hud: error: cannot load the video library (libav): ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "f.png"));
    }
    // Everything else works without it.
    HudRun png = runProgram(hud.string(), dir,
                            {"render", "--demo", "--quiet", "--module", HUD_MODULE_PATH,
                             "--frames", "0", "--size", "16x16", "--out", "g.png"});
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "g.png"));
}
