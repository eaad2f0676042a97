/* Raster primitives.
 *
 * Sections:
 *   1. Canvas access and the double-to-byte conversion
 *   2. Points: hudPlot, hudPlotBlend
 *   3. Opaque stamping of monotone paths (the union of plotted squares)
 *   4. Lines: hudLine, hudLineBlend
 *   5. Circle: hudCircle
 *   6. Rectangle, cross, transparent box, filled square
 *   7. Rotation
 *
 * Every shape gives exactly the pixels of its pixel-by-pixel loop, but is
 * clipped in advance so that its cost follows the visible part, not the
 * coordinates: a line from -2e9 to 2e9, a circle of radius 1e9 or a plot
 * radius of 1e6 costs what lands in the canvas. All coordinate sums are
 * formed in 64 bits, so no 32-bit input overflows or wraps into view.
 *
 * Opaque shapes (everything drawn with hudPlot) are painted as the union of
 * their plotted squares: every plot has the same colour and replaces the
 * pixel, so neither the order nor the repetition of plots can be seen. The
 * blended line is the exception: a pixel blended twice differs from one
 * blended once, so it walks its visible plots one by one, repeats included.
 */
#include "render/primitives.h"

#include <math.h>
#include <string.h>

#include "render/hud_canvas.h"

/* ---- 1. Canvas access and the double-to-byte conversion --------------- */

static bool canvasEmpty()
{
    return hudCanvas.width <= 0 || hudCanvas.height <= 0 || !hudCanvas.red ||
           !hudCanvas.green || !hudCanvas.blue;
}

/* Caller guarantees 0 <= x < width and 0 <= y < height. */
static size_t pixelIndex(int64_t x, int64_t y)
{
    return static_cast<size_t>(y) * static_cast<size_t>(hudCanvas.width) + static_cast<size_t>(x);
}

/* The low 8 bits of trunc(v). Results outside 0..255 only come from
 * opacities or transparencies outside their natural range; they are cut to
 * 8 bits rather than clamped. Values beyond int64 saturate and NaN gives 0,
 * so no input reaches an undefined conversion. */
static uint8_t lowByte(double v)
{
    int64_t t;
    if (!(v == v))
        t = 0;
    else if (v >= 9223372036854775807.0) /* 2^63 */
        t = INT64_MAX;
    else if (v <= -9223372036854775808.0)
        t = INT64_MIN;
    else
        t = static_cast<int64_t>(v);
    return static_cast<uint8_t>(static_cast<uint64_t>(t) & 0xffu);
}

static int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }
static int64_t max64(int64_t a, int64_t b) { return a > b ? a : b; }

/* Paints the inclusive rectangle [x0, x1] x [y0, y1], clipped once. */
static void fillRect(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const uint8_t colour[3])
{
    x0 = max64(x0, 0);
    y0 = max64(y0, 0);
    x1 = min64(x1, hudCanvas.width - 1);
    y1 = min64(y1, hudCanvas.height - 1);
    if (x0 > x1 || y0 > y1)
        return;
    const size_t n = static_cast<size_t>(x1 - x0 + 1);
    for (int64_t y = y0; y <= y1; ++y) {
        const size_t i = pixelIndex(x0, y);
        memset(hudCanvas.red + i, colour[0], n);
        memset(hudCanvas.green + i, colour[1], n);
        memset(hudCanvas.blue + i, colour[2], n);
    }
}

/* The (2r+1)^2 square of one plot, r = expandRadius >= 0. */
static void plotSquare(int64_t x, int64_t y, int64_t r, const uint8_t colour[3])
{
    fillRect(x - r, y - r, x + r, y + r, colour);
}

static void blendPixel(int64_t x, int64_t y, const uint8_t colour[3], double a)
{
    const size_t i = pixelIndex(x, y);
    uint8_t *planes[3] = {hudCanvas.red, hudCanvas.green, hudCanvas.blue};
    for (int c = 0; c < 3; ++c) {
        const double old = planes[c][i];
        planes[c][i] = lowByte(old * (1 - a) + static_cast<double>(colour[c]) * a);
    }
}

