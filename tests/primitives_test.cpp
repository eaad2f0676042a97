// The raster primitives against the module-wide canvas: hand-worked tables
// for the documented shapes, 32-bit overflow and huge-value cases, and a
// seeded sweep that compares every primitive with a plain pixel-by-pixel
// reference written here.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/hud_canvas.h"
#include "render/primitives.h"

namespace {

// ---- Planes, and a reference that follows the loops literally -------------

struct Planes {
    // Both sizes are signed so that coordinates compare with them without conversion. The
    // constructor turns them into a byte count through size_t, so they must not be negative: the
    // empty-canvas test sets up hudCanvas by hand for that reason.
    int32_t w = 0, h = 0;
    // One byte per pixel in each of the three channels, stored row by row with no padding, so
    // pixel (x, y) sits at index y * w + x.
    std::vector<uint8_t> ch[3];

    Planes(int32_t width, int32_t height) : w(width), h(height)
    {
        for (auto &p : ch)
            p.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    // There is no bounds check here. With w = 16, at(c, 16, 0) would quietly name pixel (0, 1), so
    // callers ask inside() first or loop within w and h. The index is worked out in 64 bits
    // because y is int64_t.
    uint8_t &at(int c, int64_t x, int64_t y) { return ch[c][static_cast<size_t>(y * w + x)]; }
    uint8_t at(int c, int64_t x, int64_t y) const { return ch[c][static_cast<size_t>(y * w + x)]; }
    bool inside(int64_t x, int64_t y) const { return x >= 0 && x < w && y >= 0 && y < h; }
};

// The reference draws straight into the Planes it refers to, while the expand radius is copied
// when a Ref is built. A Ref therefore has to be made after the canvas has been bound with the
// radius under test, as the sweeps do after start().
struct Ref {
    Planes &p;
    int64_t expand;

    // Stores the colour without a bounds test; plot() checks inside() before each call.
    void set(int64_t x, int64_t y, const uint8_t c[3])
    {
        for (int i = 0; i < 3; ++i)
            p.at(i, x, y) = c[i];
    }
    void plot(int64_t x, int64_t y, const uint8_t c[3])
    {
        // A shortcut for the usual single pixel. A point outside the canvas falls through to the
        // loops, which find nothing to set. A negative radius also ends there: with expand = -1
        // the range runs from x + 1 to x - 1 and is empty, so nothing is drawn.
        if (expand == 0 && p.inside(x, y)) {
            set(x, y, c);
            return;
        }
        // The square's pixels outside the canvas are skipped; iterating only
        // the part that can pass the test keeps large radii affordable.
        for (int64_t px = std::max<int64_t>(x - expand, -1); px <= std::min<int64_t>(x + expand, p.w); ++px)
            for (int64_t py = std::max<int64_t>(y - expand, -1); py <= std::min<int64_t>(y + expand, p.h); ++py)
                if (p.inside(px, py))
                    set(px, py, c);
    }
    // Truncates toward zero and then keeps the low eight bits, with no clamping: 300 becomes 44
    // and -100 becomes 156. The value must fit in int64_t for the cast to be defined, so the
    // sweeps feed it bounded opacities and the huge and NaN cases are checked from a table
    // instead.
    static uint8_t byte(double v) { return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xff); }
    // Touches one pixel whatever the expand radius is, unlike plot(). An opacity of 0 keeps the
    // old value and 1 stores the colour exactly; values outside that range extrapolate and go
    // through byte().
    void plotBlend(int64_t x, int64_t y, const uint8_t c[3], double a)
    {
        if (!p.inside(x, y))
            return;
        for (int i = 0; i < 3; ++i)
            p.at(i, x, y) = byte(p.at(i, x, y) * (1 - a) + c[i] * a);
    }
    // Steps both axes with integer error terms, the longer axis moving on each pass after the
    // first. With blend set the points go through plotBlend(), so the expand radius has no effect,
    // and a pixel visited twice is blended twice.
    void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const uint8_t c[3], bool blend = false,
              double a = 0)
    {
        const int64_t dx = x1 - x0, dy = y1 - y0;
        const int64_t stepX = (dx > 0) - (dx < 0), stepY = (dy > 0) - (dy < 0);
        const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        // The longer extent is the threshold for both error terms. It is 0 for a single point,
        // where neither term ever exceeds it and the position stays put.
        const int64_t n = std::max(ax, ay);
        int64_t ex = 0, ey = 0, x = x0, y = y0;
        // There are n + 2 passes for n + 1 distinct points because the start is plotted twice.
        // From (0,0) to (3,1), n is 3 and the five plots are (0,0), (0,0), (1,0), (2,0), (3,1).
        // One pass fewer would lose the end point.
        for (int64_t i = 0; i < n + 2; ++i) {
            if (blend)
                plotBlend(x, y, c, a);
            else
                plot(x, y, c);
            ex += ax;
            ey += ay;
            // The comparison is strict, so after the first pass the longer axis has an error of
            // exactly n and does not move yet; that is where the repeated start comes from. Using
            // >= would step at once and shift the whole sequence by one pass.
            if (ex > n) {
                ex -= n;
                x += stepX;
            }
            if (ey > n) {
                ey -= n;
                y += stepY;
            }
        }
    }
    // Walks one eighth of the circle from (0, r) toward the diagonal and mirrors each point into
    // the other seven. Radius 3 visits (0,3) and (1,3), then y drops to 2 as x reaches 2 and the
    // loop ends.
    void circle(int64_t xc, int64_t yc, int64_t r, const uint8_t c[3])
    {
        // Without this test the do-while body would run once even for a zero or negative radius
        // and plot points around the centre.
        if (r <= 0)
            return;
        int64_t x = 0, y = r, d = 3 - 2 * r;
        do {
            // The eight mirror images coincide in pairs while x is 0. That does no harm because
            // plot() overwrites and does not blend.
            plot(xc + x, yc + y, c);
            plot(xc + x, yc - y, c);
            plot(xc - x, yc + y, c);
            plot(xc - x, yc - y, c);
            plot(xc + y, yc + x, c);
            plot(xc + y, yc - x, c);
            plot(xc - y, yc + x, c);
            plot(xc - y, yc - x, c);
            if (d < 0) {
                d += 4 * x + 6;
            } else {
                // The decision term is updated from the current x and y, so this must come before
                // y is decremented and x advanced. Swapping the lines would change which rows
                // later steps land on.
                d += 4 * (x - y) + 10;
                --y;
            }
            ++x;
        } while (x < y);
    }
    // Height comes before width in the parameters. The edges are drawn at x + w and y + h
    // themselves, so a w of 5 spans six columns, and a negative size simply puts the far edge on
    // the other side.
    void rect(int64_t x, int64_t y, int64_t h, int64_t w, const uint8_t c[3])
    {
        line(x, y, x + w, y, c);
        line(x, y, x, y + h, c);
        line(x + w, y, x + w, y + h, c);
        line(x, y + h, x + w, y + h, c);
    }
    // The extents stay 32-bit because the halving must truncate toward zero as integer division
    // does: -5 / 2 is -2, so the bar runs from y + 2 to y - 2 and covers the same pixels as for 5.
    // The 64-bit x and y keep the sums from overflowing.
    void cross(int64_t x, int64_t y, int32_t h, int32_t w, const uint8_t c[3])
    {
        line(x, y - h / 2, x, y + h / 2, c);
        line(x - w / 2, y, x + w / 2, y, c);
    }
    // T is the share of the old pixel in percent, the reverse of an opacity: 100 leaves the canvas
    // as it was and 0 stores the colour. Here w columns and h rows are covered, without the extra
    // far edge that rect() has, and the expand radius plays no part.
    void box(int64_t x, int64_t y, int64_t h, int64_t w, const uint8_t c[3], int32_t T)
    {
        const double t = T * 0.01;
        for (int64_t px = x; px <= x + w - 1; ++px)
            for (int64_t py = y; py <= y + h - 1; ++py)
                if (p.inside(px, py))
                    for (int i = 0; i < 3; ++i)
                        p.at(i, px, py) = byte(p.at(i, px, py) * t + c[i] * (1 - t));
    }
    // Blending at opacity 1 gives old * 0 + colour * 1, which is the exact colour, and going
    // through plotBlend() supplies the clipping while leaving the expand radius out.
    void fillSquare(int64_t x, int64_t y, int64_t size, const uint8_t c[3])
    {
        for (int64_t i = 0; i < size; ++i)
            for (int64_t j = 0; j < size; ++j)
                plotBlend(x + i, y + j, c, 1.0);
    }
};

