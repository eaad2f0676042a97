// Videos in: their streams, and every frame decoded in order, exactly for
// lossless codecs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "standin/core/host_error.h"
#include "standin/video/video_frames.h"
#include "standin/video/video_probe.h"
#include "standin/video/video_reader.h"
#include "standin/video/video_writer.h"
#include "video_support.h"

using standin::Frame;
using standin::VideoRange;

namespace {

// Frame n has n in red, a gradient in green and blue and a partial alpha,
// so a dropped, repeated or reordered frame or a swapped channel shows.
std::vector<uint8_t> numberedFrame(int n, int w, int h)
{
    // Four bytes a pixel, row after row without padding: a 16 by 8 frame takes 512 bytes.
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (int i = 0; i < w * h; ++i) {
        // Red and alpha depend on the frame number alone. Frame 6, the highest used here, has red
        // 60 and alpha 135; from n = 13 the alpha would fall below 0 and wrap in the cast, and
        // from n = 26 so would the red.
        rgba[static_cast<size_t>(i * 4 + 0)] = static_cast<uint8_t>(n * 10);
        // The operators group from the left, so green is the column times 7 and blue the row times
        // 13. Pixel 17 of a frame 16 wide is column 1 of row 1: green 7, blue 13.
        rgba[static_cast<size_t>(i * 4 + 1)] = static_cast<uint8_t>(i % w * 7);
        rgba[static_cast<size_t>(i * 4 + 2)] = static_cast<uint8_t>(i / w * 13);
        rgba[static_cast<size_t>(i * 4 + 3)] = static_cast<uint8_t>(255 - n * 20);
    }
    return rgba;
}

// A lossless clip of numbered frames, written by the host's own writer.
void writeNumbered(const std::filesystem::path &path, int frames, const std::string &codec,
                   const std::string &pixelFormat)
{
    standin::VideoOutput o;
    o.target = path;
    o.width = 16;
    o.height = 8;
    o.rate = {25, 1};
    o.encoding.codec = codec;
    o.encoding.pixelFormat = pixelFormat;
    standin::VideoWriter writer(o);
    // The pointer from data() leads into a temporary vector, which lives until the whole write
    // call has returned.
    for (int n = 0; n < frames; ++n)
        writer.write(Frame::fromRgba8(16, 8, numberedFrame(n, 16, 8).data()));
    // A writer destroyed without finish() leaves no video, so readAll would have nothing to open.
    writer.finish();
}

// Goes through decodeFrames, which probes the path and reads until the source runs dry, then turns
// the frames back into bytes that compare directly with numberedFrame.
std::vector<std::vector<uint8_t>> readAll(const std::filesystem::path &path, VideoRange range = {})
{
    std::vector<std::vector<uint8_t>> frames;
    for (const Frame &f : decodeFrames(path, range))
        frames.push_back(f.toRgba8());
    return frames;
}

// Both ends are included: frames(1, 3) is three frames. An empty last leaves the range open to the
// end of the video.
VideoRange frames(int64_t first, std::optional<int64_t> last)
{
    VideoRange r;
    r.first = first;
    r.last = last;
    return r;
}

} // namespace

TEST(VideoReader, LosslessClipsComeBackFrameForFrame)
{
    // Both pixel formats store red, green, blue and alpha in 8 bits, so nothing is rounded on a
    // way through YUV and the bytes can be compared exactly.
    struct Case {
        const char *name, *codec, *pixelFormat;
    } cases[] = {
        {"ffv1.mkv", "ffv1", "bgra"},
        {"png-in.mov", "png", "rgba"},
        {"-starts-with-a-dash.mkv", "ffv1", "bgra"},
        {"has:a colon.mkv", "ffv1", "bgra"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeNumbered(dir / c.name, 7, c.codec, c.pixelFormat);
        const auto frames = readAll(dir / c.name);
        // Stops the test before the loop below indexes frames that were not decoded.
        ASSERT_EQ(frames.size(), 7u);
        for (int n = 0; n < 7; ++n)
            EXPECT_EQ(frames[static_cast<size_t>(n)], numberedFrame(n, 16, 8)) << "frame " << n;
    }
}

TEST(VideoReader, RangesPickTheirFrames)
{
    // A range reaching past the end gives the frames there are, and one starting past it gives
    // none; neither is an error at this level.
    struct Case {
        VideoRange range;
        std::vector<int> frames;
    } cases[] = {
        {frames(0, std::nullopt), {0, 1, 2, 3, 4, 5}},
        {frames(2, std::nullopt), {2, 3, 4, 5}},
        {frames(1, 3), {1, 2, 3}},
        {frames(4, 4), {4}},
        {frames(3, 20), {3, 4, 5}}, // the caller finds out the video was shorter
        {frames(9, std::nullopt), {}},
    };
    TempDir dir;
    writeNumbered(dir / "clip.mkv", 6, "ffv1", "bgra");
    for (const Case &c : cases) {
        // An open end prints as -1, so the range from frame 2 onwards is traced as 2--1.
        SCOPED_TRACE(testing::Message() << c.range.first << "-" << c.range.last.value_or(-1));
        const auto frames = readAll(dir / "clip.mkv", c.range);
        ASSERT_EQ(frames.size(), c.frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], numberedFrame(c.frames[i], 16, 8)) << "frame " << i;
    }
}