/* ---- 2. Points ------------------------------------------------------- */

void hudPlot(int32_t x, int32_t y, const uint8_t colour[3])
{
    if (canvasEmpty())
        return;
    const int32_t r = hudCanvas.expandRadius;
    // Fast path: the common unexpanded point inside the canvas.
    if (r == 0 && x >= 0 && x < hudCanvas.width && y >= 0 && y < hudCanvas.height) {
        const size_t i = pixelIndex(x, y);
        hudCanvas.red[i] = colour[0];
        hudCanvas.green[i] = colour[1];
        hudCanvas.blue[i] = colour[2];
        return;
    }
    if (r < 0)
        return;
    plotSquare(x, y, r, colour);
}

void hudPlotBlend(int32_t x, int32_t y, const uint8_t colour[3], double opacity)
{
    if (canvasEmpty() || x < 0 || x >= hudCanvas.width || y < 0 || y >= hudCanvas.height)
        return;
    blendPixel(x, y, colour, opacity);
}

/* ---- 3. Opaque stamping of monotone paths ------------------------------
 *
 * A path is a sequence of points s = 0..last whose "fast" coordinate is
 * fastOrigin + fastSign * s and whose "slow" coordinate is slowOrigin +
 * slowSign * slowOffset(s), slowOffset monotone and changing by at most 1
 * per step. Lines (fast = the longer axis) and circle octants (fast = the
 * axis that moves every step) are such paths.
 *
 * Stamping a (2r+1)^2 square on every point then covers, on each canvas
 * line c across the fast axis, exactly one span: the points with fast
 * coordinate within r of c are a run of consecutive steps, their slow
 * coordinates a run of consecutive integers, so the union of their squares
 * is [lowest - r, highest + r]. One span per visible canvas line, whatever
 * the path's length or r. */

struct StampPath {
    bool fastIsX;
    int64_t fastOrigin;
    int64_t fastSign; /* +1 or -1 */
    int64_t slowOrigin;
    int64_t slowSign; /* +1 or -1 */
    int64_t last;     /* steps 0..last, last >= 0 */
    int64_t (*slowOffset)(const StampPath &, int64_t step);
    uint64_t p, q; /* parameters of slowOffset */
};

static void stampPath(const StampPath &path, int64_t r, const uint8_t colour[3])
{
    const int64_t fastLimit = path.fastIsX ? hudCanvas.width : hudCanvas.height;
    const int64_t slowLimit = path.fastIsX ? hudCanvas.height : hudCanvas.width;
    const int64_t fastEnd = path.fastOrigin + path.fastSign * path.last;
    const int64_t cFirst = max64(min64(path.fastOrigin, fastEnd) - r, 0);
    const int64_t cLast = min64(max64(path.fastOrigin, fastEnd) + r, fastLimit - 1);
    for (int64_t c = cFirst; c <= cLast; ++c) {
        // The steps whose fast coordinate lies in [c - r, c + r].
        int64_t s0, s1;
        if (path.fastSign > 0) {
            s0 = c - r - path.fastOrigin;
            s1 = c + r - path.fastOrigin;
        } else {
            s0 = path.fastOrigin - c - r;
            s1 = path.fastOrigin - c + r;
        }
        s0 = max64(s0, 0);
        s1 = min64(s1, path.last);
        if (s0 > s1)
            continue; // cannot happen inside [cFirst, cLast]; kept as a guard
        const int64_t v0 = path.slowOrigin + path.slowSign * path.slowOffset(path, s0);
        const int64_t v1 =
            s1 == s0 ? v0 : path.slowOrigin + path.slowSign * path.slowOffset(path, s1);
        const int64_t lo = max64(min64(v0, v1) - r, 0);
        const int64_t hi = min64(max64(v0, v1) + r, slowLimit - 1);
        if (lo > hi)
            continue;
        if (path.fastIsX) {
            for (int64_t y = lo; y <= hi; ++y) {
                const size_t i = pixelIndex(c, y);
                hudCanvas.red[i] = colour[0];
                hudCanvas.green[i] = colour[1];
                hudCanvas.blue[i] = colour[2];
            }
        } else {
            fillRect(lo, c, hi, c, colour);
        }
    }
}

