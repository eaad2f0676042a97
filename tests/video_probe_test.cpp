// Which files are videos, and why one cannot be read.
#include <gtest/gtest.h>

#include <string>

#include "standin/core/host_error.h"
#include "standin/video/video_probe.h"
#include "temp_dir.h"
#include "video_support.h"

// For these probeVideo returns an empty result and does not throw. missing.png is never written
// and still counts as not a video, whereas missing.mov in the next test is an error.
TEST(VideoProbe, StillImagesAndOtherFilesAreNotVideos)
{
    TempDir dir;
    makeClip(dir / "still.png", "8x8", 25, 1, {});
    makeClip(dir / "still.jpg", "8x8", 25, 1, {});
    dir.write("words.txt", "not a picture\n");
    for (const char *name : {"still.png", "still.jpg", "words.txt", "missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(standin::probeVideo(dir / name));
    }
}

TEST(VideoProbe, UnreadableVideosSayWhy)
{
    TempDir dir;
    dir.write("text.mp4", "not a video at all\n");
    makeClip(dir / "audio-only.mkv", "8x8", 25, 1, {"-vn", "-c:a", "flac"}, "flac");
    struct Case {
        const char *name, *message;
    } cases[] = {
        {"text.mp4", "text.mp4: mov,mp4,m4a,3gp,3g2,mj2: moov atom not found; Invalid data "
                     "found when processing input"},
        {"missing.mov", "missing.mov: no such file"},
        {"audio-only.mkv", "audio-only.mkv: it has no video stream"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            standin::probeVideo(dir / c.name);
            // Reached only when nothing was thrown. An exception of another type than HostError is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const standin::HostError &e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("cannot read video "), std::string::npos) << message;
            // Searched for rather than compared whole, because the path passed in has the
            // temporary directory in front of the name.
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_EQ(message.find("file:"), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}
