/*
 * Converts between libav pictures and the host's planar RGBA frames, taking the most direct route
 * that fits. Incoming 8-bit RGB is copied, formats that yuvArithmetic accepts go through its
 * arithmetic, and the rest goes through swscale, which also does the scaling. Incoming pictures
 * are given opaque alpha where they have none and are turned last. The scalers are thread-local,
 * so calls on different threads share no conversion state and take no lock.
 */
#include "standin/video/picture_convert.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <utility>

#include "host/lw_plugin.h"
#include "standin/core/host_error.h"
#include "standin/video/yuv_arithmetic.h"

namespace standin {

namespace {

std::string formatName(AVPixelFormat format)
{
    const char *name = av_get_pix_fmt_name(format);
    return name ? name : "?";
}

// One scaler per thread and direction, reused while the sizes and formats
// stay (sws_getCachedContext makes a new one when they change).
struct ThreadScaler {
    ScaleContext context;
    SwsContext *get(int sw, int sh, AVPixelFormat sf, int dw, int dh, AVPixelFormat df)
    {
        // Ownership is released first because sws_getCachedContext may free the old context
        // itself; keeping it in the pointer would free it twice. After a failure the pointer is
        // null and the next call starts afresh.
        SwsContext *c = sws_getCachedContext(context.release(), sw, sh, sf, dw, dh, df,
                                             SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                             nullptr);
        context.reset(c);
        if (!c)
            throw HostError("cannot convert a video picture from " +
                            formatName(sf) + " to " + formatName(df));
        return c;
    }
};

bool hasAlpha(AVPixelFormat format)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(format);
    return d && (d->flags & AV_PIX_FMT_FLAG_ALPHA);
}

bool isRgb(AVPixelFormat format)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(format);
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

// The matrix and range a picture's samples are in, for the scaler.
void setColour(SwsContext *c, AVColorSpace space, AVColorRange range, bool toYuv)
{
    if (space == AVCOL_SPC_UNSPECIFIED && range == AVCOL_RANGE_UNSPECIFIED)
        return;
    int *inv, *table, srcRange, dstRange, brightness, contrast, saturation;
    if (sws_getColorspaceDetails(c, &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) < 0)
        return; // an RGB to RGB conversion has no matrix
    // Reached when at least one of matrix and range is known. A missing matrix becomes swscale's
    // default, and a range other than AVCOL_RANGE_JPEG, an unspecified one included, counts as
    // limited.
    const int *coefficients =
        sws_getCoefficients(space == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : space);
    const int full = range == AVCOL_RANGE_JPEG ? 1 : 0;
    // Only the Y'CbCr side is set: the destination when converting to it, the source otherwise.
    // The other side gets back the values just read.
    if (toYuv)
        sws_setColorspaceDetails(c, inv, srcRange, coefficients, full, brightness, contrast,
                                 saturation);
    else
        sws_setColorspaceDetails(c, coefficients, full, table, dstRange, brightness, contrast,
                                 saturation);
}

// Planes of a frame turned clockwise by quarter turns.
Frame turned(const Frame &in, int rotation)
{
    // In a frame 3 wide and 2 high turned by 90, the output is 2 wide: the top left pixel (0, 0)
    // goes to x = 2 - 1 - 0 = 1, y = 0, the top right corner, and (2, 1) goes to x = 0, y = 2. A
    // rotation other than 90, 180 or 270 copies the pixels in place.
    const int32_t w = in.width(), h = in.height();
    const bool sideways = rotation == 90 || rotation == 270;
    Frame out = Frame::unwritten(sideways ? h : w, sideways ? w : h); // every pixel lands once
    const int32_t ow = out.width();
    for (int32_t code = FRAME_RED; code <= FRAME_ALPHA; ++code) {
        const uint8_t *src = in.plane(code);
        uint8_t *dst = out.plane(code);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t *row = src + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int32_t x = 0; x < w; ++x) {
                int32_t ox = x, oy = y;
                if (rotation == 90) {
                    ox = h - 1 - y;
                    oy = x;
                } else if (rotation == 180) {
                    ox = w - 1 - x;
                    oy = h - 1 - y;
                } else if (rotation == 270) {
                    ox = y;
                    oy = w - 1 - x;
                }
                dst[static_cast<size_t>(oy) * static_cast<size_t>(ow) + static_cast<size_t>(ox)] =
                    row[x];
            }
        }
    }
    return out;
}

// The frame as it is shown. Not a conditional expression: one of an lvalue
// and a new frame would copy the 8 MB of an upright 1080p frame.
Frame upright(Frame frame, int rotation)
{
    if (rotation == 0)
        return frame;
    return turned(frame, rotation);
}

// 8-bit RGB in any layout, packed or planar, copied sample for sample:
// swscale rounds alpha on its way from packed to planar.
bool isPlainRgb8(const AVPixFmtDescriptor &d)
{
    // Palette formats hold indices instead of samples, and bitstream formats count offsets in
    // bits, so neither can be copied byte by byte.
    if (!(d.flags & AV_PIX_FMT_FLAG_RGB) || (d.flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                                                       AV_PIX_FMT_FLAG_BE)) ||
        d.nb_components < 3)
        return false;
    // Depth 8 with no shift means that a sample is one whole byte; RGB565, with its 5 and 6 bit
    // fields, is turned down here.
    for (int c = 0; c < d.nb_components; ++c)
        if (d.comp[c].depth != 8 || d.comp[c].shift != 0)
            return false;
    return true;
}