// The three channels differ and none is zero, so painted() can tell a drawn pixel from an
// untouched one and also catches swapped or skipped channels.
const uint8_t kColour[3] = {200, 100, 50};
const uint8_t kWhite[3] = {255, 255, 255};

using Pixel = std::pair<int64_t, int64_t>;

// ---- Fixture: the module canvas bound to planes this test owns ------------

struct Primitives : ::testing::Test {
    // Copied while the fixture is being constructed, before SetUp() rebinds the canvas. TearDown()
    // puts it back so that hudCanvas does not keep pointers into planes after the fixture is
    // destroyed.
    HudCanvas saved = hudCanvas;
    Planes planes{16, 14};

    void SetUp() override { bind(16, 14, 0); }
    void TearDown() override { hudCanvas = saved; }

    void bind(int32_t w, int32_t h, int32_t expand)
    {
        // Assigning new planes replaces the vectors' buffers, so the three pointers below have to
        // be taken afterwards. The new planes are all zero, which is why a test that rebinds for
        // each row needs no clear().
        planes = Planes(w, h);
        hudCanvas.width = w;
        hudCanvas.height = h;
        hudCanvas.red = planes.ch[0].data();
        hudCanvas.green = planes.ch[1].data();
        hudCanvas.blue = planes.ch[2].data();
        hudCanvas.expandRadius = expand;
        hudCanvas.digitScale = 1;
    }
    void clear(uint8_t r = 0, uint8_t g = 0, uint8_t b = 0)
    {
        // Fills the existing buffers in place, so the pointers held by hudCanvas stay valid.
        std::fill(planes.ch[0].begin(), planes.ch[0].end(), r);
        std::fill(planes.ch[1].begin(), planes.ch[1].end(), g);
        std::fill(planes.ch[2].begin(), planes.ch[2].end(), b);
    }
    // Pixels of a zero canvas that hold kColour; any other non-zero value fails.
    std::set<Pixel> painted()
    {
        std::set<Pixel> s;
        for (int64_t y = 0; y < planes.h; ++y)
            for (int64_t x = 0; x < planes.w; ++x) {
                // All three channels are read together because a pixel counts as painted only when
                // the whole colour matches. A partly written or blended pixel is reported as stray
                // and left out of the set.
                const uint8_t v[3] = {planes.at(0, x, y), planes.at(1, x, y), planes.at(2, x, y)};
                if (v[0] == kColour[0] && v[1] == kColour[1] && v[2] == kColour[2])
                    s.insert({x, y});
                else
                    EXPECT_TRUE(v[0] == 0 && v[1] == 0 && v[2] == 0) << "stray value at " << x << "," << y;
            }
        return s;
    }
    // Both corners are inclusive and the result is clipped to the canvas. The corners must be
    // given in ascending order: x0 > x1 yields an empty set, which the tables use to say that
    // nothing is expected.
    std::set<Pixel> block(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        std::set<Pixel> s;
        for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min<int64_t>(x1, planes.w - 1); ++x)
            for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min<int64_t>(y1, planes.h - 1); ++y)
                s.insert({x, y});
        return s;
    }
};

// The set is ordered by x and then y, so equal sets give equal strings, and a failed comparison
// prints the coordinates of both sides.
std::string str(const std::set<Pixel> &s)
{
    std::string out;
    for (auto &p : s)
        out += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
    return out;
}

// ---- Points ----------------------------------------------------------------

TEST_F(Primitives, PlotCoversTheClippedExpandedSquare)
{
    // Expected blocks are the square from x - expand to x + expand cut to 16x14. Radius 4 at
    // (19,6) spans columns 15 to 23 and leaves just column 15, rows 2 to 10; radius 1 at x = -2
    // ends at column -1 and leaves nothing.
    struct Row {
        int32_t expand, x, y;
        int64_t x0, y0, x1, y1; // expected block; x0 > x1 for none
    } rows[] = {
        {2, 0, 0, 0, 0, 2, 2},      {2, 10, 10, 8, 8, 12, 12},  {0, 3, 4, 3, 4, 3, 4},
        {0, -1, 0, 1, 0, 0, 0},     {0, 16, 0, 1, 0, 0, 0},     {0, 0, 14, 1, 0, 0, 0},
        {-1, 5, 5, 1, 0, 0, 0},     {1, -1, -1, 0, 0, 0, 0},    {3, 15, 13, 12, 10, 15, 13},
        {1, -2, 5, 1, 0, 0, 0},     {4, 19, 6, 15, 2, 15, 10},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("expand " + std::to_string(r.expand) + " at " + std::to_string(r.x) + "," +
                     std::to_string(r.y));
        bind(16, 14, r.expand);
        hudPlot(r.x, r.y, kColour);
        EXPECT_EQ(str(painted()), str(block(r.x0, r.y0, r.x1, r.y1)));
    }
}

