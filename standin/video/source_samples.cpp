/*
 * Carries a decoded picture's own samples into the output wherever rendering changed nothing, so
 * that those areas avoid a round trip through RGB. keepSamples stores the picture with a copy of
 * the frame made from it; mergeWithSource later compares the rendered frame with that copy. The
 * unit is a block, the pixels that share one chroma sample, since such a sample cannot be half
 * replaced. The result is a reference to the source picture, a mix by block, or the plain
 * conversion where blocks cannot be matched. Work is split by block rows, so threads write to
 * separate flags and samples.
 */
#include "standin/video/source_samples.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include "host/lw_plugin.h"
#include "standin/core/host_error.h"
#include "standin/video/row_bands.h"
#include "standin/video/yuv_arithmetic.h"

namespace standin {

namespace {

constexpr int32_t kPlaneCodes[4] = {FRAME_RED, FRAME_GREEN, FRAME_BLUE, FRAME_ALPHA};

// One plane of a picture format: the shift from image to plane
// coordinates, and the bytes of one of its samples (all of its components
// at one place).
struct PlaneLayout {
    // A bytes value of 0 means that no component has been found in the plane yet.
    int shiftX = 0, shiftY = 0, bytes = 0;
};

// For 4:2:0 both block shifts are 1, giving blocks of 2 x 2 pixels; for 4:4:4 they are 0 and a
// block is one pixel.
struct Layout {
    int blockShiftX = 0, blockShiftY = 0; // the block is 1 << shift pixels
    int planes = 0;
    std::array<PlaneLayout, 4> plane;
};

// The count matters for grey with alpha: it has two components, and its component 1 is alpha, at
// full size.
bool isChroma(const AVPixFmtDescriptor &d, int component)
{
    return !(d.flags & AV_PIX_FMT_FLAG_RGB) && d.nb_components >= 3 &&
           (component == 1 || component == 2);
}

// Nothing when the format's planes do not lie by block.
std::optional<Layout> layoutOf(AVPixelFormat format)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(format);
    // Besides unknown formats, this rules out palette indices, samples not aligned to bytes, and
    // hardware frames, whose data pointers are not plain sample memory.
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                           AV_PIX_FMT_FLAG_HWACCEL)))
        return std::nullopt;
    Layout layout;
    layout.blockShiftX = d->log2_chroma_w;
    layout.blockShiftY = d->log2_chroma_h;
    layout.planes = av_pix_fmt_count_planes(format);
    if (layout.planes < 1 || layout.planes > 4)
        return std::nullopt;
    std::array<int, 4> chroma{}, full{};
    for (int c = 0; c < d->nb_components; ++c) {
        const AVComponentDescriptor &comp = d->comp[c];
        PlaneLayout &p = layout.plane[static_cast<size_t>(comp.plane)];
        // Components that share a plane must advance by the same number of bytes, so that a run
        // can be copied whole. NV12 passes: its interleaved Cb and Cr both have step 2.
        if (p.bytes != 0 && p.bytes != comp.step)
            return std::nullopt;
        p.bytes = comp.step;
        ++(isChroma(*d, c) ? chroma : full)[static_cast<size_t>(comp.plane)];
    }
    for (size_t i = 0; i < static_cast<size_t>(layout.planes); ++i) {
        // Packed 4:2:2 (YUYV) mixes full-size and subsampled components.
        const bool subsampled = layout.blockShiftX || layout.blockShiftY;
        if (chroma[i] && full[i] && subsampled)
            return std::nullopt;
        if (layout.plane[i].bytes <= 0)
            return std::nullopt;
        // Luma, alpha and RGB planes keep shift 0.
        if (chroma[i]) {
            layout.plane[i].shiftX = layout.blockShiftX;
            layout.plane[i].shiftY = layout.blockShiftY;
        }
    }
    return layout;
}

