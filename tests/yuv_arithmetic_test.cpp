// The Y'CbCr arithmetic against swscale's accurate conversion, its own
// round trip on odd sizes (so that the edge blocks are cut), and the
// blocks it converts back against the whole frame's conversion.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/lw_plugin.h"
#include "standin/video/yuv_arithmetic.h"

using standin::AvFrame;
using standin::Frame;

namespace {

// Odd, so that the last block of every row and column is cut.
constexpr int32_t kWidth = 37, kHeight = 23;

struct Format {
    AVPixelFormat format;
    AVColorSpace space;
    AVColorRange range;
};

std::string nameOf(const Format &f)
{
    return std::string(av_get_pix_fmt_name(f.format)) + " " + av_color_space_name(f.space) + " " +
           av_color_range_name(f.range);
}

const Format kFormats[] = {
    {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED},
    {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
    {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_JPEG},
    {AV_PIX_FMT_YUVJ420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_JPEG},
    {AV_PIX_FMT_YUV422P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
    {AV_PIX_FMT_YUV444P, AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG},
};

AvFrame newPicture(const Format &f, int32_t width = kWidth, int32_t height = kHeight)
{
    AvFrame p = standin::newFrame();
    p->format = f.format;
    p->width = width;
    p->height = height;
    p->colorspace = f.space;
    p->color_range = f.range;
    if (av_frame_get_buffer(p.get(), 0) < 0)
        std::abort();
    return p;
}

// Colours that change slowly, so that how chroma is filtered and where
// its samples sit hardly count.
Frame smoothFrame(int32_t width = kWidth, int32_t height = kHeight)
{
    Frame frame(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            frame.setPixel(x, y,
                           {static_cast<uint8_t>(60 + 2 * x), static_cast<uint8_t>(180 - 2 * y),
                            static_cast<uint8_t>(90 + x + y), 255});
    return frame;
}

SwsContext *scaler(AVPixelFormat from, AVPixelFormat to, const Format &f, bool toYuv,
                   int32_t width, int32_t height)
{
    SwsContext *c = sws_getContext(width, height, from, width, height, to,
                                   SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                   nullptr, nullptr);
    int *inv, *table, srcRange, dstRange, brightness, contrast, saturation;
    sws_getColorspaceDetails(c, &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                             &saturation);
    const int *k = sws_getCoefficients(f.space == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : f.space);
    const bool full = f.range == AVCOL_RANGE_JPEG;
    if (toYuv)
        sws_setColorspaceDetails(c, inv, srcRange, k, full, brightness, contrast, saturation);
    else
        sws_setColorspaceDetails(c, k, full, table, dstRange, brightness, contrast, saturation);
    return c;
}

int largestDifference(const Frame &a, const Frame &b)
{
    int worst = 0;
    for (int32_t code = FRAME_RED; code <= FRAME_BLUE; ++code)
        for (size_t i = 0; i < static_cast<size_t>(a.width() * a.height()); ++i)
            worst = std::max(worst, std::abs(a.plane(code)[i] - b.plane(code)[i]));
    return worst;
}

const AVPixFmtDescriptor &describe(const AVFrame &p)
{
    return *av_pix_fmt_desc_get(static_cast<AVPixelFormat>(p.format));
}

int planeWidth(const AVFrame &p, int plane)
{
    return plane ? AV_CEIL_RSHIFT(p.width, describe(p).log2_chroma_w) : p.width;
}

int planeHeight(const AVFrame &p, int plane)
{
    return plane ? AV_CEIL_RSHIFT(p.height, describe(p).log2_chroma_h) : p.height;
}

int largestDifference(const AVFrame &a, const AVFrame &b)
{
    int worst = 0;
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < planeHeight(a, plane); ++y)
            for (int x = 0; x < planeWidth(a, plane); ++x)
                worst = std::max(worst, std::abs(a.data[plane][y * a.linesize[plane] + x] -
                                                 b.data[plane][y * b.linesize[plane] + x]));
    return worst;
}

} // namespace

// swscale's filters ring at a cut edge, so the comparison is on even sizes.
// It takes chroma as centred between columns where these pictures say
// nothing (H.264's default is co-sited left), which on these slopes is a
// step.
TEST(YuvArithmetic, ConvertsAsSwscaleDoesBothWays)
{
    const int32_t width = kWidth + 1, height = kHeight + 1;
    for (const Format &f : kFormats) {
        SCOPED_TRACE(nameOf(f));
        const auto a = standin::yuvArithmetic(f.format, f.space, f.range);
        ASSERT_TRUE(a);
        const Frame frame = smoothFrame(width, height);

        // Out: the frame as Y'CbCr, by both.
        AvFrame ours = newPicture(f, width, height), theirs = newPicture(f, width, height);
        standin::frameToYuv(frame, *a, *ours);
        const uint8_t *planes[4] = {frame.plane(FRAME_GREEN), frame.plane(FRAME_BLUE),
                                    frame.plane(FRAME_RED), frame.plane(FRAME_ALPHA)};
        const int strides[4] = {width, width, width, width};
        SwsContext *out = scaler(AV_PIX_FMT_GBRAP, f.format, f, true, width, height);
        sws_scale(out, planes, strides, 0, height, theirs->data, theirs->linesize);
        sws_freeContext(out);
        EXPECT_LE(largestDifference(*ours, *theirs), 2);

        // In: that picture back to RGB, by both.
        Frame back(width, height), reference(width, height);
        standin::yuvToFrame(*theirs, *a, back);
        uint8_t *to[4] = {reference.plane(FRAME_GREEN), reference.plane(FRAME_BLUE),
                          reference.plane(FRAME_RED), nullptr};
        SwsContext *in = scaler(f.format, AV_PIX_FMT_GBRP, f, false, width, height);
        sws_scale(in, theirs->data, theirs->linesize, 0, height, to, strides);
        sws_freeContext(in);
        EXPECT_LE(largestDifference(back, reference), 2);
    }
}

// Each way rounds; limited range's chroma gain (up to 2.1 for blue) makes
// half a step of Cb or Cr a step of RGB.
TEST(YuvArithmetic, RoundTripsWithinTheRounding)
{
    for (const Format &f : kFormats) {
        SCOPED_TRACE(nameOf(f));
        const auto a = standin::yuvArithmetic(f.format, f.space, f.range);
        ASSERT_TRUE(a);
        const Frame frame = smoothFrame();
        AvFrame picture = newPicture(f);
        standin::frameToYuv(frame, *a, *picture);
        Frame back(kWidth, kHeight);
        standin::yuvToFrame(*picture, *a, back);
        EXPECT_LE(largestDifference(back, frame), 3);
    }
}

TEST(YuvArithmetic, BlocksConvertedAreTheWholeFramesAndNothingElse)
{
    for (const Format &f : kFormats) {
        SCOPED_TRACE(nameOf(f));
        const auto a = standin::yuvArithmetic(f.format, f.space, f.range);
        ASSERT_TRUE(a);
        const Frame frame = smoothFrame();
        AvFrame whole = newPicture(f), some = newPicture(f), untouched = newPicture(f);
        standin::frameToYuv(frame, *a, *whole);
        for (AVFrame *p : {some.get(), untouched.get()})
            for (int plane = 0; plane < 3; ++plane)
                for (int y = 0; y < planeHeight(*p, plane); ++y)
                    std::memset(p->data[plane] + y * p->linesize[plane], 7,
                                static_cast<size_t>(planeWidth(*p, plane)));
        // Runs of blocks on every other block row: one at the left edge,
        // one inside and one up to the cut right edge.
        const int32_t wide = planeWidth(*some, 1), high = planeHeight(*some, 1);
        auto inRun = [&](int32_t bx, int32_t by) {
            return by % 2 == 0 && (bx < 2 || (bx >= 5 && bx < 8) || bx >= wide - 3);
        };
        for (int32_t by = 0; by < high; by += 2)
            for (auto [first, end] : {std::pair{0, 2}, {5, 8}, {wide - 3, wide}})
                standin::frameBlocksToYuv(frame, *a, *some, by, first, end);

        long wrong = 0, touched = 0;
        for (int plane = 0; plane < 3; ++plane) {
            const int sx = plane ? a->shiftX : 0, sy = plane ? a->shiftY : 0;
            for (int y = 0; y < planeHeight(*some, plane); ++y)
                for (int x = 0; x < planeWidth(*some, plane); ++x) {
                    // The block of this sample.
                    const int32_t bx = (x << sx) >> a->shiftX, by = (y << sy) >> a->shiftY;
                    const uint8_t got = some->data[plane][y * some->linesize[plane] + x];
                    const AVFrame &want = inRun(bx, by) ? *whole : *untouched;
                    wrong += got != want.data[plane][y * want.linesize[plane] + x];
                    touched += inRun(bx, by);
                }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(touched, 0);
    }
}

TEST(YuvArithmetic, OtherFormatsAreLeftToSwscale)
{
    EXPECT_FALSE(standin::yuvArithmetic(AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG));
    EXPECT_FALSE(standin::yuvArithmetic(AV_PIX_FMT_NV12, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG));
    EXPECT_FALSE(standin::yuvArithmetic(AV_PIX_FMT_YUVA420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG));
    EXPECT_FALSE(standin::yuvArithmetic(AV_PIX_FMT_GBRP, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG));
}