TEST_F(Primitives, PlotBlendMixesOnePixelAndKeepsTheLowByte)
{
    // Each result is old * (1 - a) + colour * a, truncated. At 0.5, 100 and 51 give 75.5 and store
    // 75. At 2.0, 100 and 200 give -100 + 400 = 300, which stores 44; at -1.0, 200 and 100 give
    // 400 - 100 = 300 again.
    struct Row {
        uint8_t old[3], colour[3];
        double a;
        uint8_t want[3];
    } rows[] = {
        {{255, 0, 100}, {0, 255, 51}, 1.0, {0, 255, 51}},
        {{255, 0, 100}, {0, 255, 51}, 0.0, {255, 0, 100}},
        {{255, 0, 100}, {0, 255, 51}, 0.5, {127, 127, 75}},
        {{100, 200, 0}, {200, 100, 0}, 2.0, {44, 0, 0}},         // 300, 0, 0
        {{200, 10, 0}, {100, 0, 0}, -1.0, {44, 20, 0}},          // 300, 20, 0
        {{10, 20, 0}, {20, 10, 0}, 1e300, {255, 0, 0}},          // saturates both ways
        {{10, 20, 30}, {20, 10, 40}, NAN, {0, 0, 0}},            // NaN stores 0
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("opacity " + std::to_string(r.a));
        clear();
        // Just this pixel gets the old value and the rest stays zero. Once it is zeroed again
        // below, painted() must find an empty canvas, which shows that no neighbour was written.
        for (int c = 0; c < 3; ++c)
            planes.at(c, 4, 3) = r.old[c];
        hudPlotBlend(4, 3, r.colour, r.a);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(planes.at(c, 4, 3), r.want[c]) << "channel " << c;
        planes.at(0, 4, 3) = planes.at(1, 4, 3) = planes.at(2, 4, 3) = 0;
        EXPECT_TRUE(painted().empty()) << "only the one pixel changes";
    }
    // A radius of 3 would give a 7x7 square if blending honoured it. The three outside points lie
    // just past an edge: (16,0) without a bounds test would wrap to (0,1) in the row-major plane
    // and show up in the result.
    hudCanvas.expandRadius = 3;
    clear();
    hudPlotBlend(-1, 0, kColour, 1.0);
    hudPlotBlend(16, 0, kColour, 1.0);
    hudPlotBlend(0, 14, kColour, 1.0);
    hudPlotBlend(2, 2, kColour, 1.0);
    EXPECT_EQ(str(painted()), "(2,2)") << "never expanded, outside skipped";
}

// ---- Lines -----------------------------------------------------------------

struct LineRow {
    int32_t x0, y0, x1, y1;
    std::vector<Pixel> plots; // in order, repeats included
};

