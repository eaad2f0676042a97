// A video through `hud render` with a lossless encoder: wherever the HUD
// changed no pixel of a chroma block, the output carries the decoder's own
// samples of the input, bit for bit; the blocks it changed carry the
// rendered frame converted back. A turned input has no samples to keep and
// is converted back whole.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <string>
#include <vector>

#include "cli_support.h"
#include "standin/images/image_frames.h"
#include "standin/video/picture_convert.h"
#include "standin/video/video_reader.h"
#include "video_support.h"

using standin::Frame;

namespace {

// Every picture of the video as its decoder gives it.
std::vector<standin::AvFrame> decodePictures(const std::filesystem::path &path)
{
    std::vector<standin::AvFrame> pictures;
    const auto stream = standin::probeVideo(path);
    EXPECT_TRUE(stream) << path;
    if (!stream)
        return pictures;
    standin::VideoReader reader(path, *stream);
    while (std::optional<standin::DecodedPicture> p = reader.next())
        pictures.push_back(std::move(p->frame));
    return pictures;
}

// The blocks of the format's chroma subsampling in which the two frames
// differ in red, green or blue.
struct BlockMask {
    int shiftX = 0, shiftY = 0, wide = 0;
    std::vector<bool> changed;
    bool at(int x, int y) const
    {
        return changed[static_cast<size_t>((y >> shiftY) * wide + (x >> shiftX))];
    }
};

BlockMask changedBlocks(const Frame &given, const Frame &rendered, AVPixelFormat format)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(format);
    BlockMask m;
    m.shiftX = d->log2_chroma_w;
    m.shiftY = d->log2_chroma_h;
    m.wide = AV_CEIL_RSHIFT(given.width(), m.shiftX);
    m.changed.assign(static_cast<size_t>(m.wide * AV_CEIL_RSHIFT(given.height(), m.shiftY)),
                     false);
    for (int y = 0; y < given.height(); ++y)
        for (int x = 0; x < given.width(); ++x) {
            const standin::Rgba a = given.pixel(x, y), b = rendered.pixel(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b)
                m.changed[static_cast<size_t>((y >> m.shiftY) * m.wide + (x >> m.shiftX))] =
                    true;
        }
    return m;
}

// One sample of a planar picture: component c at image pixel (x, y).
unsigned sample(const AVFrame &picture, int c, int x, int y)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    const bool chroma = c == 1 || c == 2;
    const int px = chroma ? x >> d->log2_chroma_w : x, py = chroma ? y >> d->log2_chroma_h : y;
    const AVComponentDescriptor &comp = d->comp[c];
    const uint8_t *at = picture.data[comp.plane] +
                        static_cast<ptrdiff_t>(py) * picture.linesize[comp.plane] +
                        static_cast<ptrdiff_t>(px) * comp.step + comp.offset;
    return comp.step == 2 ? unsigned(at[0] | at[1] << 8) : at[0];
}

struct Tally {
    long keptWrong = 0;      // unchanged blocks whose samples are not the source's
    long convertedWrong = 0; // changed blocks whose samples are not the conversion's
    long changedSamples = 0; // samples of changed blocks that differ from the source
};

Tally tally(const AVFrame &out, const AVFrame *source, const AVFrame &converted,
            const BlockMask &mask)
{
    Tally t;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const unsigned got = sample(out, c, x, y);
                if (source && !mask.at(x, y)) {
                    t.keptWrong += got != sample(*source, c, x, y);
                    continue;
                }
                t.convertedWrong += got != sample(converted, c, x, y);
                if (source)
                    t.changedSamples += got != sample(*source, c, x, y);
            }
    return t;
}

} // namespace