/* ---- 4. Lines ---------------------------------------------------------
 *
 * After k >= 1 passes of the stepping loop an axis of extent a (a <= n) has
 * moved o(k) = ceil(k * a / n) - 1 pixels and its error term is
 * k * a - n * o(k), in (0, n]; after 0 passes both are 0, and with a = 0
 * they stay 0. So any pass can be entered in closed form. The endpoints are
 * 32-bit, so n < 2^32 and k <= n + 1: every product below fits in 64 bits
 * unsigned. */

struct AxisStep {
    uint64_t offset;
    uint64_t error;
};

static AxisStep axisAfter(uint64_t k, uint64_t a, uint64_t n)
{
    if (k == 0 || a == 0)
        return {0, 0};
    const uint64_t ka = k * a;
    const uint64_t whole = ka / n, rest = ka % n;
    // ceil(ka / n) - 1 passes stepped; an exact multiple leaves error n.
    if (rest == 0)
        return {whole - 1, n};
    return {whole, rest};
}

/* Slow offset of the line path: step t of the longer axis is pass t + 1
 * (passes 0 and 1 both sit at offset 0). */
static int64_t lineSlowOffset(const StampPath &path, int64_t t)
{
    return static_cast<int64_t>(axisAfter(static_cast<uint64_t>(t) + 1, path.p, path.q).offset);
}

/* The passes k in [0, n + 1] at which p0 + sign * o(k) lies in [lo, hi];
 * false when there are none. o(k) is non-decreasing and takes every value
 * 0..a, so they form one run. */
static bool axisPasses(int64_t p0, int64_t sign, uint64_t a, uint64_t n, int64_t lo, int64_t hi,
                       uint64_t *kFirst, uint64_t *kLast)
{
    if (a == 0) {
        if (p0 < lo || p0 > hi)
            return false;
        *kFirst = 0;
        *kLast = n + 1;
        return true;
    }
    int64_t oLo = sign > 0 ? lo - p0 : p0 - hi;
    int64_t oHi = sign > 0 ? hi - p0 : p0 - lo;
    oLo = max64(oLo, 0);
    oHi = min64(oHi, static_cast<int64_t>(a));
    if (oLo > oHi)
        return false;
    // o(k) >= t (t >= 1) exactly when k * a > t * n.
    *kFirst = oLo == 0 ? 0 : static_cast<uint64_t>(oLo) * n / a + 1;
    const uint64_t beyond = (static_cast<uint64_t>(oHi) + 1) * n / a; // last k with o(k) <= oHi
    *kLast = beyond < n + 1 ? beyond : n + 1;
    return true;
}

void hudLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t colour[3])
{
    const int64_t r = hudCanvas.expandRadius;
    if (canvasEmpty() || r < 0)
        return;
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx);
    const uint64_t ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    StampPath path;
    path.slowOffset = lineSlowOffset;
    if (ax >= ay) {
        path.fastIsX = true;
        path.fastOrigin = x0;
        path.fastSign = dx < 0 ? -1 : 1;
        path.slowOrigin = y0;
        path.slowSign = dy < 0 ? -1 : 1;
        path.p = ay;
        path.q = ax;
    } else {
        path.fastIsX = false;
        path.fastOrigin = y0;
        path.fastSign = dy < 0 ? -1 : 1;
        path.slowOrigin = x0;
        path.slowSign = dx < 0 ? -1 : 1;
        path.p = ax;
        path.q = ay;
    }
    path.last = static_cast<int64_t>(path.q);
    stampPath(path, r, colour);
}

