// The alpha recovered from a render over black and one over white, for
// every blend the module makes, taken one at a time: laid over any footage
// with the over operation it gives the blend's own result within 2 steps,
// for every colour and every footage value. The blends are the module's
// own formulas: a tinted box at each transparency, a trail line at each
// opacity of trails of many lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/lw_plugin.h"
#include "standin/core/overlay_alpha.h"

using standin::Frame;

namespace {

// One blend of a colour channel value over the value old.
using Blend = std::function<int(int old, int colour)>;

// A frame whose pixels hold every colour value in each channel, in three
// different orders so that the channels of a pixel differ.
int colourOf(int pixel, int channel)
{
    return (pixel * (1 + 6 * channel)) % 256;
}

Frame blended(const Blend &blend, int under)
{
    Frame frame(256, 1);
    for (int p = 0; p < 256; ++p)
        frame.setPixel(p, 0, {static_cast<uint8_t>(blend(under, colourOf(p, 0))),
                              static_cast<uint8_t>(blend(under, colourOf(p, 1))),
                              static_cast<uint8_t>(blend(under, colourOf(p, 2))), 0});
    return frame;
}

// The largest difference, over every footage value, between the blend and
// the overlay laid over it.
int largestError(const Blend &blend)
{
    const Frame overlay = standin::overlayFromRenders(blended(blend, 0), blended(blend, 255));
    int most = 0;
    for (int p = 0; p < 256; ++p) {
        const standin::Rgba o = overlay.pixel(p, 0);
        const int colour[3] = {o.r, o.g, o.b};
        for (int c = 0; c < 3; ++c)
            for (int u = 0; u < 256; ++u) {
                const auto laid =
                    static_cast<int>(std::lround((colour[c] * o.a + u * (255.0 - o.a)) / 255.0));
                most = std::max(most, std::abs(laid - blend(u, colourOf(p, c))));
            }
    }
    return most;
}

} // namespace

TEST(OverlayAlpha, EveryTintedBoxTransparencyWithinTwoSteps)
{
    for (int transparency = 0; transparency <= 100; ++transparency) {
        const double t = transparency / 100.0;
        EXPECT_LE(largestError([t](int old, int colour) {
                      return static_cast<int>(old * t + colour * (1 - t)) & 255;
                  }),
                  2)
            << "transparency " << transparency;
    }
}

TEST(OverlayAlpha, EveryTrailLineOpacityWithinTwoSteps)
{
    // Every trail up to 24 lines, and a few long ones.
    std::vector<int> trails;
    for (int lines = 1; lines <= 24; ++lines)
        trails.push_back(lines);
    trails.insert(trails.end(), {40, 57, 90});
    for (int lines : trails)
        for (int i = 0; i < lines; ++i) {
            const double a = 1.0 - i * (1.0 / lines);
            EXPECT_LE(largestError([a](int old, int colour) {
                          return static_cast<int>(old * (1 - a) + colour * a) & 255;
                      }),
                      2)
                << "line " << i << " of " << lines;
        }
}

TEST(OverlayAlpha, UntouchedOpaqueAndPremultipliedPixels)
{
    struct Case {
        const char *what;
        standin::Rgba black, white, straight, premultiplied;
    };
    const Case cases[] = {
        {"untouched", {0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"opaque", {10, 200, 30, 0}, {10, 200, 30, 255}, {10, 200, 30, 255}, {10, 200, 30, 255}},
        {"half", {0, 64, 32, 0}, {127, 191, 159, 255}, {0, 128, 64, 128}, {0, 64, 32, 128}},
        // Truncation left white below black: opaque in that channel.
        {"white below black", {90, 90, 90, 0}, {89, 90, 90, 255}, {90, 90, 90, 255},
         {90, 90, 90, 255}},
        // Channels that disagree by a step share the middle alpha.
        {"channels apart", {0, 0, 0, 0}, {100, 101, 102, 255}, {0, 0, 0, 154}, {0, 0, 0, 154}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Frame black(1, 1), white(1, 1);
        black.setPixel(0, 0, c.black);
        white.setPixel(0, 0, c.white);
        EXPECT_EQ(standin::overlayFromRenders(black, white).pixel(0, 0), c.straight);
        EXPECT_EQ(standin::premultipliedOverlayFromRenders(black, white).pixel(0, 0),
                  c.premultiplied);
    }
}