// Coordinates are written relative to a start at or near the origin. In the row to (4,-2) the
// short axis has half the extent, so y changes on every second step: its error reaches 4, which
// does not exceed n = 4, and passes it one step later.
const std::vector<LineRow> kLineRows = {
    {0, 0, 2, 2, {{0, 0}, {0, 0}, {1, 1}, {2, 2}}},
    {0, 0, 4, -2, {{0, 0}, {0, 0}, {1, 0}, {2, -1}, {3, -1}, {4, -2}}},
    {3, 0, 0, 0, {{3, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}},
    {0, 0, 3, 1, {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 1}}},
    {0, 0, 1, 3, {{0, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 3}}},
    {0, 0, -3, -2, {{0, 0}, {0, 0}, {-1, -1}, {-2, -1}, {-3, -2}}},
    {0, 0, 0, 3, {{0, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    {2, 2, 2, 2, {{2, 2}, {2, 2}}},
};

TEST_F(Primitives, LinePlotsTheSteppedSequence)
{
    // The table spans -3 to 4 on each axis, so an offset of 5 puts it between 2 and 9. Shifting
    // both ends leaves the steps unchanged because they depend on the differences alone.
    const int32_t ox = 5, oy = 5; // keep every row inside the canvas
    for (const LineRow &r : kLineRows) {
        SCOPED_TRACE(std::to_string(r.x0) + "," + std::to_string(r.y0) + " -> " + std::to_string(r.x1) +
                     "," + std::to_string(r.y1));
        std::set<Pixel> want;
        for (auto p : r.plots)
            want.insert({p.first + ox, p.second + oy});
        clear();
        hudLine(r.x0 + ox, r.y0 + oy, r.x1 + ox, r.y1 + oy, kColour);
        EXPECT_EQ(str(painted()), str(want));

        // Blending shows the repeats: white at 0.5 over black gives 127 for
        // one plot and 191 (127, then 191) for two.
        clear();
        hudLineBlend(r.x0 + ox, r.y0 + oy, r.x1 + ox, r.y1 + oy, kWhite, 0.5);
        for (int64_t y = 0; y < planes.h; ++y)
            for (int64_t x = 0; x < planes.w; ++x) {
                int count = 0;
                for (auto p : r.plots)
                    count += p.first + ox == x && p.second + oy == y;
                // The first blend gives 255 * 0.5 = 127.5, stored as 127. The second gives 63.5 +
                // 127.5 = 191, so the stored value tells how many times a pixel was plotted, which
                // the opaque line above cannot show.
                const int want1 = count == 0 ? 0 : count == 1 ? 127 : 191;
                ASSERT_EQ(planes.at(0, x, y), want1) << x << "," << y << " plotted " << count;
                ASSERT_EQ(planes.at(2, x, y), want1) << x << "," << y;
            }
    }
}

TEST_F(Primitives, HalfOpaqueWhiteLineBlendsItsStartTwice)
{
    // Five steps make seven plots over six pixels, the extra one at (1,1). The pixels at x = 0 and
    // x = 7 are checked as well, so a line that runs past either end fails.
    hudLineBlend(1, 1, 6, 1, kWhite, 0.5);
    EXPECT_EQ(planes.at(0, 1, 1), 191);
    EXPECT_EQ(planes.at(1, 1, 1), 191);
    for (int x = 2; x <= 6; ++x)
        EXPECT_EQ(planes.at(2, x, 1), 127) << x;
    EXPECT_EQ(planes.at(0, 0, 1), 0);
    EXPECT_EQ(planes.at(0, 7, 1), 0);
}

TEST_F(Primitives, LineIsThickenedByTheExpandRadiusAndVanishesBelowZero)
{
    bind(16, 14, 1);
    hudLine(3, 3, 6, 4, kColour); // plots (3,3) (3,3) (4,3) (5,3) (6,4)
    // The squares around (3,3), (4,3) and (5,3) merge into columns 2 to 6, rows 2 to 4; the one
    // around (6,4) adds columns 5 to 7, rows 3 to 5.
    std::set<Pixel> want = block(2, 2, 6, 4);
    for (auto p : block(5, 3, 7, 5))
        want.insert(p);
    EXPECT_EQ(str(painted()), str(want));

    // With a radius of -1 the square around each point is empty, so all four shapes built on
    // plotted points must leave the canvas blank.
    bind(16, 14, -1);
    hudLine(3, 3, 6, 4, kColour);
    hudRect(2, 2, 3, 3, kColour);
    hudCross(7, 7, 3, 3, kColour);
    hudCircle(7, 7, 3, kColour);
    EXPECT_TRUE(painted().empty());
}

// ---- Circle ----------------------------------------------------------------

TEST_F(Primitives, CircleSetsTheMidpointPoints)
{
    // Expands one offset (a, b) into its sign changes and their swapped forms, up to eight points.
    // The set removes the duplicates: (0,3) gives four points and (1,3) gives eight, the 12
    // counted at the end of the test.
    auto ring = [](std::initializer_list<Pixel> base) {
        std::set<Pixel> s;
        for (auto p : base)
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    s.insert({sx * p.first, sy * p.second});
                    s.insert({sy * p.second, sx * p.first});
                }
        return s;
    };
    struct Row {
        int32_t r, expand;
        std::set<Pixel> offsets;
    } rows[] = {
        {1, 0, ring({{0, 1}})},
        {0, 0, {}},
        {-2, 0, {}},
        {2, 0, ring({{0, 2}, {1, 2}})},
        {3, 0, ring({{0, 3}, {1, 3}})}, // no (2, 2): the loop stops before x == y
        {4, 0, ring({{0, 4}, {1, 4}, {2, 3}})},
        // Radius 1 thickened by 1: four 3x3 squares make a 5x5 plus.
        {1, 1, ring({{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}})},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("radius " + std::to_string(r.r) + " expand " + std::to_string(r.expand));
        bind(16, 14, r.expand);
        hudCircle(7, 6, r.r, kColour);
        std::set<Pixel> want;
        for (auto p : r.offsets)
            want.insert({p.first + 7, p.second + 6});
        EXPECT_EQ(str(painted()), str(want));
    }
    EXPECT_EQ(ring({{0, 3}, {1, 3}}).size(), 12u);
}

// ---- Rectangle, cross --------------------------------------------------------

TEST_F(Primitives, RectangleOutlinesIncludeBothFarEdges)
{
    // Builds the four sides separately from clipped blocks, so a side outside the canvas adds
    // nothing. For the row at (-3,-2) with w 20 and h 6 the far edges are x = 17 and y = 4, and
    // row 4 alone is visible.
    auto outline = [this](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        std::set<Pixel> s = block(x0, y0, x1, y0);
        for (auto p : block(x0, y1, x1, y1))
            s.insert(p);
        for (auto p : block(x0, y0, x0, y1))
            s.insert(p);
        for (auto p : block(x1, y0, x1, y1))
            s.insert(p);
        return s;
    };
    // The first four numbers are the arguments and the last four the sorted corners, since block()
    // needs ascending ranges. From (7,7) with h -4 and w -5 the outline runs from (2,3) to (7,7).
    struct Row {
        int32_t x, y, h, w;
        int64_t x0, y0, x1, y1;
    } rows[] = {
        {10, 10, 0, 0, 10, 10, 10, 10}, {2, 3, 4, 5, 2, 3, 7, 7},   {7, 7, -4, -5, 2, 3, 7, 7},
        {2, 3, 0, 3, 2, 3, 5, 3},       {2, 3, 5, 0, 2, 3, 2, 8},   {-3, -2, 6, 20, -3, -2, 17, 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y) + " h " + std::to_string(r.h) +
                     " w " + std::to_string(r.w));
        clear();
        hudRect(r.x, r.y, r.h, r.w, kColour);
        EXPECT_EQ(str(painted()), str(outline(r.x0, r.y0, r.x1, r.y1)));
    }
}

TEST_F(Primitives, CrossBarsUseHalvesTruncatedTowardZero)
{
    // An odd extent covers the same pixels as the even one just below it in size: h 5 and h 4 both
    // reach from 3 to 7, and h 1 halves to 0 and leaves the centre. A w of -7 halves to -3 and
    // gives columns 2 to 8.
    struct Row {
        int32_t h, w;
        int64_t top, bottom, left, right;
    } rows[] = {
        {0, 6, 5, 5, 2, 8},   {4, 0, 3, 7, 5, 5},   {5, 0, 3, 7, 5, 5},  {-5, 0, 3, 7, 5, 5},
        {0, 0, 5, 5, 5, 5},   {0, -7, 5, 5, 2, 8},  {1, 1, 5, 5, 5, 5},  {3, 2, 4, 6, 4, 6},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("h " + std::to_string(r.h) + " w " + std::to_string(r.w));
        clear();
        hudCross(5, 5, r.h, r.w, kColour);
        std::set<Pixel> want = block(5, r.top, 5, r.bottom);
        for (auto p : block(r.left, 5, r.right, 5))
            want.insert(p);
        EXPECT_EQ(str(painted()), str(want));
    }
    clear();
    hudCross(5, 5, 0, 6, kColour);
    // The zero-height bar is the centre pixel, which the horizontal bar also covers, so the total
    // is 7 and not 8.
    EXPECT_EQ(painted().size(), 7u) << "centre pixel plus a 7-pixel bar";
}

// ---- Transparent box, filled square -----------------------------------------

TEST_F(Primitives, TransparentBoxWeightsTheOldPixelByTheTransparency)
{
    // The value is old * T/100 + colour * (1 - T/100). For T 200, 200 and 10 give 400 - 10 = 390,
    // stored as 134; for T 300, 200 and 10 give 600 - 20 = 580, stored as 68.
    struct Row {
        uint8_t old[3], colour[3];
        int32_t T;
        uint8_t want[3];
    } rows[] = {
        {{255, 0, 101}, {0, 255, 0}, 50, {127, 127, 50}},
        {{200, 30, 7}, {30, 200, 9}, 100, {200, 30, 7}},
        {{200, 30, 7}, {30, 200, 9}, 0, {30, 200, 9}},
        {{100, 200, 0}, {50, 10, 0}, 200, {150, 134, 0}},   // 2 old - colour
        {{200, 0, 0}, {10, 0, 0}, 300, {68, 0, 0}},         // 580 keeps its low byte
        {{100, 10, 0}, {0, 20, 0}, -100, {156, 30, 0}},     // -100 and 30
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("T " + std::to_string(r.T));
        // The whole canvas takes the old colour, so the loop can check that pixels outside the box
        // kept it.
        clear(r.old[0], r.old[1], r.old[2]);
        hudTransparentBox(4, 5, 2, 3, r.colour, r.T);
        for (int64_t y = 0; y < planes.h; ++y)
            for (int64_t x = 0; x < planes.w; ++x) {
                const bool in = x >= 4 && x <= 6 && y >= 5 && y <= 6; // 3 columns, 2 rows
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(planes.at(c, x, y), in ? r.want[c] : r.old[c])
                        << x << "," << y << " channel " << c;
            }
    }
}

TEST_F(Primitives, EmptyBoxesAndSquaresDrawNothing)
{
    // The pairs are height then width. The box is drawn at transparency 0, which would show as
    // plain kColour if a single pixel were written.
    const int32_t sizes[][2] = {{0, 3}, {3, 0}, {-1, 3}, {3, -1}, {INT32_MIN, INT32_MIN}};
    bind(16, 14, 2);
    for (auto s : sizes)
        hudTransparentBox(4, 4, s[0], s[1], kColour, 0);
    for (int32_t size : {0, -1, INT32_MIN})
        hudFillSquare(4, 4, size, kColour);
    EXPECT_TRUE(painted().empty());
}

TEST_F(Primitives, FillSquareIsOpaqueClippedAndNeverExpanded)
{
    // The square covers size pixels from x and y onward. Size 3 at (-1,-1) spans -1 to 1 and shows
    // columns and rows 0 and 1; size 2 at (15,13) shows just the corner pixel.
    struct Row {
        int32_t x, y, size;
        int64_t x0, y0, x1, y1;
    } rows[] = {
        {-1, -1, 3, 0, 0, 1, 1}, {15, 13, 2, 15, 13, 15, 13}, {4, 5, 1, 4, 5, 4, 5}, {2, 3, 4, 2, 3, 5, 6},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y) + " size " + std::to_string(r.size));
        bind(16, 14, 3);
        // A background of three small distinct values exposes pixels changed outside the square,
        // where the radius of 3 set above would reach if it were applied.
        clear(1, 2, 3);
        hudFillSquare(r.x, r.y, r.size, kColour);
        for (int64_t y = 0; y < planes.h; ++y)
            for (int64_t x = 0; x < planes.w; ++x) {
                const bool in = x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
                ASSERT_EQ(planes.at(0, x, y), in ? 200 : 1) << x << "," << y;
                ASSERT_EQ(planes.at(2, x, y), in ? 50 : 3) << x << "," << y;
            }
    }
}