TEST(SourceSamples, LosslessOutputKeepsTheDecodedSamplesOutsideTheHud)
{
    struct Case {
        std::string name;
        std::vector<std::string> clipCodec; // how ffmpeg makes the input
        std::vector<std::string> encoder;   // hud's output options
        std::string clip, out;
        int turned = 0; // degrees in the input's display matrix
    } cases[] = {
        {"ffv1 4:2:0", {"-c:v", "ffv1", "-pix_fmt", "yuv420p"}, {"--codec", "ffv1"}, "clip.mkv",
         "out.mkv"},
        {"x264 qp 0 4:2:0",
         {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"},
         {"--codec", "libx264", "--encoder-option", "qp=0"},
         "clip.mp4",
         "out.mp4"},
        {"x264 qp 0 4:2:2",
         {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv422p"},
         {"--codec", "libx264", "--encoder-option", "qp=0"},
         "clip.mp4",
         "out.mp4"},
        {"ffv1 4:4:4 10-bit",
         {"-c:v", "ffv1", "-pix_fmt", "yuv444p10le"},
         {"--codec", "ffv1"},
         "clip.mkv",
         "out.mkv"},
        {"x264 qp 0 4:2:0 turned",
         {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"},
         {"--codec", "ffv1"},
         "clip.mp4",
         "out.mkv",
         90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string clip = c.clip;
        makeClip(dir / clip, "96x64", 25, 4, c.clipCodec);
        if (c.turned) {
            std::filesystem::rename(dir / clip, dir / ("stored-" + clip));
            remuxTurned(dir / ("stored-" + clip), dir / clip, c.turned);
        }
        std::vector<std::string> args = {"render", "--demo", "--quiet", "--in", clip, "--out",
                                         c.out};
        args.insert(args.end(), c.encoder.begin(), c.encoder.end());
        HudRun run = runHud(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        // What the module made of each frame, and what it was given.
        run = runHud(dir, {"render", "--demo", "--quiet", "--in", clip, "--out", "hud/f_%d.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Frame> given = decodeFrames(dir / clip);
        const std::vector<standin::AvFrame> source = decodePictures(dir / clip);
        const std::vector<standin::AvFrame> out = decodePictures(dir / c.out);
        ASSERT_EQ(given.size(), 4u);
        ASSERT_EQ(source.size(), 4u);
        ASSERT_EQ(out.size(), 4u);

        Tally total;
        for (size_t i = 0; i < out.size(); ++i) {
            const Frame rendered =
                standin::readImage((dir / ("hud/f_" + std::to_string(i) + ".png")).string());
            const auto format = static_cast<AVPixelFormat>(out[i]->format);
            ASSERT_EQ(format, source[i]->format) << "the input's format kept";
            const standin::AvFrame converted =
                standin::frameToPicture(rendered, format, out[i]->colorspace, out[i]->color_range);
            const BlockMask mask = changedBlocks(given[i], rendered, format);
            const Tally t = tally(*out[i], c.turned ? nullptr : source[i].get(), *converted, mask);
            total.keptWrong += t.keptWrong;
            total.convertedWrong += t.convertedWrong;
            total.changedSamples += t.changedSamples;
        }
        EXPECT_EQ(total.keptWrong, 0) << "samples outside the HUD not the decoder's";
        EXPECT_EQ(total.convertedWrong, 0) << "samples inside the HUD not the rendered frame's";
        if (!c.turned) {
            EXPECT_GT(total.changedSamples, 0) << "the HUD changed no sample";
        }
    }
}

TEST(SourceSamples, EveryJobCountWritesTheSameBytes)
{
    // Blocks kept and blocks converted, on lanes that take frames in turn.
    TempDir dir;
    makeClip(dir / "clip.mp4", "96x64", 25, 12, {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    std::string first;
    for (const char *jobs : {"1", "3", "8"}) {
        SCOPED_TRACE(jobs);
        const HudRun run = runHud(dir, {"render", "--demo", "--quiet", "--in", "clip.mp4",
                                        "--jobs", jobs, "--encoder-option", "qp=0", "--out",
                                        "out.mp4"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string bytes = TempDir::read(dir / "out.mp4");
        if (first.empty())
            first = bytes;
        EXPECT_TRUE(bytes == first) << "--jobs " << jobs << " wrote other bytes";
    }
}

TEST(SourceSamples, FramesTheModuleLeavesAsTheyWereAreTheInputsPictures)
{
    // A design without items draws nothing: every picture goes to the
    // encoder as the decoder gave it, which a conversion to RGBA and back
    // would not give.
    struct Case {
        std::string name;
        std::vector<std::string> clipCodec, encoder;
        std::string clip, out;
    } cases[] = {
        {"ffv1 4:2:0", {"-c:v", "ffv1", "-pix_fmt", "yuv420p"}, {"--codec", "ffv1"}, "clip.mkv",
         "out.mkv"},
        {"x264 qp 0 4:2:2",
         {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv422p"},
         {"--codec", "libx264", "--encoder-option", "qp=0"},
         "clip.mp4",
         "out.mp4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        makeClip(dir / c.clip, "96x64", 25, 4, c.clipCodec);
        HudRun run = runHud(dir, {"new", "empty.hud"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> args = {"render", "--quiet", "--design", "empty.hud", "--in",
                                         c.clip, "--out", c.out};
        args.insert(args.end(), c.encoder.begin(), c.encoder.end());
        run = runHud(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<standin::AvFrame> source = decodePictures(dir / c.clip);
        const std::vector<standin::AvFrame> out = decodePictures(dir / c.out);
        ASSERT_EQ(source.size(), 4u);
        ASSERT_EQ(out.size(), 4u);
        long different = 0;
        for (size_t i = 0; i < out.size(); ++i)
            for (int k = 0; k < 3; ++k)
                for (int y = 0; y < out[i]->height; ++y)
                    for (int x = 0; x < out[i]->width; ++x)
                        different += sample(*out[i], k, x, y) != sample(*source[i], k, x, y);
        EXPECT_EQ(different, 0) << "samples not the decoder's";
    }
}
