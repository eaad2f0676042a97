// The render pass through the loaded module: scaling from the base size,
// the drawing order of the families, and the alpha rule.
#include <gtest/gtest.h>

#include <string>

#include "tests/live_host.h"
#include "tests/test_support.h"

using standin::FilterInstance;
using standin::Frame;
using standin::Host;
using standin::Rgba;
using livehost::litPixels;
using testsupport::quietHost;
using testsupport::settingsOf;

// Each coordinate is multiplied by frame size over base size and then cut to a whole number. For
// 720x486 over 640x480, x = 100 gives 112.5 and lands on 112, y = 100 gives 101.25 and lands on
// 101.
TEST(RenderPass, ScalesFromTheBaseSizeByTruncation)
{
    // A rectangle of height and width 0 is the single pixel at its scaled
    // top-left corner.
    struct Row {
        // x and y are in base-size units, expectX and expectY in pixels of the frame. Rounding to
        // nearest would move the 112.5 case to 113.
        int32_t width, height, baseSize, x, y, expectX, expectY;
    } rows[] = {
        {640, 480, 2, 100, 100, 100, 100},  // sx = sy = 1
        {640, 480, 1, 100, 100, 200, 200},  // base 320 x 240: 2.0
        {720, 486, 2, 100, 100, 112, 101},  // 1.125 and 1.0125
        {720, 486, 2, 33, 33, 37, 33},
        {320, 240, 0, 10, 10, 20, 20},      // base 160 x 120
        {320, 240, 7, 10, 10, 20, 20},      // unknown base sizes scale as 0
        {320, 240, -1, 10, 10, 20, 20},
        {2560, 1920, 4, 7, 9, 7, 9},
        {1280, 960, 3, 7, 9, 7, 9},
    };
    Host host(quietHost());
    FilterInstance hud(host);
    HudSettings &s = settingsOf(hud);
    s.boxOn[0] = 1;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " base " +
                     std::to_string(row.baseSize) + " at " + std::to_string(row.x) + "," +
                     std::to_string(row.y));
        // The same instance serves all rows, so the scale must be worked out anew in each call
        // from the current base size and frame.
        s.baseSize = row.baseSize;
        s.box[0] = {row.x, row.y, 0, 0};
        Frame frame(row.width, row.height);
        hud.process(frame, 0, 0.0);
        // Compares the full set of lit pixels, so a second pixel drawn anywhere fails as well.
        EXPECT_EQ(litPixels(frame), (PixelSet{{row.expectX, row.expectY}}));
    }
}

TEST(RenderPass, NegativeCoordinatesTruncateTowardZero)
{
    // sx = 240 / 160 = 1.5: x = -7 lands on -10 (not -11) and w = 10 on 15,
    // so the right side of the rectangle is column 5.
    Host host(quietHost());
    FilterInstance hud(host);
    HudSettings &s = settingsOf(hud);
    s.baseSize = 0;
    s.boxOn[0] = 1;
    s.box[0] = {-7, 2, 3, 10}; // x, y, h, w
    Frame frame(240, 120);
    hud.process(frame, 0, 0.0);
    // The vertical scale is 120 / 120 = 1, so height 3 from y = 2 covers rows 2 to 5, both ends
    // included.
    for (int32_t y = 2; y <= 5; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(frame.pixel(5, y).r, 255);
        // Row 3 is fixed because rows 2 and 5 are the horizontal sides, where column 4 is lit.
        // Rounding down would put the left side on -11 and the right side on -11 + 15 = 4, which
        // this pixel would reveal.
        EXPECT_EQ(frame.pixel(4, 3).r, 0) << "inside the outline";
        EXPECT_EQ(frame.pixel(6, y).r, 0);
    }
}

TEST(RenderPass, LaterFamiliesCoverEarlierOnes)
{
    // Every static family covers pixel (10, 10) in a colour of its own;
    // switching the top-most family off uncovers the one drawn before it.
    Host host(quietHost());
    FilterInstance hud(host);
    HudSettings &s = settingsOf(hud);
    s.baseSize = 2;
    // Each family gets its own red value, so the red at (10, 10) tells which one was drawn last
    // there.
    s.tboxOn[0] = 1;
    s.tbox[0] = {8, 8, 5, 5, 0}; // opaque: T% 0
    s.tboxRgb = {10, 0, 0};
    s.circleOn[0] = 1;
    s.circle[0] = {10, 9, 1, 0}; // radius 1 sets (10, 10)
    s.circleRgb = {20, 0, 0};
    s.boxOn[0] = 1;
    s.box[0] = {10, 10, 0, 0};
    s.boxRgb = {30, 0, 0};
    s.lineOn[0] = 1;
    // A line that starts and ends on the same point sets that one pixel, as the box and the cross
    // of size 0 do.
    s.line[0] = {10, 10, 10, 10};
    s.lineRgb = {40, 0, 0};
    s.crossOn[0] = 1;
    s.cross[0] = {10, 10, 0, 0};
    s.crossRgb = {50, 0, 0};

    // Listed from the last drawn to the first. The order must match expected, whose sixth entry,
    // 0, is the bare background once all five are off.
    int32_t *switches[] = {&s.crossOn[0], &s.lineOn[0], &s.boxOn[0], &s.circleOn[0],
                           &s.tboxOn[0]};
    const uint8_t expected[] = {50, 40, 30, 20, 10, 0};
    for (int top = 0; top <= 5; ++top) {
        SCOPED_TRACE("families switched off: " + std::to_string(top));
        Frame frame(640, 480);
        hud.process(frame, 0, 0.0);
        EXPECT_EQ(frame.pixel(10, 10), (Rgba{expected[top], 0, 0, 0}));
        // The sixth pass only checks the background; there is no sixth switch to clear.
        if (top < 5)
            *switches[top] = 0;
    }
}

