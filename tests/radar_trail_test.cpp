// The radar trail: the sweep draws the plain loop's lines, every one of a
// trail up to the bound and the first ones of a longer trail, over any
// background and for lines that cross and leave the canvas; a trail of
// INT32_MAX lines through the module gives the bounded loop's frame.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "render/live_items.h"
#include "tests/live_host.h"
#include "tests/plain_sweep.h"
#include "tests/test_canvas.h"

namespace {

using plainsweep::sweepRadians;
const int32_t bound = HUD_RADAR_TRAIL_DRAWN;

struct Geometry {
    const char *name;
    int32_t width, height, cx, cy, radius, angle;
};

// Centres inside, on the edge and outside; radii inside the canvas, past
// it and far beyond the 32-bit range of a rim sum.
const Geometry geometries[] = {
    {"centred", 96, 64, 48, 32, 20, 0},
    {"larger than the canvas", 96, 64, 30, 50, 300, 1234},
    {"centre on the corner", 64, 48, 0, 0, 80, -77},
    {"centre outside", 64, 48, -40, 100, 120, INT32_MIN},
    {"rim beyond 32 bits", 64, 48, 20, 30, 2000000000, INT32_MAX},
    {"one pixel", 1, 1, 0, 0, 5, 9},
};

// A random background per row, so that every blend starts from a mix of
// values below, at and above the colour.
std::vector<uint8_t> sweepOnce(const Geometry &g, int32_t lines, int32_t drawn, bool plain)
{
    TestCanvas canvas(g.width, g.height);
    std::mt19937 random(static_cast<uint32_t>(g.width * 131 + g.cx));
    for (int32_t i = 0; i < g.width * g.height; ++i) {
        hudCanvas.red[i] = static_cast<uint8_t>(random());
        hudCanvas.green[i] = static_cast<uint8_t>(random() % 3 ? 200 : random());
        hudCanvas.blue[i] = static_cast<uint8_t>(random());
    }
    const uint8_t colour[3] = {255, 200, 7};
    if (plain)
        plainsweep::sweep(g.cx, g.cy, g.radius, g.angle, lines, drawn, colour);
    else
        hudRadarSweep(g.cx, g.cy, g.radius, g.angle, lines, colour);
    return canvas.rgb();
}

using RadarTrailModule = livehost::HostFixture;

} // namespace

TEST(RadarTrail, TheBoundHoldsMoreThanTenFullTurns)
{
    EXPECT_GE(bound * sweepRadians, 10 * 2 * M_PI);
}

TEST(RadarTrail, TrailsUpToTheBoundAreThePlainLoop)
{
    for (const Geometry &g : geometries)
        for (int32_t lines : {1, 2, 360, 3601, bound}) {
            SCOPED_TRACE(std::string(g.name) + ", " + std::to_string(lines) + " lines");
            EXPECT_EQ(sweepOnce(g, lines, lines, false), sweepOnce(g, lines, lines, true));
        }
}

TEST(RadarTrail, LongerTrailsDrawThePlainLoopsFirstLinesWithTheirOwnFading)
{
    for (const Geometry &g : geometries)
        for (int32_t lines : {bound + 1, 100000, INT32_MAX}) {
            SCOPED_TRACE(std::string(g.name) + ", " + std::to_string(lines) + " lines");
            EXPECT_EQ(sweepOnce(g, lines, lines, false),
                      sweepOnce(g, lines, bound, true));
        }
    // The fading is the whole trail's: the same lines at the bound's own
    // step would be fainter where they do not overlap.
    const Geometry &g = geometries[1];
    EXPECT_NE(sweepOnce(g, 100000, 100000, false),
              sweepOnce(g, bound, bound, true));
}

TEST_F(RadarTrailModule, ATrailOfInt32MaxLinesIsTheBoundedLoopThroughTheModule)
{
    HudSettings &s = settings();
    s.baseSize = 1; // 320 x 240: sx = sy = 1 on a 320 x 240 frame
    s.radarOn = 1;
    s.radarCx = 150;
    s.radarCy = 100;
    s.radarR = 400;
    s.radarSa = 3;
    s.radarTl = INT32_MAX;
    s.radarRgb = {10, 250, 128};
    standin::Frame image = frame(7);

    TestCanvas expected(320, 240);
    const uint8_t colour[3] = {10, 250, 128};
    plainsweep::sweep(150, 100, 400, 21, INT32_MAX, bound, colour);
    EXPECT_EQ(livehost::rgbOf(image), expected.rgb());
}
