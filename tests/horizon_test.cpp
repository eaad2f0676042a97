// The horizon symbols: exact pixels for the simple cases, every type against
// its segments drawn one by one with the line primitive, and the render
// pass's use of the chosen item's bank.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "render/horizon.h"
#include "render/primitives.h"
#include "tests/live_host.h"
#include "tests/test_canvas.h"

namespace {

const uint8_t White[3] = {255, 255, 255};
const double Pi = 3.14159265358979323846;

PixelSet diagonal(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t steps)
{
    PixelSet set;
    for (int32_t k = 0; k <= steps; ++k)
        set.insert({x + k * dx, y + k * dy});
    return set;
}

struct Segment {
    int32_t a0, b0, a1, b1;
};

// The symbols as segment lists in their own frame, written out independently
// of the drawing code.
std::vector<Segment> symbol(int32_t type, int32_t u, int32_t v)
{
    const int32_t hw = u / 2, qw = u / 4, hh = v / 2, qh = v / 4;
    switch (type) {
    case 0:
        return {{-hw, 0, hw, 0}};
    case 1:
        return {{-hw, 0, hw, 0}, {0, -hh, 0, hh}};
    case 2:
        return {{-hw, 0, -qw, 0}, {hw, 0, qw, 0}, {0, -hh, 0, -qh}, {0, hh, 0, qh}};
    case 3:
        return {{-hw, 0, 0, hh}, {hw, 0, 0, hh}, {-hw, 0, 0, -hh}, {hw, 0, 0, -hh}};
    case 4:
        return {{-hw, -hh, -qw, -hh}, {-hw, hh, -qw, hh}, {hw, -hh, qw, -hh},
                {hw, hh, qw, hh},     {hw, hh, hw, -hh},   {-hw, hh, -hw, -hh}};
    default:
        return {};
    }
}

int32_t mapped(int32_t centre, double offset)
{
    return centre + static_cast<int32_t>(trunc(offset));
}

} // namespace

