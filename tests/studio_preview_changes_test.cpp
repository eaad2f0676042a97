// The preview's changes against its base frame: they make the base into
// the picture exactly, in as few runs as the gaps allow, and a page or a
// test that reads them refuses ones that do not fit the frame.
#include <gtest/gtest.h>

#include <functional>

#include "standin/core/frame.h"
#include "standin/studio/preview_changes.h"

namespace {

using standin::Frame;
using standin::Rgba;

// Walks the encoded runs: an 8-byte head with the pixel count in bytes 4 to 7, low byte first,
// then 4 bytes a pixel. A 12-byte list is thus one run. It only counts and doesn't check that the
// pixels are all there.
std::size_t runs(const std::vector<uint8_t> &changes)
{
    std::size_t n = 0;
    for (std::size_t at = 0; at + 8 <= changes.size(); ++n) {
        // The top byte is widened before its shift, since 24 places would otherwise reach the sign
        // bit of an int.
        const uint32_t count = changes[at + 4] | changes[at + 5] << 8 | changes[at + 6] << 16 |
                               static_cast<uint32_t>(changes[at + 7]) << 24;
        at += 8 + 4 * static_cast<std::size_t>(count);
    }
    return n;
}

// Neighbouring pixels differ, and blue is 90 throughout. Pixel (6, 2) is 42, 10, 90, 255, which
// the "alpha alone" row repeats with alpha 0.
Frame footage(int32_t w, int32_t h)
{
    Frame f(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            f.setPixel(x, y, {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), 90, 255});
    return f;
}

TEST(PreviewChanges, MakeTheBaseIntoThePictureInFewRuns)
{
    // Blue 0 never occurs in the footage, so a lit pixel always counts as changed.
    const Rgba lit{255, 255, 0, 255};
    const struct {
        const char *what;
        int32_t width, height;
        std::function<void(Frame &)> draw;
        // Gaps are counted in frame order, across rows. At width 13, (1, 1) and (6, 1) are pixels
        // 14 and 19 with four between them, while (12, 1) and (0, 2) are 25 and 26, side by side.
        std::size_t runs;
    } rows[] = {
        {"nothing drawn", 13, 5, [](Frame &) {}, 0},
        {"every pixel", 13, 5, [&](Frame &f) { f.fill(lit); }, 1},
        {"the last pixel, past the last whole stride", 13, 5, [&](Frame &f) { f.setPixel(12, 4, lit); }, 1},
        {"the first pixel", 13, 5, [&](Frame &f) { f.setPixel(0, 0, lit); }, 1},
        {"alpha alone", 13, 5, [](Frame &f) { f.setPixel(6, 2, {42, 10, 90, 0}); }, 1},
        {"a gap of four joined into the run", 13, 5,
         [&](Frame &f) { f.setPixel(1, 1, lit); f.setPixel(6, 1, lit); }, 1},
        {"a gap of five starts a new run", 13, 5,
         [&](Frame &f) { f.setPixel(1, 1, lit); f.setPixel(7, 1, lit); }, 2},
        {"across a row's end", 13, 5,
         [&](Frame &f) { f.setPixel(12, 1, lit); f.setPixel(0, 2, lit); }, 1},
        {"a column, one run a row", 40, 6, [&](Frame &f) { for (int y = 0; y < 6; ++y) f.setPixel(20, y, lit); }, 6},
        {"a one-pixel frame", 1, 1, [&](Frame &f) { f.setPixel(0, 0, lit); }, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const Frame base = footage(row.width, row.height);
        Frame picture = base;
        row.draw(picture);
        const std::vector<uint8_t> changes = standin::changesFrom(base, picture);
        // Different lists of runs can rebuild the same picture, so the number of runs is checked
        // apart from the result.
        EXPECT_EQ(runs(changes), row.runs);
        std::vector<uint8_t> rgba = base.toRgba8();
        EXPECT_TRUE(standin::applyChanges(rgba, changes));
        EXPECT_EQ(rgba, picture.toRgba8());
    }
}

TEST(PreviewChanges, ThatDoNotFitTheFrameAreRefused)
{
    const Frame base = footage(4, 2);
    Frame picture = base;
    picture.setPixel(3, 1, {1, 2, 3, 4});
    const std::vector<uint8_t> good = standin::changesFrom(base, picture);
    // One changed pixel makes an 8-byte head and 4 bytes of colour. The helpers below index into
    // these 12 bytes.
    ASSERT_EQ(good.size(), 12u);
    auto cut = [&](std::size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    // Overwrites the low bytes of the start and the count. The 4 by 2 frame has pixels 0 to 7, so
    // a start of 9 is outside it, and a start of 7 with a count of 2 ends one past it.
    auto withHead = [&](uint8_t first, uint8_t count) {
        std::vector<uint8_t> v = good;
        v[0] = first;
        v[4] = count;
        return v;
    };
    const struct {
        const char *what;
        std::vector<uint8_t> changes;
    } rows[] = {
        {"a head cut short", cut(5)},
        {"pixels cut short", cut(10)},
        {"a run starting past the frame", withHead(9, 1)},
        {"a run ending past the frame", withHead(7, 2)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> rgba = base.toRgba8();
        EXPECT_FALSE(standin::applyChanges(rgba, row.changes));
    }
}

} // namespace