// Blocks in which any of the compared planes differ, one flag per block,
// row by row of blocks.
class ChangedBlocks {
public:
    // Sizes round up, so a width of 5 with shift 1 gives (5 + 1) >> 1 = 3 blocks, the last one
    // pixel wide. The initialisers use each other and run in the order the members are declared:
    // shifts, then block counts, then flags.
    ChangedBlocks(const Layout &layout, int32_t width, int32_t height)
        : shiftX_(layout.blockShiftX), shiftY_(layout.blockShiftY),
          wide_((width + (1 << shiftX_) - 1) >> shiftX_),
          high_((height + (1 << shiftY_) - 1) >> shiftY_),
          flags_(static_cast<size_t>(wide_) * static_cast<size_t>(high_), 0)
    {
    }

    // Bands of block rows: each band's flags are its own.
    void compare(const SourceSamples &source, const Frame &rendered)
    {
        // Split by block rows, not pixel rows: with 4:2:0, pixel rows 6 and 7 feed the same flags
        // and must stay on one thread. Block rows 16..31 cover pixel rows 32..63; the end is cut
        // to the height for a last block row that is not full.
        inRowBands(high_, [&](int32_t first, int32_t end) {
            compareRows(source, rendered, first << shiftY_,
                        std::min(rendered.height(), end << shiftY_));
        });
    }

    int32_t blockRows() const { return high_; }
    // Relaxed order is enough once compare has returned, since the end of the parallel loop
    // already makes the workers' writes visible to the caller.
    bool any() const { return any_.load(std::memory_order_relaxed); }
    bool changed(int32_t x, int32_t y) const
    {
        return flags_[static_cast<size_t>(y) * static_cast<size_t>(wide_) +
                      static_cast<size_t>(x)] != 0;
    }

    // f(row, first, end) for every run of blocks first..end - 1 in block
    // rows byFirst..byEnd - 1 that are all changed (or all unchanged).
    template <typename F>
    void forEachRun(bool ofChanged, int32_t byFirst, int32_t byEnd, F f) const
    {
        // With flags 0 1 1 0 in a row, asking for changed blocks calls f(by, 1, 3), and asking for
        // unchanged ones calls it with 0, 1 and with 3, 4. Runs end at the row's edge.
        for (int32_t by = byFirst; by < byEnd; ++by)
            for (int32_t bx = 0; bx < wide_;) {
                if (changed(bx, by) != ofChanged) {
                    ++bx;
                    continue;
                }
                int32_t end = bx;
                while (end < wide_ && changed(end, by) == ofChanged)
                    ++end;
                f(by, bx, end);
                bx = end;
            }
    }

private:
    void compareRows(const SourceSamples &source, const Frame &rendered, int32_t y0, int32_t y1)
    {
        // Both frames are indexed with the rendered width, so the kept frame must have the same
        // size as the rendered one.
        const auto width = static_cast<size_t>(rendered.width());
        // Kept per thread to save an allocation per band. Old contents do no harm, as
        // markDifferences writes all width entries before they are read.
        thread_local std::vector<uint8_t> differs;
        differs.resize(width);
        const size_t planes = source.alpha ? 4u : 3u;
        for (int32_t y = y0; y < y1; ++y) {
            const size_t at = static_cast<size_t>(y) * width;
            const uint8_t *given[4], *out[4];
            for (size_t p = 0; p < 4; ++p) {
                if (p < planes) {
                    given[p] = source.given.plane(kPlaneCodes[p]) + at;
                    out[p] = rendered.plane(kPlaneCodes[p]) + at;
                } else { // no alpha to compare: red against itself
                    given[p] = out[p] = source.given.plane(FRAME_RED) + at;
                }
            }
            // Flags start at 0 and are only ever ORed, so a row without differences has nothing to
            // add and cannot clear what another row of the block set.
            if (!markDifferences(given, out, width, differs.data()))
                continue;
            uint8_t *row = flags_.data() + static_cast<size_t>(y >> shiftY_) *
                                               static_cast<size_t>(wide_);
            foldIntoBlocks(differs.data(), width, shiftX_, row);
            any_.store(true, std::memory_order_relaxed);
        }
    }