// ---- Rotation --------------------------------------------------------------

TEST(Rotation, TurnsClockwiseOnScreen)
{
    const double pi = 3.14159265358979323846;
    // Rows hold the point, the angle and the expected result. With y growing downward, (10,0) by a
    // quarter turn goes to (0,10). The row with INT32_MIN and INT32_MAX at angle 0 must come back
    // unchanged, so the arithmetic cannot wrap in 32 bits.
    struct Row {
        int32_t a, b;
        double angle, x, y;
    } rows[] = {
        {10, 0, pi / 2, 0, 10}, {0, 10, pi / 2, -10, 0}, {3, 4, 0, 3, 4},
        {1, 0, pi, -1, 0},      {7, -2, -pi / 2, -2, -7}, {INT32_MIN, INT32_MAX, 0, -2147483648.0, 2147483647.0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.a) + "," + std::to_string(r.b) + " by " + std::to_string(r.angle));
        // A tolerance is needed because pi / 2 is not exact in a double, so its cosine is a tiny
        // non-zero number.
        EXPECT_NEAR(rotateX(r.a, r.b, r.angle), r.x, 1e-9);
        EXPECT_NEAR(rotateY(r.a, r.b, r.angle), r.y, 1e-9);
    }
    // The exact two-product forms, which truncating callers depend on.
    volatile double angle = 0.7; // computed at run time, like the callers'
    const double t = angle;
    // Compared for exact equality on purpose: a result that differs in its last bit could fall on
    // the other side of a whole number and truncate to a different pixel.
    EXPECT_EQ(rotateX(123, -45, t), 123 * cos(t) - -45 * sin(t));
    EXPECT_EQ(rotateY(123, -45, t), 123 * sin(t) + -45 * cos(t));
    EXPECT_GT(rotateY(1, 0, 0.1), 0.0) << "positive angles turn x toward +y";
}

// ---- Degenerate canvases -----------------------------------------------------

TEST_F(Primitives, AnEmptyCanvasIsNeverWritten)
{
    // Each plane is a single byte. Index 0 exists even though the canvas has no pixels, so a write
    // at (0,0) would change one of these values.
    uint8_t r = 77, g = 77, b = 77;
    const int32_t sizes[][2] = {{5, 0}, {0, 5}, {-3, 4}};
    for (auto s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        // The canvas is pointed at locals of this test. TearDown() restores the saved canvas
        // afterwards, so the pointers are not left behind.
        hudCanvas = {s[0], s[1], &r, &g, &b, 1, 1};
        hudPlot(0, 0, kColour);
        hudPlotBlend(0, 0, kColour, 1.0);
        hudLine(-5, -5, 5, 5, kColour);
        hudLineBlend(-5, -5, 5, 5, kColour, 1.0);
        hudCircle(0, 0, 1, kColour);
        hudRect(0, 0, 2, 2, kColour);
        hudCross(0, 0, 2, 2, kColour);
        hudTransparentBox(0, 0, 2, 2, kColour, 0);
        hudFillSquare(0, 0, 2, kColour);
        EXPECT_EQ(r + g + b, 3 * 77);
    }
}

// ---- 32-bit overflow and huge values -----------------------------------------
//
// Each must finish at once and paint only what is visible. Several rows are
// chosen so that a 32-bit wrap of x + w or y - h/2 would paint in view.