TEST(Horizon, LevelBarAtThreeAngles)
{
    struct Row {
        const char *name;
        double angle;
        PixelSet expected;
    } rows[] = {
        {"0", 0.0, pixelBlock(305, 240, 335, 240)},
        // The rotated x offsets of about 1e-15 truncate to 0.
        {"pi/2", Pi / 2, pixelBlock(320, 225, 320, 255)},
        // Offsets of +-10.6 truncate to +-10.
        {"pi/4", Pi / 4, diagonal(310, 230, 1, 1, 20)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestCanvas canvas(640, 480);
        hudDrawHorizon(320, 240, 30, 30, 0, White, row.angle);
        EXPECT_TRUE(samePixels(row.expected, canvas.litPixels()));
    }
}

TEST(Horizon, ExactShapesAtZeroAngle)
{
    const int32_t cx = 100, cy = 60;
    PixelSet cross = pixelBlock(cx - 10, cy, cx + 10, cy);
    addPixels(cross, pixelBlock(cx, cy - 5, cx, cy + 5));

    // Width 31: hw 15, qw 7; height 10: hh 5, qh 2.
    PixelSet hairs = pixelBlock(cx - 15, cy, cx - 7, cy);
    addPixels(hairs, pixelBlock(cx + 7, cy, cx + 15, cy));
    addPixels(hairs, pixelBlock(cx, cy - 5, cx, cy - 2));
    addPixels(hairs, pixelBlock(cx, cy + 2, cx, cy + 5));

    // Width 3: hw 1, qw 0, so the arms meet at the centre.
    PixelSet narrowHairs = pixelBlock(cx - 1, cy, cx + 1, cy);
    addPixels(narrowHairs, pixelBlock(cx, cy - 5, cx, cy - 2));
    addPixels(narrowHairs, pixelBlock(cx, cy + 2, cx, cy + 5));

    PixelSet diamond = diagonal(cx - 10, cy, 1, 1, 10);
    addPixels(diamond, diagonal(cx + 10, cy, -1, 1, 10));
    addPixels(diamond, diagonal(cx - 10, cy, 1, -1, 10));
    addPixels(diamond, diagonal(cx + 10, cy, -1, -1, 10));

    // hw 20, hh 10, qw 10: full sides, the middle 19 pixels of the top and
    // bottom edges open.
    PixelSet halfBox = pixelBlock(cx - 20, cy - 10, cx - 20, cy + 10);
    addPixels(halfBox, pixelBlock(cx + 20, cy - 10, cx + 20, cy + 10));
    for (int32_t y : {cy - 10, cy + 10}) {
        addPixels(halfBox, pixelBlock(cx - 20, y, cx - 10, y));
        addPixels(halfBox, pixelBlock(cx + 10, y, cx + 20, y));
    }

    struct Row {
        const char *name;
        int32_t type, v, u;
        const PixelSet &expected;
    } rows[] = {
        {"cross", 1, 10, 20, cross},
        {"hairs 31", 2, 10, 31, hairs},
        {"hairs -31 mirrors onto itself", 2, -10, -31, hairs},
        {"hairs 3", 2, 10, 3, narrowHairs},
        {"diamond", 3, 20, 20, diamond},
        {"half box", 4, 20, 40, halfBox},
        {"half box mirrored", 4, -20, -40, halfBox},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestCanvas canvas(200, 120);
        hudDrawHorizon(cx, cy, row.v, row.u, row.type, White, 0.0);
        EXPECT_TRUE(samePixels(row.expected, canvas.litPixels()));
    }
    TestCanvas canvas(200, 120);
    hudDrawHorizon(cx, cy, 20, 40, 4, White, 0.0);
    for (int32_t x = cx - 9; x <= cx + 9; ++x)
        ASSERT_FALSE(canvas.lit(x, cy - 10) || canvas.lit(x, cy + 10)) << "x " << x;
}

// Each symbol equals its segments drawn in their own direction with the
// line primitive: end points rotated and truncated one by one.
TEST(Horizon, EveryTypeIsItsSegmentsDrawnInOrder)
{
    const double angles[] = {0.0, 0.3, -1.1, 2.5, Pi, 7.0};
    const int32_t sizes[][2] = {{30, 30}, {17, 31}, {40, -21}, {-9, 64}, {1, 2}};
    for (int32_t type = 0; type <= 4; ++type)
        for (double angle : angles)
            for (const auto &size : sizes) {
                const int32_t v = size[0], u = size[1];
                SCOPED_TRACE("type " + std::to_string(type) + " angle " + std::to_string(angle) +
                             " v " + std::to_string(v) + " u " + std::to_string(u));
                PixelSet expected;
                {
                    TestCanvas oracle(160, 120);
                    for (const Segment &s : symbol(type, u, v))
                        hudLine(mapped(80, rotateX(s.a0, s.b0, angle)),
                                mapped(60, rotateY(s.a0, s.b0, angle)),
                                mapped(80, rotateX(s.a1, s.b1, angle)),
                                mapped(60, rotateY(s.a1, s.b1, angle)), White);
                    expected = oracle.litPixels();
                }
                ASSERT_FALSE(expected.empty());
                TestCanvas canvas(160, 120);
                hudDrawHorizon(80, 60, v, u, type, White, angle);
                EXPECT_TRUE(samePixels(expected, canvas.litPixels()));
            }
}

TEST(Horizon, TypesOutsideTheFiveDrawNothing)
{
    for (int32_t type : {5, -1, 100, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE("type " + std::to_string(type));
        TestCanvas canvas(64, 48);
        hudDrawHorizon(32, 24, 40, 40, type, White, 0.2);
        EXPECT_TRUE(canvas.litPixels().empty());
    }
}

TEST(Horizon, PixelExpandThickensTheSymbol)
{
    TestCanvas canvas(640, 480, 1, 1);
    hudDrawHorizon(320, 240, 30, 30, 0, White, 0.0);
    EXPECT_TRUE(samePixels(pixelBlock(304, 239, 336, 241), canvas.litPixels()));
}

// The extreme sizes stay defined: hw is about 2^30, so the bar crosses the
// whole canvas row and the saturating end points cannot wrap.
TEST(Horizon, ExtremeSizesCrossTheCanvas)
{
    struct Row {
        int32_t u;
        double angle;
    } rows[] = {{INT32_MAX, 0.0}, {INT32_MIN, 0.0}, {INT32_MAX, Pi}};
    for (const Row &row : rows) {
        SCOPED_TRACE("u " + std::to_string(row.u) + " angle " + std::to_string(row.angle));
        TestCanvas canvas(64, 48);
        hudDrawHorizon(32, 24, 0, row.u, 0, White, row.angle);
        EXPECT_TRUE(samePixels(pixelBlock(0, 24, 63, 24), canvas.litPixels()));
    }
    TestCanvas canvas(64, 48);
    for (int32_t type = 0; type <= 4; ++type)
        hudDrawHorizon(32, 24, INT32_MIN, INT32_MAX, type, White, 0.7);
    EXPECT_FALSE(canvas.litPixels().empty());
}

// Through the module: the bank (third rotation component) of horizonItem at
// the frame time turns the symbol; sizes scale by sy and sx.
using HorizonInTheRenderPass = livehost::HostFixture;

TEST_F(HorizonInTheRenderPass, BankOfTheChosenItemTurnsTheSymbol)
{
    struct Row {
        const char *name;
        ItemId item;
        double bankDegrees;
        PixelSet expected;
    } rows[] = {
        {"level", 4, 0.0, pixelBlock(305, 240, 335, 240)},
        {"banked an eighth turn", 4, 45.0, diagonal(310, 230, 1, 1, 20)},
        {"banked a quarter turn", 4, 90.0, pixelBlock(320, 225, 320, 255)},
        {"no item", 0, 90.0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        // Heading and pitch must not turn the symbol.
        scene().items.push_back({4, standin::ItemType::Object, "plane", {},
                                 {{0, {50.0, -35.0, row.bankDegrees}}}, {}});
        HudSettings &s = settings();
        s.baseSize = 2;
        s.horizonItem = row.item;
        s.horizonType = 0;
        s.horizonWidth = 30;
        standin::Frame image = frame(7, 0.28, 640, 480);
        EXPECT_TRUE(samePixels(row.expected, livehost::litPixels(image)));
        std::vector<std::string> queries;
        if (row.item)
            queries.push_back("param 5 of 4 at 0.28");
        EXPECT_EQ(livehost::describe(report.itemQueries), queries);
    }
}

TEST_F(HorizonInTheRenderPass, HeightScalesBySyAndWidthBySx)
{
    HudSettings &s = settings();
    s.baseSize = 1; // 320 x 240 on a 640 x 240 frame: sx 2, sy 1
    s.horizonItem = 2;
    s.horizonType = 1;
    s.horizonWidth = 15;
    s.horizonHeight = 20;
    PixelSet expected = pixelBlock(305, 120, 335, 120);
    addPixels(expected, pixelBlock(320, 110, 320, 130));
    EXPECT_TRUE(samePixels(expected, livehost::litPixels(frame(0, 0.0, 640, 240))));
}
