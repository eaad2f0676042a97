// Videos out: the default encoding of each container, options passed
// through, the input's audio, and nothing left behind when ffmpeg fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "standin/core/host_error.h"
#include "standin/core/usage_error.h"
#include "standin/video/video_probe.h"
#include "standin/video/video_writer.h"
#include "video_support.h"

using standin::VideoOutput;
using standin::VideoWriter;

namespace {

// Leaves the encoding unset, so the container's defaults apply unless a test fills it in. The rate
// is a fraction, about 29.97 frames a second.
VideoOutput output(const std::filesystem::path &target, int w = 32, int h = 24)
{
    VideoOutput o;
    o.target = target;
    o.width = w;
    o.height = h;
    o.rate = {30000, 1001};
    return o;
}

// Grey frames that brighten, half transparent.
void writeFrames(VideoWriter &writer, int frames)
{
    // Takes the size from the writer itself, so the frames fit whatever output the test opened.
    const VideoOutput &o = writer.output();
    for (int n = 0; n < frames; ++n) {
        // Fills all four channels with the grey, and the loop below then sets every fourth byte to
        // the alpha: frame 3 is 24, 24, 24, 128. From frame 32 on the grey wraps round to 0, which
        // matters to no check here.
        std::vector<uint8_t> rgba(static_cast<size_t>(o.width * o.height * 4),
                                  static_cast<uint8_t>(n * 8));
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 128;
        writer.write(standin::Frame::fromRgba8(o.width, o.height, rgba.data()));
    }
}

} // namespace

TEST(VideoWriter, EachContainerHasItsDefaultEncoding)
{
    // described names the encoder and pixel format asked of ffmpeg; codec and pixelFormat are what
    // ffprobe finds in the result. The upper-case name checks that the extension is matched
    // without regard to case.
    struct Case {
        const char *name, *codec, *pixelFormat, *profile, *alphaMode, *described;
    } cases[] = {
        {"out.mp4", "h264", "yuv420p", "", "", "libx264 yuv420p"},
        {"out.mkv", "h264", "yuv420p", "", "", "libx264 yuv420p"},
        // ffprobe's ProRes decoder gives 12 bits where 10 went in.
        {"out.mov", "prores", "yuva444p12le", "4444", "", "prores_ks yuva444p10le"},
        // ffprobe decodes VP9 without its alpha plane; the tag says it is there.
        {"OUT.WEBM", "vp9", "yuv420p", "", "1", "libvpx-vp9 yuva420p"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VideoWriter writer(output(dir / c.name));
        EXPECT_EQ(standin::describeEncoding(writer.output()), c.described);
        writeFrames(writer, 5);
        writer.finish();
        const Probed p = probeOutput(dir / c.name);
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.pixelFormat, c.pixelFormat);
        // A search for a part, so an empty profile matches whatever ffprobe reports. alphaMode
        // below is compared whole: empty there means that no such tag may be present.
        EXPECT_NE(p.profile.find(c.profile), std::string::npos) << p.profile;
        EXPECT_EQ(p.alphaMode, c.alphaMode);
        EXPECT_EQ(p.width, 32);
        EXPECT_EQ(p.height, 24);
        EXPECT_EQ(p.frames, 5);
        EXPECT_EQ(p.audioCodec, "");
    }
    // The names are expected in byte order, which puts upper case before lower.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"OUT.WEBM", "out.mkv", "out.mov", "out.mp4"}))
        << "no temporary file left";
}