    // Whether any plane differs at each pixel of a row, in one pass over
    // the four planes, which the compiler vectorises.
    static bool markDifferences(const uint8_t *const given[4], const uint8_t *const out[4],
                                size_t n, uint8_t *__restrict differs)
    {
        // Red may stand in for alpha here, so two of these pointers can be equal; that is allowed
        // under __restrict because nothing is written through them.
        const uint8_t *__restrict r0 = given[0], *__restrict g0 = given[1],
                                  *__restrict b0 = given[2], *__restrict a0 = given[3];
        const uint8_t *__restrict r1 = out[0], *__restrict g1 = out[1], *__restrict b1 = out[2],
                                  *__restrict a1 = out[3];
        uint8_t any = 0;
        for (size_t x = 0; x < n; ++x) {
            const uint8_t d = ((r0[x] ^ r1[x]) | (g0[x] ^ g1[x]) | (b0[x] ^ b1[x]) |
                               (a0[x] ^ a1[x])) != 0;
            differs[x] = d;
            any |= d;
        }
        return any != 0;
    }

    // A row's differences into its blocks' flags.
    static void foldIntoBlocks(const uint8_t *__restrict differs, size_t n, int shiftX,
                               uint8_t *__restrict blocks)
    {
        // The pairs leave out the last pixel of an odd width: with n = 5, blocks 0 and 1 come from
        // pixels 0..3 and block 2 from pixel 4 alone.
        if (shiftX == 1) {
            for (size_t j = 0; j < n / 2; ++j)
                blocks[j] |= differs[2 * j] | differs[2 * j + 1];
            if (n % 2)
                blocks[n / 2] |= differs[n - 1];
            return;
        }
        if (shiftX == 0) {
            for (size_t x = 0; x < n; ++x)
                blocks[x] |= differs[x];
            return;
        }
        for (size_t x = 0; x < n; ++x) // 4:1:1
            blocks[x >> shiftX] |= differs[x];
    }

    int shiftX_, shiftY_;
    int32_t wide_, high_;
    std::vector<uint8_t> flags_;
    std::atomic<bool> any_{false};
};

// The source's samples into every unchanged block of block rows
// byFirst..byEnd - 1 of the picture.
void copyUnchanged(AVFrame &to, const AVFrame &from, const Layout &layout,
                   const ChangedBlocks &blocks, int32_t byFirst, int32_t byEnd)
{
    for (int i = 0; i < layout.planes; ++i) {
        const PlaneLayout &p = layout.plane[static_cast<size_t>(i)];
        // Rounded up like the block counts: 5 pixels with shift 1 have 3 chroma samples.
        const int32_t planeWidth = AV_CEIL_RSHIFT(to.width, p.shiftX);
        const int32_t planeHeight = AV_CEIL_RSHIFT(to.height, p.shiftY);
        // Plane samples from block coordinates, clamped to the plane.
        auto column = [&](int32_t bx) {
            // For 4:2:0 and a width of 5, the end of the last block is bx = 3: in the luma plane 3
            // << 1 = 6 is cut to 5, in the chroma plane 6 >> 1 = 3 is already the plane's width.
            // Without the limit the copy would run past the row.
            return std::min(planeWidth, (bx << layout.blockShiftX) >> p.shiftX);
        };
        auto line = [&](int32_t by) {
            return std::min(planeHeight, (by << layout.blockShiftY) >> p.shiftY);
        };
        blocks.forEachRun(false, byFirst, byEnd, [&](int32_t by, int32_t first, int32_t end) {
            const auto offset = static_cast<ptrdiff_t>(column(first)) * p.bytes;
            const auto bytes = static_cast<size_t>(column(end) - column(first)) *
                               static_cast<size_t>(p.bytes);
            // Line by line, because the two pictures may have different line sizes. In 4:2:0 a
            // full block row is two lines of luma and one of chroma.
            for (int32_t y = line(by); y < line(by + 1); ++y)
                std::memcpy(to.data[i] + static_cast<ptrdiff_t>(y) * to.linesize[i] + offset,
                            from.data[i] + static_cast<ptrdiff_t>(y) * from.linesize[i] + offset,
                            bytes);
        });
    }
}

