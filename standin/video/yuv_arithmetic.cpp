#include "standin/video/yuv_arithmetic.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/lw_plugin.h"
#include "standin/video/row_bands.h"

namespace standin {

namespace {

// The row loops built twice, for AVX2 and for any x86-64, the one run
// chosen when the library loads.
#if defined(__x86_64__) && !defined(__clang__)
#define SIMD_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SIMD_CLONES
#endif

int32_t fixed(double value, int bits)
{
    return static_cast<int32_t>(std::lround(value * static_cast<double>(1 << bits)));
}

uint8_t clampByte(int32_t v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

const uint8_t *row(const AVFrame &picture, int plane, int32_t y)
{
    return picture.data[plane] + static_cast<ptrdiff_t>(y) * picture.linesize[plane];
}

uint8_t *row(AVFrame &picture, int plane, int32_t y)
{
    return picture.data[plane] + static_cast<ptrdiff_t>(y) * picture.linesize[plane];
}

// 4:2:0's chroma rows sit between two luma rows: the nearer weighs 3, the
// farther 1 (times 4 in all).
SIMD_CLONES void verticalRow(const uint8_t *__restrict near, const uint8_t *__restrict far,
                             int32_t *__restrict out, int32_t n)
{
    for (int32_t j = 0; j < n; ++j)
        out[j] = 3 * near[j] + far[j];
}

SIMD_CLONES void plainRow(const uint8_t *__restrict in, int32_t *__restrict out, int32_t n,
                          int32_t times)
{
    for (int32_t j = 0; j < n; ++j)
        out[j] = times * in[j];
}

// One pixel pair from chroma sample j (times 4), its neighbours clamped.
void pairAt(const int32_t *v, int32_t j, int32_t cw, int32_t width, bool centred, int32_t *out)
{
    const int32_t before = v[std::max(j - 1, 0)], after = v[std::min(j + 1, cw - 1)];
    out[2 * j] = centred ? 3 * v[j] + before : 4 * v[j];
    if (2 * j + 1 < width)
        out[2 * j + 1] = centred ? 3 * v[j] + after : 2 * (v[j] + after);
}

// A row of chroma samples (times 4) at every pixel (times 4 more): each
// sample co-sited with an even column, or centred between two.
SIMD_CLONES void horizontalRow(const int32_t *__restrict v, int32_t *__restrict out, int32_t cw,
                               int32_t width, bool centred)
{
    // The samples with both neighbours, then the two at the edges.
    if (centred) {
        for (int32_t j = 1; j < cw - 1; ++j) {
            out[2 * j] = 3 * v[j] + v[j - 1];
            out[2 * j + 1] = 3 * v[j] + v[j + 1];
        }
    } else {
        for (int32_t j = 1; j < cw - 1; ++j) {
            out[2 * j] = 4 * v[j];
            out[2 * j + 1] = 2 * (v[j] + v[j + 1]);
        }
    }
    pairAt(v, 0, cw, width, centred, out);
    pairAt(v, cw - 1, cw, width, centred, out);
}

// One chroma plane's samples for luma row y, at every pixel, times 16.
void chromaAt(const AVFrame &picture, int plane, const YuvArithmetic &a, int32_t y,
              int32_t *vertical, int32_t *out)
{
    const int32_t width = picture.width;
    const int32_t cw = AV_CEIL_RSHIFT(width, a.shiftX);
    const int32_t ch = AV_CEIL_RSHIFT(picture.height, a.shiftY);
    const int32_t cy = y >> a.shiftY;
    if (!a.shiftX) { // 4:4:4
        plainRow(row(picture, plane, cy), out, width, 16);
        return;
    }
    if (a.shiftY) {
        const int32_t ny = (y & 1) ? std::min(cy + 1, ch - 1) : std::max(cy - 1, 0);
        verticalRow(row(picture, plane, cy), row(picture, plane, ny), vertical, cw);
    } else {
        plainRow(row(picture, plane, cy), vertical, cw, 4);
    }
    horizontalRow(vertical, out, cw, width, a.centred);
}

// One row of pixels from luma and chroma. Restrict, and the coefficients
// in locals: a byte store may alias anything, which would keep the loop
// from being vectorised.
SIMD_CLONES void matrixRow(const uint8_t *__restrict luma, const int32_t *__restrict u,
                           const int32_t *__restrict v, const YuvArithmetic &a, int32_t width,
                           uint8_t *__restrict r, uint8_t *__restrict g, uint8_t *__restrict b)
{
    const int32_t gain = a.lumaGain, offset = a.lumaFloor, crToR = a.crToR, cbToG = a.cbToG,
                  crToG = a.crToG, cbToB = a.cbToB;
    for (int32_t x = 0; x < width; ++x) {
        const int32_t l = gain * (luma[x] - offset) + 32768;
        const int32_t du = u[x] - 16 * 128, dv = v[x] - 16 * 128;
        r[x] = clampByte((l + crToR * dv) >> 16);
        g[x] = clampByte((l - cbToG * du - crToG * dv) >> 16);
        b[x] = clampByte((l + cbToB * du) >> 16);
    }
}

// One row's luma, and its pixels added to the column sums.
SIMD_CLONES void lumaRow(const uint8_t *__restrict r, const uint8_t *__restrict g,
                         const uint8_t *__restrict b, const YuvArithmetic &a, int32_t n,
                         uint8_t *__restrict luma, int32_t *__restrict sumR,
                         int32_t *__restrict sumG, int32_t *__restrict sumB)
{
    const int32_t kr = a.toY[0], kg = a.toY[1], kb = a.toY[2], floor = a.lumaFloor;
    for (int32_t x = 0; x < n; ++x) {
        const int32_t l = kr * r[x] + kg * g[x] + kb * b[x] + 32768;
        luma[x] = clampByte(floor + (l >> 16));
        sumR[x] += r[x];
        sumG[x] += g[x];
        sumB[x] += b[x];
    }
}

// A row of blocks' chroma from their columns' sums: the mean of 1, 2 or
// 4 pixels, rounded, is a shift, the sums being nonnegative once the
// offset of 128 is in.
template <int Columns>
SIMD_CLONES void chromaRow(const int32_t *__restrict sr, const int32_t *__restrict sg,
                           const int32_t *__restrict sb, int32_t blocks, int shift,
                           const YuvArithmetic &a, uint8_t *__restrict cb,
                           uint8_t *__restrict cr)
{
    const int32_t ur = a.toCb[0], ug = a.toCb[1], ub = a.toCb[2];
    const int32_t vr = a.toCr[0], vg = a.toCr[1], vb = a.toCr[2];
    const int32_t offset = (128 << shift) + (1 << (shift - 1));
    for (int32_t j = 0; j < blocks; ++j) {
        int32_t r = sr[Columns * j], g = sg[Columns * j], b = sb[Columns * j];
        if constexpr (Columns == 2) {
            r += sr[2 * j + 1];
            g += sg[2 * j + 1];
            b += sb[2 * j + 1];
        }
        cb[j] = clampByte((ur * r + ug * g + ub * b + offset) >> shift);
        cr[j] = clampByte((vr * r + vg * g + vb * b + offset) >> shift);
    }
}

} // namespace

std::optional<YuvArithmetic> yuvArithmetic(AVPixelFormat format, AVColorSpace space,
                                           AVColorRange range, AVChromaLocation location)
{
    YuvArithmetic a;
    bool jpeg = false;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        jpeg = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV420P:
        a.shiftX = a.shiftY = 1;
        break;
    case AV_PIX_FMT_YUVJ422P:
        jpeg = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV422P:
        a.shiftX = 1;
        break;
    case AV_PIX_FMT_YUVJ444P:
        jpeg = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV444P:
        break;
    default:
        return std::nullopt;
    }
    // swscale's table: red from Cr and blue from Cb, in 1/65536, scaled for
    // limited range; the weights of red and blue in luma follow from them.
    const int *table = sws_getCoefficients(space == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : space);
    if (!table || table[0] <= 0 || table[1] <= 0)
        return std::nullopt;
    const double limitedChroma = 255.0 / 224.0;
    const double kr = 1.0 - table[0] / (2.0 * 65536.0 * limitedChroma);
    const double kb = 1.0 - table[1] / (2.0 * 65536.0 * limitedChroma);
    const double kg = 1.0 - kr - kb;
    if (kr <= 0 || kb <= 0 || kg <= 0)
        return std::nullopt;
    const bool full = range == AVCOL_RANGE_JPEG || (range == AVCOL_RANGE_UNSPECIFIED && jpeg);
    const double lumaScale = full ? 1.0 : 255.0 / 219.0;
    const double chromaScale = full ? 1.0 : limitedChroma;
    a.centred = location == AVCHROMA_LOC_CENTER;