TEST_F(Primitives, HugeAndOverflowingShapesPaintOnlyTheirVisiblePart)
{
    const int32_t W = 13, H = 9;
    auto all = [](int64_t, int64_t) { return true; };
    auto none = [](int64_t, int64_t) { return false; };
    // The rectangle from x = 5 with w INT32_MAX shows why these rows matter: x + w is 2147483652,
    // which wraps to -2147483644 in 32 bits. The horizontal edges would then run left and paint
    // columns 0 to 5 instead of 5 to 12.
    struct Row {
        const char *what;
        int32_t expand;
        // The call is stored and not made while the table is built, because each shape must be
        // drawn after bind() has set the canvas and radius of its row.
        std::function<void()> draw;
        // Says for each canvas pixel whether it should be painted. For the plot of radius 1000000
        // at (-999998,-1000000) the far corner is (2,0), which leaves columns 0 to 2 of row 0.
        std::function<bool(int64_t, int64_t)> set;
    } rows[] = {
        {"line -2e9 -> 2e9 rising by one", 0, [] { hudLine(-2000000000, 0, 2000000000, 1, kColour); },
         [](int64_t, int64_t y) { return y == 0; }},
        {"full-range diagonal", 0, [] { hudLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, kColour); },
         [](int64_t x, int64_t y) { return x == y; }},
        {"full-range anti-diagonal misses", 0,
         [] { hudLine(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, kColour); }, none},
        {"full-range vertical", 0, [] { hudLine(5, INT32_MIN, 5, INT32_MAX, kColour); },
         [](int64_t x, int64_t) { return x == 5; }},
        {"line with the largest expand", INT32_MAX, [] { hudLine(-3, -3, -2, -2, kColour); }, all},
        {"long line with the largest expand", INT32_MAX,
         [] { hudLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, kColour); }, all},
        {"top of a circle of radius 2^31-1", 0, [] { hudCircle(0, INT32_MAX, INT32_MAX, kColour); },
         [](int64_t, int64_t y) { return y == 0; }},
        {"left of a circle of radius 1e9", 0, [] { hudCircle(1000000003, 4, 1000000000, kColour); },
         [](int64_t x, int64_t) { return x == 3; }},
        {"canvas inside a circle of radius 1e9", 0, [] { hudCircle(6, 4, 1000000000, kColour); }, none},
        {"circle at the far corner", 0, [] { hudCircle(INT32_MAX, INT32_MAX, INT32_MAX, kColour); }, none},
        {"circle with the largest expand", INT32_MAX, [] { hudCircle(0, 0, INT32_MAX, kColour); }, all},
        {"plot radius 1e6", 1000000, [] { hudPlot(3, 4, kColour); }, all},
        {"plot radius 1e6 at the corner", 1000000, [] { hudPlot(-999998, -1000000, kColour); },
         [](int64_t x, int64_t y) { return x <= 2 && y == 0; }},
        {"plot radius 2^31-1 from the far corner", INT32_MAX,
         [] { hudPlot(INT32_MAX, INT32_MAX, kColour); }, all},
        {"plot radius 2^31-1 left of the canvas", INT32_MAX, [] { hudPlot(INT32_MIN, 0, kColour); },
         none},
        {"rectangle whose x + w passes 2^31", 0, [] { hudRect(5, 2, 3, INT32_MAX, kColour); },
         [](int64_t x, int64_t y) { return (x >= 5 && (y == 2 || y == 5)) || (x == 5 && y >= 2 && y <= 5); }},
        {"rectangle whose x + w passes -2^31", 0, [] { hudRect(INT32_MIN, 3, 2, INT32_MIN, kColour); },
         none},
        {"cross whose y - h/2 passes -2^31", 0, [] { hudCross(3, INT32_MIN, INT32_MAX, 0, kColour); },
         none},
        {"cross whose x + w/2 passes 2^31", 0, [] { hudCross(INT32_MAX, 3, 0, INT32_MAX, kColour); },
         none},
        {"cross of the largest extents", 0, [] { hudCross(4, 3, INT32_MAX, INT32_MAX, kColour); },
         [](int64_t x, int64_t y) { return x == 4 || y == 3; }},
        {"transparent box of 2e9", 0,
         [] { hudTransparentBox(-1000000000, -1000000000, 2000000000, 2000000000, kColour, 0); }, all},
        {"transparent box whose far edge passes 2^31", 0,
         [] { hudTransparentBox(5, 2, INT32_MAX, INT32_MAX, kColour, 0); },
         [](int64_t x, int64_t y) { return x >= 5 && y >= 2; }},
        {"fill square whose far edge passes 2^31", 0, [] { hudFillSquare(5, 2, INT32_MAX, kColour); },
         [](int64_t x, int64_t y) { return x >= 5 && y >= 2; }},
        {"fill square of 2^31-1 from -1e9", 0, [] { hudFillSquare(-1000000000, -1000000000, INT32_MAX, kColour); },
         all},
        {"fill square beyond the right edge", 0, [] { hudFillSquare(INT32_MAX, 0, INT32_MAX, kColour); }, none},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        bind(W, H, r.expand);
        r.draw();
        std::set<Pixel> want;
        for (int64_t y = 0; y < H; ++y)
            for (int64_t x = 0; x < W; ++x)
                if (r.set(x, y))
                    want.insert({x, y});
        EXPECT_EQ(str(painted()), str(want));
    }
}

// The circle's row at step x is the largest y with y * (y - 1) < r^2 - x^2
// (the sweep below holds that against the plain loop); here by bisection in
// integers only, for radii whose squares are far beyond a double's 2^53.
uint64_t exactCircleY(uint64_t rr)
{
    // The argument must be at least 1, since 1 * 0 < rr has to hold for lo. The upper bound fails
    // for any radius below 2^31 because (2^31 + 1) * 2^31 exceeds 2^62, and that product still
    // fits in 64 bits. For radius 4 at step 2, rr is 12: 3 * 2 = 6 passes, 4 * 3 = 12 does not,
    // and the row is 3.
    uint64_t lo = 1, hi = (uint64_t{1} << 31) + 1; // lo satisfies, hi does not
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        (mid * (mid - 1) < rr ? lo : hi) = mid;
    }
    return lo;
}

TEST_F(Primitives, HugeCirclesSettleTheirRowsExactly)
{
    // Radii near 2^31 and steps x where r^2 - x^2 = m (m - 1): the square root
    // in doubles rounds up to m - 1/2 and would put the arc one row too high.
    const struct {
        int32_t r;
        int64_t x;
    } rows[] = {{2146876583, 3757087}, {2147115701, 36700151}, {2146682873, 5694347}, {2145984887, 43940477}};
    for (const auto &row : rows) {
        SCOPED_TRACE("radius " + std::to_string(row.r) + " step " + std::to_string(row.x));
        const uint64_t rr = static_cast<uint64_t>(row.r) * static_cast<uint64_t>(row.r);
        const uint64_t ux = static_cast<uint64_t>(row.x);
        const uint64_t y = exactCircleY(rr - ux * ux);
        // Checks the choice of row before relying on it. With m = y + 1, the remainder m (m - 1)
        // equals (m - 1/2)^2 - 1/4, so its root lies below the halfway point by far less than a
        // double can resolve at this size.
        ASSERT_EQ(y * (y + 1), rr - ux * ux) << "the row sits right on the rounding edge";
        // Put step x of the upper-right arc on pixel (6, 4).
        const int64_t xc = 6 - row.x, yc = 4 + static_cast<int64_t>(y);
        bind(13, 9, 0);
        hudCircle(static_cast<int32_t>(xc), static_cast<int32_t>(yc), row.r, kColour);
        std::set<Pixel> want;
        for (int64_t c = 0; c < 13; ++c) {
            // Columns left and right of 6 are the neighbouring steps of the same arc; c - xc is
            // positive because the centre lies far to the left. The other seven arcs are far
            // outside this 13x9 canvas.
            const uint64_t step = static_cast<uint64_t>(c - xc);
            const int64_t py = yc - static_cast<int64_t>(exactCircleY(rr - step * step));
            if (py >= 0 && py < 9)
                want.insert({c, py});
        }
        // Guards the expectation itself: the pixel on the rounding edge must be in view, or the
        // comparison below would not test it.
        EXPECT_EQ(want.count({6, 4}), 1u);
        EXPECT_EQ(str(painted()), str(want));
    }
}

