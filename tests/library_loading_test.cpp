// OpenImageIO and libav are each loaded only when a command needs them:
// commands that read and write no image through OpenImageIO (help, the
// design commands, PNG frames by our own codec) never map it, commands
// without video never map libav, as the dynamic loader's own account shows.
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

std::vector<std::string> renderWith(std::vector<std::string> more)
{
    std::vector<std::string> args = {"render", "--demo", "--quiet"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

} // namespace

TEST(LibraryLoading, EachCommandMapsOnlyTheLibrariesItNeeds)
{
#ifdef HUD_IMAGE_LIBRARY_LINKED
    GTEST_SKIP() << "the sanitizer build links the image and video parts in";
#endif
    TempDir dir;
    standin::writeImage((dir / "own.png").string(), standin::Frame(16, 16));
    standin::writeImage((dir / "still.tif").string(), standin::Frame(16, 16));
    makeClip(dir / "clip.mp4", "32x32", 10, 3, {"-c:v", "libx264"});
    // An animated PNG starts as a still one does; libav reads it as a video.
    makeClip(dir / "moving.png", "32x32", 10, 3, {"-f", "apng"});
    ASSERT_EQ(runHud(dir, {"new", "d.hud"}).status, 0);
    const std::vector<std::string> one = {"--frames", "0", "--size", "16x16"};
    const auto frame = [&](std::vector<std::string> more) {
        more.insert(more.begin(), one.begin(), one.end());
        return renderWith(more);
    };
    struct Row {
        const char *what;
        std::vector<std::string> args;
        bool images, video;
    } rows[] = {
        {"--help", {"--help"}, false, false},
        {"--version", {"--version"}, false, false},
        {"render --help", {"render", "--help"}, false, false},
        {"new", {"new", "--demo", "n.hud"}, false, false},
        {"show", {"show", "d.hud"}, false, false},
        {"set", {"set", "d.hud", "boxOn[0]=1"}, false, false},
        {"edit", {"edit", "d.hud", "--dump-panels"}, false, false},
        {"PNG out", frame({"--out", "a.png"}), false, false},
        {"PNG in and out", renderWith({"--frames", "0", "--in", "own.png", "--out", "b.png"}),
         false, false},
        // A still that is no PNG is asked of libav first: it may be a video.
        {"TIFF in", renderWith({"--frames", "0", "--in", "still.tif", "--out", "c.png"}), true,
         true},
        {"EXR out", frame({"--out", "d.exr"}), true, false},
        {"PNG out through libpng", frame({"--png-compression", "6", "--out", "e.png"}), true,
         false},
        {"video out", renderWith({"--frames", "0-1", "--size", "16x16", "--out", "f.mp4"}), false,
         true},
        {"video in", renderWith({"--in", "clip.mp4", "--out", "g_%02d.png"}), false, true},
        {"animated PNG in", renderWith({"--in", "moving.png", "--out", "h_%02d.png"}), false,
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        HudRun run = runHud(dir, row.args, "", {"env", "LD_DEBUG=files"});
        // The loader's account is long: its last lines hold hud's message.
        EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() -
                                                   std::min<size_t>(run.err.size(), 2000));
        EXPECT_EQ(run.err.find("libOpenImageIO") != std::string::npos, row.images);
        EXPECT_EQ(run.err.find("kelvra_hud_images") != std::string::npos, row.images);
        EXPECT_EQ(run.err.find("kelvra_hud_video") != std::string::npos, row.video);
        // OpenImageIO links libav itself.
        if (!row.images) {
            EXPECT_EQ(run.err.find("libavcodec") != std::string::npos, row.video);
        }
    }
    // The animated PNG's three frames came through libav's reader.
    EXPECT_TRUE(std::filesystem::exists(dir / "h_02.png"));
}