    a.lumaGain = fixed(lumaScale, 16);
    a.lumaFloor = full ? 0 : 16;
    a.crToR = fixed(2 * (1 - kr) * chromaScale, 12);
    a.cbToB = fixed(2 * (1 - kb) * chromaScale, 12);
    a.cbToG = fixed(2 * kb * (1 - kb) / kg * chromaScale, 12);
    a.crToG = fixed(2 * kr * (1 - kr) / kg * chromaScale, 12);

    const double k[3] = {kr, kg, kb};
    for (int c = 0; c < 3; ++c) {
        a.toY[c] = fixed(k[c] / lumaScale, 16);
        const double b = (c == 2 ? 1 - k[c] : -k[c]) / (2 * (1 - kb));
        const double r = (c == 0 ? 1 - k[c] : -k[c]) / (2 * (1 - kr));
        a.toCb[c] = fixed(b / chromaScale, 16);
        a.toCr[c] = fixed(r / chromaScale, 16);
    }
    return a;
}

void yuvToFrame(const AVFrame &picture, const YuvArithmetic &a, Frame &frame)
{
    const int32_t width = frame.width();
    inRowBands(frame.height(), [&](int32_t first, int32_t end) {
        thread_local std::vector<int32_t> vertical, cb, cr;
        vertical.resize(static_cast<size_t>(width));
        cb.resize(static_cast<size_t>(width));
        cr.resize(static_cast<size_t>(width));
        for (int32_t y = first; y < end; ++y) {
            chromaAt(picture, 1, a, y, vertical.data(), cb.data());
            chromaAt(picture, 2, a, y, vertical.data(), cr.data());
            const uint8_t *luma = row(picture, 0, y);
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
            matrixRow(luma, cb.data(), cr.data(), a, width, frame.plane(FRAME_RED) + at,
                      frame.plane(FRAME_GREEN) + at, frame.plane(FRAME_BLUE) + at);
        }
    });
}

void frameBlocksToYuv(const Frame &frame, const YuvArithmetic &a, AVFrame &picture,
                      int32_t blockRow, int32_t first, int32_t end)
{
    const int32_t x0 = first << a.shiftX;
    const int32_t x1 = std::min(frame.width(), end << a.shiftX);
    const int32_t y0 = blockRow << a.shiftY;
    const int32_t y1 = std::min(frame.height(), y0 + (1 << a.shiftY));
    if (x0 >= x1 || y0 >= y1)
        return;
    const auto width = static_cast<size_t>(frame.width());
    const uint8_t *planes[3] = {frame.plane(FRAME_RED), frame.plane(FRAME_GREEN),
                                frame.plane(FRAME_BLUE)};
    // Each column's sums over the block's rows, for the chroma.
    thread_local std::vector<int32_t> sums[3];
    for (auto &s : sums)
        s.assign(static_cast<size_t>(x1 - x0), 0);
    for (int32_t y = y0; y < y1; ++y) {
        const size_t at = static_cast<size_t>(y) * width + static_cast<size_t>(x0);
        lumaRow(planes[0] + at, planes[1] + at, planes[2] + at, a, x1 - x0,
                row(picture, 0, y) + x0, sums[0].data(), sums[1].data(), sums[2].data());
    }
    // Whole blocks, then a last one cut by the frame's right edge.
    const int rowsShift = y1 - y0 == 2 ? 1 : 0;
    const int32_t columns = 1 << a.shiftX;
    const int32_t whole = (x1 - x0) >> a.shiftX;
    uint8_t *cb = row(picture, 1, blockRow) + first, *cr = row(picture, 2, blockRow) + first;
    const int32_t *sr = sums[0].data(), *sg = sums[1].data(), *sb = sums[2].data();
    if (columns == 2)
        chromaRow<2>(sr, sg, sb, whole, 17 + rowsShift, a, cb, cr);
    else
        chromaRow<1>(sr, sg, sb, whole, 16 + rowsShift, a, cb, cr);
    if (whole * columns < x1 - x0) {
        const int32_t at = whole * columns;
        chromaRow<1>(sr + at, sg + at, sb + at, 1, 16 + rowsShift, a, cb + whole, cr + whole);
    }
}

void frameToYuv(const Frame &frame, const YuvArithmetic &a, AVFrame &picture)
{
    const int32_t wide = AV_CEIL_RSHIFT(frame.width(), a.shiftX);
    const int32_t high = AV_CEIL_RSHIFT(frame.height(), a.shiftY);
    inRowBands(high, [&](int32_t first, int32_t end) {
        for (int32_t by = first; by < end; ++by)
            frameBlocksToYuv(frame, a, picture, by, 0, wide);
    });
}

} // namespace standin