TEST_F(Primitives, HugeBlendedLinesBlendEachVisiblePixelOnce)
{
    // The doubled plot happens at the start of a line, which is off the canvas in each row here. A
    // visible pixel must therefore hold 127, and 191 would mean that the clipped entry blended it
    // twice.
    struct Row {
        int32_t x0, y0, x1, y1;
        std::function<bool(int64_t, int64_t)> on;
    } rows[] = {
        {-2000000000, 0, 2000000000, 1, [](int64_t, int64_t y) { return y == 0; }},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, [](int64_t x, int64_t y) { return x == y; }},
        {INT32_MAX, 7, INT32_MIN, 7, [](int64_t, int64_t y) { return y == 7; }},
        {2, INT32_MAX, 2, INT32_MIN, [](int64_t x, int64_t) { return x == 2; }},
        {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, [](int64_t, int64_t) { return false; }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.x0) + "," + std::to_string(r.y0) + " -> " + std::to_string(r.x1) +
                     "," + std::to_string(r.y1));
        bind(13, 9, 0);
        hudLineBlend(r.x0, r.y0, r.x1, r.y1, kWhite, 0.5);
        for (int64_t y = 0; y < 9; ++y)
            for (int64_t x = 0; x < 13; ++x)
                ASSERT_EQ(planes.at(1, x, y), r.on(x, y) ? 127 : 0) << x << "," << y;
    }
}

// ---- The sweep against the reference ------------------------------------------

struct Sweep : Primitives {
    // The seed is fixed and the generator is a fixture member, so each sweep test begins from the
    // same state and a failure repeats on the next run with the same library.
    std::mt19937 rng{20240611u};
    Planes expected{1, 1};