// The box must be blended before the line is drawn. In the other order, pixel (3, 5) would come
// out as (100, 50, 127) and not in the line's own colour.
TEST(RenderPass, TransparentBoxesDoNotTintWhatIsDrawnOverThem)
{
    Host host(quietHost());
    FilterInstance hud(host);
    HudSettings &s = settingsOf(hud);
    s.baseSize = 2;
    s.tboxOn[1] = 1;
    s.tbox[1] = {0, 0, 20, 20, 50};
    s.tboxRgb = {0, 0, 255};
    s.lineOn[2] = 1;
    s.line[2] = {0, 5, 19, 5};
    s.lineRgb = {200, 100, 0};
    Frame frame(640, 480);
    // Grey, so the blend has something to mix with, and an alpha of 7 that neither the box nor the
    // line may change.
    frame.fill({100, 100, 100, 7});
    hud.process(frame, 0, 0.0);
    EXPECT_EQ(frame.pixel(3, 5), (Rgba{200, 100, 0, 7}));
    EXPECT_EQ(frame.pixel(3, 6), (Rgba{50, 50, 177, 7})) << "100 * 0.5 + 255 * 0.5, truncated";
}

// With hudToAlpha on, a pixel's final colour decides its alpha, not whether the HUD drew it:
// anything but pure black becomes 255.
TEST(RenderPass, AlphaIsTheFramesOwnUnlessHudToAlpha)
{
    Host host(quietHost());
    FilterInstance hud(host);
    HudSettings &s = settingsOf(hud);
    s.baseSize = 2;
    s.boxOn[0] = 1;
    s.box[0] = {1, 1, 0, 0};
    for (int32_t hudToAlpha : {0, 1}) {
        SCOPED_TRACE("hudToAlpha " + std::to_string(hudToAlpha));
        s.hudToAlpha = hudToAlpha;
        Frame frame(640, 480);
        frame.fill({0, 0, 0, 40});
        // Not touched by the box, and its only colour is a faint blue, so it shows that one
        // non-zero channel is enough. Alpha 41 sets it apart from the surrounding 40.
        frame.setPixel(3, 3, {0, 0, 9, 41});
        standin::ProcessReport r = hud.process(frame, 0, 0.0);
        EXPECT_EQ(r.setAlphaCalls, 640 * 480) << "every pixel gets its alpha call";
        EXPECT_EQ(frame.pixel(1, 1).a, hudToAlpha ? 255 : 40);
        EXPECT_EQ(frame.pixel(3, 3).a, hudToAlpha ? 255 : 41) << "the render's own pixels too";
        EXPECT_EQ(frame.pixel(2, 2).a, 40) << "pure black keeps its alpha";
    }
}

// Each item lies wholly beyond an edge of the frame, so clipping must drop it without writing to
// the nearest border pixels.
TEST(RenderPass, ItemsOutsideTheFrameChangeNothing)
{
    Host host(quietHost());
    FilterInstance hud(host);
    HudSettings &s = settingsOf(hud);
    s.baseSize = 2;
    s.pixelExpand = 4;
    s.boxOn[0] = s.lineOn[0] = s.circleOn[0] = s.crossOn[0] = s.tboxOn[0] = 1;
    // Covers columns -100 to -50. The line starts at x = 700, right of the 640 columns, the circle
    // reaches from -500 to -100, and the filled box begins at y = 500, below the 480 rows.
    s.box[0] = {-100, -100, 50, 50};
    s.line[0] = {700, 10, 900, 400};
    s.circle[0] = {-300, 200, 200, 0};
    s.cross[0] = {320, -50, 60, 60};
    s.tbox[0] = {0, 500, 100, 100, 0};
    Frame frame(640, 480);
    // Four different values that are neither black nor opaque, so a change in colour or alpha, or
    // swapped channels, would break the comparison with the copy.
    frame.fill({1, 2, 3, 4});
    const Frame before = frame;
    hud.process(frame, 0, 0.0);
    EXPECT_EQ(frame, before);
}