// A new reference to the picture's samples alone: none of the decoder's
// frame properties (its picture type would force the encoder's, its side
// data would go along with some frames only).
AvFrame referenceTo(const AVFrame &picture)
{
    AvFrame out = newFrame();
    out->format = picture.format;
    out->width = picture.width;
    out->height = picture.height;
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        // Only pointers are copied, and the buffer references taken below keep the samples alive.
        // The result shares its memory with the kept picture, so writing to it would alter both.
        out->data[i] = picture.data[i];
        out->linesize[i] = picture.linesize[i];
        if (picture.buf[i] && !(out->buf[i] = av_buffer_ref(picture.buf[i])))
            throw HostError("out of memory for a video picture");
    }
    return out;
}

// The source's samples in every unchanged block, and every changed block
// converted from the frame: each sample written once.
AvFrame convertChanged(const Frame &rendered, const AVFrame &picture, const YuvArithmetic &a,
                       const Layout &layout, const ChangedBlocks &blocks)
{
    AvFrame out = newFrame();
    out->format = picture.format;
    out->width = picture.width;
    out->height = picture.height;
    if (av_frame_get_buffer(out.get(), 0) < 0)
        throw HostError("out of memory for a video picture");
    inRowBands(blocks.blockRows(), [&](int32_t byFirst, int32_t byEnd) {
        copyUnchanged(*out, picture, layout, blocks, byFirst, byEnd);
        // Together with copyUnchanged this covers the whole picture, which matters because the new
        // buffers hold nothing useful until written. A run of changed blocks is converted from the
        // rendered frame alone.
        blocks.forEachRun(true, byFirst, byEnd, [&](int32_t by, int32_t first, int32_t end) {
            frameBlocksToYuv(rendered, a, *out, by, first, end);
        });
    });
    return out;
}

} // namespace

bool keepsByBlock(AVPixelFormat format)
{
    return layoutOf(format).has_value();
}

std::unique_ptr<SourceSamples> keepSamples(AvFrame picture, const Frame &given)
{
    // Read before picture is moved into the result, after which the pointer is null.
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    const bool alpha = d && (d->flags & AV_PIX_FMT_FLAG_ALPHA);
    auto samples = std::make_unique<SourceSamples>();
    samples->picture = std::move(picture);
    // A copy of its own, so that later changes to the caller's frame cannot hide a difference from
    // the comparison.
    samples->given = Frame::unwritten(given.width(), given.height());
    const auto width = static_cast<size_t>(given.width());
    inRowBands(given.height(), [&](int32_t first, int32_t end) {
        const size_t at = static_cast<size_t>(first) * width;
        const size_t bytes = static_cast<size_t>(end - first) * width;
        for (int32_t code : kPlaneCodes)
            std::memcpy(samples->given.plane(code) + at, given.plane(code) + at, bytes);
    });
    samples->alpha = alpha;
    return samples;
}

AvFrame mergeWithSource(const Frame &rendered, const SourceSamples &source, AVColorSpace space,
                        AVColorRange range, const std::function<AvFrame()> &convert)
{
    const AVFrame &picture = *source.picture;
    const std::optional<Layout> layout = layoutOf(static_cast<AVPixelFormat>(picture.format));
    // Blocks can be matched only pixel for pixel, so a picture that was scaled, or turned to other
    // dimensions, is converted whole.
    if (!layout || picture.width != rendered.width() || picture.height != rendered.height())
        return convert();
    ChangedBlocks blocks(*layout, rendered.width(), rendered.height());
    blocks.compare(source, rendered);
    // Nothing is converted in this case, so convert is not called and space and range play no
    // part.
    if (!blocks.any())
        return referenceTo(picture);
    const auto format = static_cast<AVPixelFormat>(picture.format);
    // The colour given applies to the changed blocks; the others keep the samples they came with.
    if (const std::optional<YuvArithmetic> a = yuvArithmetic(format, space, range))
        return convertChanged(rendered, picture, *a, *layout, blocks);
    AvFrame converted = convert();
    // Samples of another format cannot be laid into this picture, so it stands as converted.
    if (converted->format != picture.format)
        return converted;
    // The whole frame has been converted by now; this writes the source's samples back over its
    // unchanged blocks.
    inRowBands(blocks.blockRows(), [&](int32_t byFirst, int32_t byEnd) {
        copyUnchanged(*converted, picture, *layout, blocks, byFirst, byEnd);
    });
    return converted;
}

} // namespace standin