    // Both ends are included, so uni(0, 3) has four outcomes and array indices need the size minus
    // one.
    int64_t uni(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

    // A random small canvas with a random background, copied to `expected`.
    void start(int32_t expand)
    {
        static const int32_t sizes[][2] = {{1, 1}, {2, 3}, {7, 5}, {13, 9}, {9, 13}, {16, 2}};
        // The range of the draw must follow the number of entries in the table, so adding a size
        // means changing the 5.
        const auto &s = sizes[uni(0, 5)];
        bind(s[0], s[1], expand);
        for (auto &p : planes.ch)
            for (auto &v : p)
                v = static_cast<uint8_t>(uni(0, 255));
        // A deep copy, taken after the random fill. From here the module writes to planes and the
        // reference to expected, both starting from the same background, so old pixel values
        // matter to blends.
        expected = planes;
    }
    // Mostly near the canvas, sometimes far outside it.
    int32_t coord(int32_t side)
    {
        // About half of the coordinates fall within six pixels of the canvas, a quarter within
        // forty, and a quarter up to 3000 away. Without this bias most shapes would miss such
        // small canvases and compare nothing.
        switch (uni(0, 3)) {
        case 0:
            return static_cast<int32_t>(uni(-3000, 3000));
        case 1:
            return static_cast<int32_t>(uni(-40, 40 + side));
        default:
            return static_cast<int32_t>(uni(-6, side + 5));
        }
    }
    void colour(uint8_t c[3])
    {
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<uint8_t>(uni(0, 255));
    }
    // Compares the module's canvas with the reference one, naming the call.
    void check(const std::string &call)
    {
        // Stops at the first difference so that one bad call gives one message. Nothing is
        // resynchronised, so a second call on the same canvas would report the same pixel again;
        // start() gives both sides a fresh picture.
        for (int c = 0; c < 3; ++c)
            for (int64_t y = 0; y < planes.h; ++y)
                for (int64_t x = 0; x < planes.w; ++x)
                    if (planes.at(c, x, y) != expected.at(c, x, y)) {
                        ADD_FAILURE() << call << " on " << planes.w << "x" << planes.h << " expand "
                                      << hudCanvas.expandRadius << ": pixel " << x << "," << y << " channel "
                                      << c << " is " << int(planes.at(c, x, y)) << ", reference "
                                      << int(expected.at(c, x, y));
                        failures++;
                        return;
                    }
    }
    int failures = 0;
    // Ends a sweep after the sixth failure, so that a systematic error does not print thousands of
    // messages.
    bool tooMany() { return failures > 5; }
    std::string args(std::initializer_list<int64_t> v)
    {
        std::string s;
        // The first number gets the opening bracket and later ones a comma, so 3 and 4 become
        // "(3,4)". The list is expected to hold at least one value.
        for (auto x : v)
            s += (s.empty() ? "(" : ",") + std::to_string(x);
        return s + ")";
    }
};

TEST_F(Sweep, PlotsMatchTheReference)
{
    for (int i = 0; i < 4000 && !tooMany(); ++i) {
        const int32_t e = static_cast<int32_t>(uni(-1, 4));
        // Every fiftieth pass uses a radius of 5 to 40, which can cover a whole small canvas from
        // outside. The other passes range from -1, which draws nothing, to 4.
        start(i % 50 == 0 ? static_cast<int32_t>(uni(5, 40)) : e);
        Ref ref{expected, hudCanvas.expandRadius};
        uint8_t c[3];
        colour(c);
        const int32_t x = coord(planes.w), y = coord(planes.h);
        if (i % 2) {
            // Odd passes blend, cycling through an opacity of 0.5, then 1.0, then a random one.
            // The random range goes beyond 0 to 1 on both sides, so the low-byte wrapping is
            // compared too.
            const double a = i % 6 == 1 ? 0.5 : i % 6 == 3 ? 1.0 : real(-1.5, 2.5);
            hudPlotBlend(x, y, c, a);
            ref.plotBlend(x, y, c, a);
            check("hudPlotBlend" + args({x, y}) + " a " + std::to_string(a));
        } else {
            hudPlot(x, y, c);
            ref.plot(x, y, c);
            check("hudPlot" + args({x, y}));
        }
    }
}

TEST_F(Sweep, LinesMatchTheReference)
{
    for (int i = 0; i < 8000 && !tooMany(); ++i) {
        start(static_cast<int32_t>(uni(-1, 4)));
        Ref ref{expected, hudCanvas.expandRadius};
        uint8_t c[3];
        colour(c);
        int32_t x0 = coord(planes.w), y0 = coord(planes.h), x1, y1;
        if (i % 3 == 0) {
            // Through a point near the canvas from far away on both sides.
            const int32_t px = static_cast<int32_t>(uni(-2, planes.w + 1));
            const int32_t py = static_cast<int32_t>(uni(-2, planes.h + 1));
            x0 = static_cast<int32_t>(uni(-3000, 3000));
            y0 = static_cast<int32_t>(uni(-3000, 3000));
            // Mirrors the start through (px, py), so the line passes close to that point: px 4 and
            // x0 -1000 give x1 = 1008. The shift of up to one pixel varies the slope and how the
            // error terms fall near the canvas.
            x1 = 2 * px - x0 + static_cast<int32_t>(uni(-1, 1));
            y1 = 2 * py - y0 + static_cast<int32_t>(uni(-1, 1));
        } else {
            x1 = coord(planes.w);
            y1 = coord(planes.h);
        }
        const std::string a = args({x0, y0, x1, y1});
        if (i % 2) {
            // The first opacity shows double plots clearly; the random ones also compare how each
            // blend is rounded and wrapped.
            const double op = i % 10 == 1 ? 0.5 : real(-1.5, 2.5);
            hudLineBlend(x0, y0, x1, y1, c, op);
            ref.line(x0, y0, x1, y1, c, true, op);
            check("hudLineBlend" + a + " a " + std::to_string(op));
        } else {
            hudLine(x0, y0, x1, y1, c);
            ref.line(x0, y0, x1, y1, c);
            check("hudLine" + a);
        }
    }
}

TEST_F(Sweep, LongLinesFromFarAwayMatchTheReference)
{
    // Extents up to 10^6: the entry pass is found in closed form far from
    // the start, and the error terms must come out exact there.
    for (int i = 0; i < 40 && !tooMany(); ++i) {
        start(static_cast<int32_t>(uni(0, 2)));
        Ref ref{expected, hudCanvas.expandRadius};
        const int32_t px = static_cast<int32_t>(uni(0, planes.w - 1));
        const int32_t py = static_cast<int32_t>(uni(0, planes.h - 1));
        const int32_t x0 = static_cast<int32_t>(uni(-500000, 500000));
        const int32_t y0 = static_cast<int32_t>(uni(-500000, 500000));
        // The same mirroring as in the shorter sweep, with starts up to 500000 away, so the canvas
        // is met about halfway along. The reference walks the full length, which is why there are
        // just 40 rounds.
        const int32_t x1 = 2 * px - x0 + static_cast<int32_t>(uni(-2, 2));
        const int32_t y1 = 2 * py - y0 + static_cast<int32_t>(uni(-2, 2));
        const std::string a = args({x0, y0, x1, y1});
        // Both 0.375 and 0.625 are exact in binary, so the blend of byte values has no rounding
        // error before truncation and a mismatch points at the stepping.
        hudLineBlend(x0, y0, x1, y1, kWhite, 0.375);
        ref.line(x0, y0, x1, y1, kWhite, true, 0.375);
        check("hudLineBlend" + a);
        // Drawn on top of the blended line with the ends swapped, which is a different walk: (0,0)
        // to (3,1) visits (1,0) and (2,0), while the way back visits (2,1) and (1,1).
        hudLine(x1, y1, x0, y0, kColour);
        ref.line(x1, y1, x0, y0, kColour);
        check("hudLine" + a);
    }
}

TEST_F(Sweep, CirclesMatchTheReference)
{
    for (int i = 0; i < 3000 && !tooMany(); ++i) {
        // One round in forty uses a thick outline with a radius of up to 300, larger than the
        // canvas itself; the rest use -1 to 4.
        start(i % 40 == 0 ? static_cast<int32_t>(uni(5, 300)) : static_cast<int32_t>(uni(-1, 4)));
        Ref ref{expected, hudCanvas.expandRadius};
        uint8_t c[3];
        colour(c);
        int32_t xc, yc, r;
        if (i % 2) {
            // Zero and negative radii are included, where both sides must leave the background
            // alone.
            r = static_cast<int32_t>(uni(-2, 30));
            xc = coord(planes.w);
            yc = coord(planes.h);
        } else {
            // A large circle whose arc passes near the canvas at a random
            // angle, octant ends included.
            r = static_cast<int32_t>(uni(30, 5000));
            const double t = real(0, 6.283185307179586);
            // Subtracting the arc point at angle t from a target near the canvas gives the centre.
            // With r 1000 and t 0, a target column of 5 puts the centre at -995, so the arc
            // crosses the view although the centre is far away.
            xc = static_cast<int32_t>(uni(-2, planes.w + 1) - llround(r * cos(t)));
            yc = static_cast<int32_t>(uni(-2, planes.h + 1) - llround(r * sin(t)));
        }
        hudCircle(xc, yc, r, c);
        ref.circle(xc, yc, r, c);
        check("hudCircle" + args({xc, yc, r}));
    }
}

TEST_F(Sweep, RectanglesAndCrossesMatchTheReference)
{
    for (int i = 0; i < 4000 && !tooMany(); ++i) {
        start(static_cast<int32_t>(uni(-1, 4)));
        Ref ref{expected, hudCanvas.expandRadius};
        uint8_t c[3];
        colour(c);
        const int32_t x = coord(planes.w), y = coord(planes.h);
        // Even rounds draw crosses and odd ones rectangles, so these choices give every second
        // cross a long vertical bar and every second rectangle a long width. The remaining sizes
        // stay within 20 and may be zero or negative.
        const int32_t h = static_cast<int32_t>(i % 4 == 0 ? uni(-6000, 6000) : uni(-20, 20));
        const int32_t w = static_cast<int32_t>(i % 4 == 1 ? uni(-6000, 6000) : uni(-20, 20));
        if (i % 2) {
            hudRect(x, y, h, w, c);
            ref.rect(x, y, h, w, c);
            check("hudRect" + args({x, y, h, w}));
        } else {
            hudCross(x, y, h, w, c);
            ref.cross(x, y, h, w, c);
            check("hudCross" + args({x, y, h, w}));
        }
    }
}

TEST_F(Sweep, BoxesAndSquaresMatchTheReference)
{
    // Ordinary percentages are mixed with extreme ones. INT32_MAX weights the old byte by about 21
    // million, so values reach several thousand million: too large for 32 bits, but within the
    // int64_t that byte() converts through.
    static const int32_t transparencies[] = {-150,      -1,        0,         1,
                                             33,        50,        67,        99,
                                             100,       101,       250,       104857599,
                                             104857600, INT32_MAX, INT32_MIN, -104857601};
    for (int i = 0; i < 4000 && !tooMany(); ++i) {
        start(static_cast<int32_t>(uni(-1, 4)));
        Ref ref{expected, hudCanvas.expandRadius};
        uint8_t c[3];
        colour(c);
        // Positions and sizes stay small here because the reference visits each pixel of the
        // shape, visible or not.
        const int32_t x = static_cast<int32_t>(uni(-20, 30)), y = static_cast<int32_t>(uni(-20, 30));
        if (i % 2) {
            const int32_t h = static_cast<int32_t>(uni(-5, 40)), w = static_cast<int32_t>(uni(-5, 40));
            // Rounds with i % 4 equal to 1 pick from the table and those with 3 use a random
            // transparency, reaching below 0 and above 100 so that extrapolated results are
            // compared as well.
            const int32_t T = i % 4 == 1 ? transparencies[uni(0, static_cast<int64_t>(std::size(transparencies)) - 1)]
                                         : static_cast<int32_t>(uni(-300, 400));
            hudTransparentBox(x, y, h, w, c, T);
            ref.box(x, y, h, w, c, T);
            check("hudTransparentBox" + args({x, y, h, w}) + " T " + std::to_string(T));
        } else {
            // Sizes from -3 to 0 must draw nothing. The canvas still has a random expand radius,
            // which the reference ignores for squares, so a thickened edge would show as a
            // mismatch.
            const int32_t size = static_cast<int32_t>(uni(-3, 40));
            hudFillSquare(x, y, size, c);
            ref.fillSquare(x, y, size, c);
            check("hudFillSquare" + args({x, y, size}));
        }
    }
}

} // namespace