void hudLineBlend(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t colour[3],
                  double opacity)
{
    if (canvasEmpty())
        return;
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const int64_t stepX = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    const int64_t stepY = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx);
    const uint64_t ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    const uint64_t n = ax > ay ? ax : ay;

    uint64_t kxFirst, kxLast, kyFirst, kyLast;
    if (!axisPasses(x0, stepX, ax, n, 0, hudCanvas.width - 1, &kxFirst, &kxLast) ||
        !axisPasses(y0, stepY, ay, n, 0, hudCanvas.height - 1, &kyFirst, &kyLast))
        return;
    const uint64_t kFirst = kxFirst > kyFirst ? kxFirst : kyFirst;
    const uint64_t kLast = kxLast < kyLast ? kxLast : kyLast;
    if (kFirst > kLast)
        return;

    const AxisStep sx = axisAfter(kFirst, ax, n), sy = axisAfter(kFirst, ay, n);
    int64_t x = x0 + stepX * static_cast<int64_t>(sx.offset);
    int64_t y = y0 + stepY * static_cast<int64_t>(sy.offset);
    uint64_t ex = sx.error, ey = sy.error;
    // Every pass in [kFirst, kLast] lands inside, the doubled start included.
    for (uint64_t k = kFirst;; ++k) {
        blendPixel(x, y, colour, opacity);
        if (k == kLast)
            break;
        ex += ax;
        ey += ay;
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

/* ---- 5. Circle ----------------------------------------------------------
 *
 * The midpoint loop's decision is always
 *   d = ((x+1)^2 + y^2 - r^2) + ((x+1)^2 + (y-1)^2 - r^2),
 * so stepping to column x keeps y exactly while y * (y - 1) < r^2 - x^2.
 * Within the octant y never falls behind that bound by more than one, which
 * makes y at step x the largest y with y * (y - 1) < r^2 - x^2, and the loop
 * plots steps x = 0..X with X the largest x where 2x^2 + x + 1 <= r^2 (the
 * next step fails x < y). With r < 2^31, r^2 < 2^62: all of it fits in
 * 64 bits. The tests hold this against the plain loop; it was also checked
 * exhaustively for every r up to 30000 and for r = 2^31 - 1. */

/* Largest y >= 0 with y * (y - 1) < rr, rr >= 1. */
static uint64_t circleY(uint64_t rr)
{
    // The double estimate can be one too high once rr passes 2^53 (rr =
    // m (m - 1) rounds up to m); settling it in integers makes it exact.
    uint64_t y = static_cast<uint64_t>(sqrt(static_cast<double>(rr)) + 0.5);
    while (y > 1 && y * (y - 1) >= rr)
        --y;
    while ((y + 1) * y < rr)
        ++y;
    return y;
}

static int64_t circleSlowOffset(const StampPath &path, int64_t x)
{
    const uint64_t ux = static_cast<uint64_t>(x);
    return static_cast<int64_t>(circleY(path.p - ux * ux));
}

/* Largest x >= 0 with 2x^2 + x + 1 <= rr (rr >= 1, so x = 0 qualifies). */
static uint64_t circleLastStep(uint64_t rr)
{
    uint64_t x = static_cast<uint64_t>(sqrt(static_cast<double>(rr) / 2.0));
    while (x > 0 && 2 * x * x + x + 1 > rr)
        --x;
    while (2 * (x + 1) * (x + 1) + (x + 1) + 1 <= rr)
        ++x;
    return x;
}

void hudCircle(int32_t xc, int32_t yc, int32_t r, const uint8_t colour[3])
{
    const int64_t e = hudCanvas.expandRadius;
    if (canvasEmpty() || r <= 0 || e < 0)
        return;
    const uint64_t rr = static_cast<uint64_t>(r) * static_cast<uint64_t>(r);
    const int64_t last = static_cast<int64_t>(circleLastStep(rr));
    // The eight mapped points (xc +- x, yc +- y), (xc +- y, yc +- x). The
    // coordinate that carries x moves every step: that is the fast axis.
    static const struct {
        bool fastIsX;
        int8_t fastSign, slowSign;
    } octants[8] = {
        {true, 1, 1},  {true, 1, -1},  {true, -1, 1},  {true, -1, -1},
        {false, 1, 1}, {false, -1, 1}, {false, 1, -1}, {false, -1, -1},
    };
    for (const auto &o : octants) {
        StampPath path;
        path.fastIsX = o.fastIsX;
        path.fastOrigin = o.fastIsX ? xc : yc;
        path.fastSign = o.fastSign;
        path.slowOrigin = o.fastIsX ? yc : xc;
        path.slowSign = o.slowSign;
        path.last = last;
        path.slowOffset = circleSlowOffset;
        path.p = rr;
        path.q = 0;
        stampPath(path, e, colour);
    }
}

/* ---- 6. Rectangle, cross, transparent box, filled square --------------- */

/* An axis-parallel line: its plotted squares merge into one rectangle. */
static void axisLine(int64_t xa, int64_t ya, int64_t xb, int64_t yb, const uint8_t colour[3])
{
    const int64_t r = hudCanvas.expandRadius;
    if (r < 0)
        return;
    fillRect(min64(xa, xb) - r, min64(ya, yb) - r, max64(xa, xb) + r, max64(ya, yb) + r, colour);
}

void hudRect(int32_t x, int32_t y, int32_t h, int32_t w, const uint8_t colour[3])
{
    if (canvasEmpty())
        return;
    const int64_t x2 = static_cast<int64_t>(x) + w, y2 = static_cast<int64_t>(y) + h;
    axisLine(x, y, x2, y, colour);   // top
    axisLine(x, y, x, y2, colour);   // left
    axisLine(x2, y, x2, y2, colour); // right
    axisLine(x, y2, x2, y2, colour); // bottom
}

void hudCross(int32_t x, int32_t y, int32_t h, int32_t w, const uint8_t colour[3])
{
    if (canvasEmpty())
        return;
    const int64_t hh = h / 2, hw = w / 2; // toward zero: both bars have odd length
    axisLine(x, y - hh, x, y + hh, colour);
    axisLine(x - hw, y, x + hw, y, colour);
}

/* Each sample of a row to lowByte(old * t + share). Where |t| < 2^20 the
 * result lies well inside int32 (at most 255 * (2|t| + 1)), whose
 * truncation has the same low byte as lowByte's, without its branches. */
static void blendRow(uint8_t *row, int64_t n, double t, double share)
{
    if (t > -1048576.0 && t < 1048576.0) {
        for (int64_t i = 0; i < n; ++i)
            row[i] = static_cast<uint8_t>(static_cast<int32_t>(row[i] * t + share));
        return;
    }
    for (int64_t i = 0; i < n; ++i)
        row[i] = lowByte(row[i] * t + share);
}

void hudTransparentBox(int32_t x, int32_t y, int32_t h, int32_t w, const uint8_t colour[3],
                       int32_t transparency)
{
    if (canvasEmpty() || w <= 0 || h <= 0)
        return;
    const int64_t x0 = max64(x, 0), y0 = max64(y, 0);
    const int64_t x1 = min64(static_cast<int64_t>(x) + w - 1, hudCanvas.width - 1);
    const int64_t y1 = min64(static_cast<int64_t>(y) + h - 1, hudCanvas.height - 1);
    const double t = transparency * 0.01;
    uint8_t *planes[3] = {hudCanvas.red, hudCanvas.green, hudCanvas.blue};
    // Channel by channel and row by row, the colour's share worked out once:
    // the same products and sums as pixel by pixel, in a loop that reads
    // nothing through the canvas record.
    for (int c = 0; c < 3; ++c) {
        const double share = static_cast<double>(colour[c]) * (1 - t);
        for (int64_t py = y0; py <= y1; ++py)
            blendRow(planes[c] + pixelIndex(x0, py), x1 - x0 + 1, t, share);
    }
}

void hudFillSquare(int32_t x, int32_t y, int32_t size, const uint8_t colour[3])
{
    if (canvasEmpty() || size <= 0)
        return;
    // A blend at opacity 1.0 is old * 0.0 + colour * 1.0: the colour exactly,
    // so the square is a plain fill, and plotBlend never expands.
    fillRect(x, y, static_cast<int64_t>(x) + size - 1, static_cast<int64_t>(y) + size - 1, colour);
}

/* ---- 7. Rotation --------------------------------------------------------- */

double rotateX(int32_t a, int32_t b, double angle)
{
    return a * cos(angle) - b * sin(angle);
}

double rotateY(int32_t a, int32_t b, double angle)
{
    return a * sin(angle) + b * cos(angle);
}