void copyRgb8(const AVFrame &picture, const AVPixFmtDescriptor &d, Frame &frame)
{
    const int32_t codes[4] = {FRAME_RED, FRAME_GREEN, FRAME_BLUE, FRAME_ALPHA};
    const size_t w = static_cast<size_t>(frame.width());
    for (int c = 0; c < d.nb_components && c < 4; ++c) {
        // The descriptor lists components as red, green, blue, alpha whatever their order in
        // memory. In BGRA, red has offset 2 and step 4, so pixel x is read from byte 4 * x + 2; in
        // a planar format the step is 1 and the plane differs.
        const AVComponentDescriptor &comp = d.comp[c];
        uint8_t *dst = frame.plane(codes[c]);
        for (int32_t y = 0; y < frame.height(); ++y) {
            // Signed arithmetic, because libav allows a negative linesize for pictures stored
            // bottom up.
            const uint8_t *src = picture.data[comp.plane] +
                                 static_cast<ptrdiff_t>(y) * picture.linesize[comp.plane] +
                                 comp.offset;
            uint8_t *row = dst + static_cast<size_t>(y) * w;
            for (size_t x = 0; x < w; ++x)
                row[x] = src[x * static_cast<size_t>(comp.step)];
        }
    }
}

// Alpha 255 throughout, for a picture that has none.
void makeOpaque(Frame &frame)
{
    std::memset(frame.plane(FRAME_ALPHA), 255,
                static_cast<size_t>(frame.width()) * static_cast<size_t>(frame.height()));
}

} // namespace

Frame pictureToFrame(const AVFrame &picture, int32_t width, int32_t height, int rotation)
{
    thread_local ThreadScaler scaler;
    const auto source = static_cast<AVPixelFormat>(picture.format);
    const bool alpha = hasAlpha(source);
    const AVPixFmtDescriptor *described = av_pix_fmt_desc_get(source);
    // The copy cannot scale, so a picture of another size goes on to swscale even when its layout
    // would do.
    if (described && isPlainRgb8(*described) && picture.width == width &&
        picture.height == height) {
        Frame frame = Frame::unwritten(width, height);
        copyRgb8(picture, *described, frame);
        if (!alpha)
            makeOpaque(frame);
        return upright(std::move(frame), rotation);
    }
    // Without a scaler too, so again only at the picture's own size. Where yuvArithmetic gives
    // nothing for this format and colour, control falls through to swscale.
    if (picture.width == width && picture.height == height)
        if (const std::optional<YuvArithmetic> a =
                yuvArithmetic(source, picture.colorspace, picture.color_range,
                              picture.chroma_location)) {
            Frame frame = Frame::unwritten(width, height);
            yuvToFrame(picture, *a, frame);
            makeOpaque(frame);
            return upright(std::move(frame), rotation);
        }
    // GBRP has three planes, so swscale leaves the frame's alpha unwritten and makeOpaque must
    // fill it below.
    const AVPixelFormat target = alpha ? AV_PIX_FMT_GBRAP : AV_PIX_FMT_GBRP;
    SwsContext *c = scaler.get(picture.width, picture.height, source, width, height, target);
    if (!isRgb(source))
        setColour(c, picture.colorspace, picture.color_range, false);
    Frame frame = Frame::unwritten(width, height);
    // Frame's planes are red, green, blue, alpha; GBR(A) is green, blue, red.
    uint8_t *planes[4] = {frame.plane(FRAME_GREEN), frame.plane(FRAME_BLUE),
                          frame.plane(FRAME_RED), frame.plane(FRAME_ALPHA)};
    // A frame's rows lie without padding, so the stride is the width itself.
    const int strides[4] = {width, width, width, width};
    // A frame the scaler could not fill would carry whatever its planes held.
    if (sws_scale(c, picture.data, picture.linesize, 0, picture.height, planes, strides) != height)
        throw HostError("cannot convert a video picture from " + formatName(source));
    if (!alpha)
        makeOpaque(frame);
    return upright(std::move(frame), rotation);
}

AvFrame frameToPicture(const Frame &frame, AVPixelFormat format, AVColorSpace space,
                       AVColorRange range)
{
    // Separate from the scaler in pictureToFrame: a thread that converts both ways would otherwise
    // rebuild the context at each change of direction.
    thread_local ThreadScaler scaler;
    AvFrame picture = newFrame();
    picture->format = format;
    picture->width = frame.width();
    picture->height = frame.height();
    picture->colorspace = space;
    picture->color_range = range;
    // Format and size must be set before this call, which works out the planes and their buffers
    // from them; 0 leaves the alignment to libav.
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        throw HostError("out of memory for a video picture");
    if (const std::optional<YuvArithmetic> a = yuvArithmetic(format, space, range)) {
        frameToYuv(frame, *a, *picture);
        return picture;
    }
    SwsContext *c = scaler.get(frame.width(), frame.height(), AV_PIX_FMT_GBRAP, frame.width(),
                               frame.height(), format);
    if (!isRgb(format))
        setColour(c, space, range, true);
    // In GBRAP order, matching the source format given to the scaler.
    const uint8_t *planes[4] = {frame.plane(FRAME_GREEN), frame.plane(FRAME_BLUE),
                                frame.plane(FRAME_RED), frame.plane(FRAME_ALPHA)};
    const int strides[4] = {frame.width(), frame.width(), frame.width(), frame.width()};
    // A picture the scaler could not fill would carry whatever its buffer held.
    if (sws_scale(c, planes, strides, 0, frame.height(), picture->data, picture->linesize) !=
        frame.height())
        throw HostError("cannot convert a video picture to " + formatName(format));
    return picture;
}

} // namespace standin
