// OpenImageIO is loaded only when a frame needs it: commands that read and
// write no image through it (help, version, PNG frames by our own codec)
// never map its libraries, as the dynamic loader's own account shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_support.h"
#include "standin/core/frame.h"
#include "standin/images/image_frames.h"
#include "temp_dir.h"

TEST(ImageLibraryLoading, OnlyCommandsThatNeedItLoadIt)
{
#ifdef HUD_IMAGE_LIBRARY_LINKED
    GTEST_SKIP() << "the sanitizer build links the image library's part in";
#endif
    TempDir dir;
    standin::writeImage((dir / "own.png").string(), standin::Frame(16, 16));
    standin::writeImage((dir / "still.tif").string(), standin::Frame(16, 16));
    const std::vector<std::string> render = {"render", "--demo", "--quiet", "--frames", "0"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = render;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct Row {
        const char *what;
        std::vector<std::string> args;
        bool loads;
    } rows[] = {
        {"--help", {"--help"}, false},
        {"--version", {"--version"}, false},
        {"render --help", {"render", "--help"}, false},
        {"new", {"new", "--demo", "d.hud"}, false},
        {"show", {"show", "d.hud"}, false},
        {"PNG out", with({"--size", "16x16", "--out", "a.png"}), false},
        {"PNG in and out", with({"--in", "own.png", "--out", "b.png"}), false},
        {"TIFF in", with({"--in", "still.tif", "--out", "c.png"}), true},
        {"EXR out", with({"--size", "16x16", "--out", "d.exr"}), true},
        {"PNG out through libpng", with({"--size", "16x16", "--png-compression", "6", "--out",
                                         "e.png"}),
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        HudRun run = runHud(dir, row.args, "", {"env", "LD_DEBUG=files"});
        // The loader's account is long: its last lines hold hud's message.
        EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() -
                                                   std::min<size_t>(run.err.size(), 2000));
        EXPECT_EQ(run.err.find("libOpenImageIO") != std::string::npos, row.loads);
        EXPECT_EQ(run.err.find("kelvra_hud_images") != std::string::npos, row.loads);
    }
}
