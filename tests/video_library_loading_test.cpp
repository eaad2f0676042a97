// A program without its video part (libav's, loaded on first use) says so
// in one line when video is asked for, and does all else without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"
#include "temp_dir.h"
#include "video_support.h"

// A copy of the program in a directory of its own lets each row put something else where the video
// library belongs, without touching the build's own files.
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
        // Each row starts with no library there: what the row before left could stand in for this
        // row's own, and copy_file throws when its target exists. Removing a file that is not
        // there is no error.
        std::filesystem::remove(part);
        if (row.partFrom && *row.partFrom)
            std::filesystem::copy_file(row.partFrom, part);
        else if (row.partFrom)
            dir.write("bin/kelvra_hud_video.so", "not a library");
        HudRun run = runProgram(hud.string(), dir, videoIn);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("hud: error: cannot load the video library (libav): ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        // Together with the start checked above, one newline means the loader's reason is on the
        // same line and nothing follows it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "f.png"));
    }
    // Everything else works without it.
    HudRun png = runProgram(hud.string(), dir,
                            {"render", "--demo", "--quiet", "--module", HUD_MODULE_PATH,
                             "--frames", "0", "--size", "16x16", "--out", "g.png"});
    // The last row's foreign library still lies beside the program here, so this run also shows
    // that a render without video does not fail on it.
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "g.png"));
}