TEST(VideoWriter, CodecPixelFormatAndCrfPassThrough)
{
    // An empty optional leaves that choice to the default: d.mkv names a codec alone and still
    // gets yuv420p. An empty probedPixelFormat means that the probed format is not compared.
    struct Case {
        std::optional<std::string> codec, pixelFormat, crf;
        const char *name, *probedCodec, *probedPixelFormat, *described;
    } cases[] = {
        {std::nullopt, "yuv444p", "0", "a.mp4", "h264", "yuv444p", "libx264 yuv444p"},
        {"libx265", std::nullopt, "30", "b.mkv", "hevc", "yuv420p", "libx265 yuv420p"},
        {"png", "rgba", std::nullopt, "c.mov", "png", "rgba", "png rgba"},
        {"ffv1", std::nullopt, std::nullopt, "d.mkv", "ffv1", "", "ffv1 yuv420p"},
        {std::nullopt, std::nullopt, std::nullopt, "e.webm", "vp9", "", "libvpx-vp9 yuva420p"},
        {std::nullopt, std::nullopt, "40", "f.webm", "vp9", "", "libvpx-vp9 yuva420p"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VideoOutput o = output(dir / c.name);
        o.encoding.codec = c.codec;
        o.encoding.pixelFormat = c.pixelFormat;
        o.encoding.crf = c.crf;
        // Asked before a writer exists: describeEncoding fills in the container's defaults for
        // itself.
        EXPECT_EQ(standin::describeEncoding(o), c.described);
        VideoWriter writer(o);
        writeFrames(writer, 3);
        writer.finish();
        const Probed p = probeOutput(dir / c.name);
        EXPECT_EQ(p.codec, c.probedCodec);
        // Looks at the first character, which is the terminating zero when the string is empty.
        if (*c.probedPixelFormat) {
            EXPECT_EQ(p.pixelFormat, c.probedPixelFormat);
        }
        EXPECT_EQ(p.frames, 3);
    }
}

TEST(VideoWriter, TheInputsAudioGoesAlong)
{
    // Copied where the container takes the codec and the audio starts at
    // the file's start, encoded otherwise.
    struct Case {
        // audio is the codec in the source and expected the one in the result; start is in seconds
        // into the source.
        const char *audio, *name;
        double start;
        const char *expected;
    } cases[] = {
        {"aac", "copy.mp4", 0, "aac"},
        {"aac", "copy.mkv", 0, "aac"},
        {"pcm_s16le", "copy.mov", 0, "pcm_s16le"},
        {"aac", "opus.webm", 0, "opus"},
        {"pcm_s16le", "aac.mp4", 0, "aac"},
        {"aac", "later.mkv", 0.4, "aac"},
        {"pcm_s16le", "later.mov", 0.4, "aac"},
        {"aac", "later.mp4", 0.4, "aac"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One source for each audio codec, made when first needed and shared by the later cases.
        // It lasts 1 s, so even a start at 0.4 s leaves the 0.4 s of sound that is carried.
        const auto source = dir / (std::string("source-") + c.audio + ".mkv");
        if (!std::filesystem::exists(source))
            makeClip(source, "32x24", 25, 25, {"-c:v", "ffv1"}, c.audio);
        const auto stream = standin::probeVideo(source);
        // An ASSERT that fails inside makeClip leaves makeClip and not this test, so a clip that
        // could not be made is stopped here, before stream is used.
        ASSERT_TRUE(stream);
        VideoOutput o = output(dir / c.name);
        // Replaces the 30000/1001 of output(): at that rate the ten frames would last about 0.33 s
        // and not the 0.4 s given for the audio.
        o.rate = stream->rate;
        o.carried = standin::CarriedInput{source, c.start, 0.4};
        VideoWriter writer(o);
        writeFrames(writer, 10);
        writer.finish();
        const Probed p = probeOutput(dir / c.name);
        EXPECT_EQ(p.audioCodec, c.expected);
        EXPECT_EQ(p.frames, 10);
        // Audio after the frames' end is cut (within a packet or two).
        EXPECT_LT(p.duration, 0.4 + 0.1) << "the 0.4 s of 10 frames at 25 fps";
    }
}

TEST(VideoWriter, FfmpegsErrorsLeaveNothingBehind)
{
    struct Case {
        const char *name;
        int width, height;
        std::optional<std::string> codec;
        const char *reason;
    } cases[] = {
        {"odd.mp4", 33, 24, std::nullopt, "libx264: width not divisible by 2 (33x24)"},
        {"unknown.mkv", 32, 24, "no-such-codec", "unknown encoder 'no-such-codec'"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VideoOutput o = output(dir / "sub" / c.name, c.width, c.height);
        o.encoding.codec = c.codec;
        // The error may come from the constructor, a write or finish(), depending on when ffmpeg's
        // exit is noticed, so all three stand inside the try.
        try {
            VideoWriter writer(o);
            writeFrames(writer, 100); // enough to fill the pipe once ffmpeg has gone
            writer.finish();
            ADD_FAILURE() << "no error";
        } catch (const standin::HostError &e) {
            const std::string message = e.what();
            // rfind from position 0 can match only at the very start, so this tests how the
            // message begins.
            EXPECT_EQ(message.rfind("cannot write video " + o.target.string() + ": ", 0), 0u)
                << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            // The message must name the file the user asked for, not the temporary one.
            EXPECT_EQ(message.find(".tmp-"), std::string::npos) << message;
        }
        EXPECT_EQ(dir.list("sub"), std::vector<std::string>{});
    }
}

TEST(VideoWriter, UnfinishedVideosAreNotLeft)
{
    TempDir dir;
    {
        VideoWriter writer(output(dir / "aborted.mp4"));
        writeFrames(writer, 3);
        writer.abort();
        // After abort() the writer stays closed: a further frame is an error and is not silently
        // dropped.
        EXPECT_THROW(writer.write(standin::Frame(32, 24)), standin::HostError);
    }
    {
        // Neither finish() nor abort() is called; the end of the block destroys the writer, and
        // that alone must remove the video. The folder is therefore listed after both blocks.
        VideoWriter writer(output(dir / "dropped.mp4"));
        writeFrames(writer, 3);
    }
    EXPECT_EQ(dir.list(), std::vector<std::string>{});
}

TEST(VideoWriter, OtherNamesAreNotVideos)
{
    TempDir dir;
    // A real video container outside the supported ones, an image and a name without an extension
    // are all refused alike.
    for (const char *name : {"out.avi", "out.png", "out"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(standin::hasVideoExtension(name));
        // A UsageError, not the HostError of a failed encoding: the name is at fault, and the
        // empty folder below shows that nothing was written.
        EXPECT_THROW(VideoWriter{output(dir / name)}, standin::UsageError);
    }
    EXPECT_EQ(dir.list(), std::vector<std::string>{});
}