TEST(VideoReader, CommonCodecsHaveTheirStreamsAndEveryFrame)
{
    // codec holds ffmpeg's arguments, with the encoder's name, while codecName is what the probe
    // reports: libvpx-vp9 writes vp9, prores_ks writes prores. An empty audio makes a clip without
    // a second stream.
    struct Case {
        const char *name;
        std::vector<std::string> codec;
        const char *audio;
        const char *codecName;
        bool alpha;
    } cases[] = {
        {"h264.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, "aac", "h264", false},
        {"mpeg4.avi", {"-c:v", "mpeg4"}, "", "mpeg4", false},
        {"vp9-alpha.webm", {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p"}, "libopus", "vp9", true},
        {"prores.mov", {"-c:v", "prores_ks"}, "pcm_s16le", "prores", false},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeClip(dir / c.name, "48x32", 24, 5, c.codec, c.audio);
        const auto stream = standin::probeVideo(dir / c.name);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->width, 48);
        EXPECT_EQ(stream->height, 32);
        EXPECT_EQ(stream->rate.value(), 24.0);
        EXPECT_EQ(stream->codec, c.codecName);
        EXPECT_EQ(stream->alpha, c.alpha);
        // Compares presence alone, since audio names an encoder and the stream may carry another
        // name: libopus writes opus.
        EXPECT_EQ(stream->audioCodec.empty(), std::string(c.audio).empty());
        // These encodings need not keep the pixels exactly, so the frames are counted and not
        // compared.
        EXPECT_EQ(readAll(dir / c.name).size(), 5u) << "every frame, none repeated";
    }
}

TEST(VideoReader, AlphaOfVp9IsDecoded)
{
    TempDir dir;
    // testsrc2 is opaque: make its alpha a known 100 before encoding.
    makeClip(dir / "alpha.webm", "32x32", 25, 3,
             {"-vf", "format=rgba,colorchannelmixer=aa=0.392157", "-c:v", "libvpx-vp9",
              "-pix_fmt", "yuva420p"});
    const auto frames = readAll(dir / "alpha.webm");
    ASSERT_EQ(frames.size(), 3u);
    // Alpha is the fourth byte of a pixel, so byte 7 belongs to pixel 1. The margin of 3 allows
    // for lossy coding; an alpha plane dropped and read as an opaque 255 would fail.
    for (size_t i = 3; i < frames[0].size(); i += 4)
        ASSERT_NEAR(frames[0][i], 100, 3) << "pixel " << i / 4;
}

TEST(VideoFrameSource, FramesAreTheVideosInOrder)
{
    TempDir dir;
    writeNumbered(dir / "clip.mkv", 3, "ffv1", "bgra");
    const auto stream = standin::probeVideo(dir / "clip.mkv");
    ASSERT_TRUE(stream);
    standin::VideoFrameSource source(dir / "clip.mkv", *stream);
    for (int n = 0; n < 3; ++n) {
        // The number given to read does not choose the picture: 100, 101 and 102 still get the
        // video's frames 0, 1 and 2.
        const std::optional<Frame> frame = source.read(100 + n);
        ASSERT_TRUE(frame);
        EXPECT_EQ(*frame, Frame::fromRgba8(16, 8, numberedFrame(n, 16, 8).data()));
    }
    EXPECT_FALSE(source.read(103));
}
