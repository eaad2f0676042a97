#include "render/live_items.h"

#include <math.h>
#include <stdio.h>

#include "render/digit_text.h"
#include "render/hud_canvas.h"
#include "render/primitives.h"
#include "render/scale.h"
#include "shell/module_state.h"

/* Index
 *   Blinkers   phase flip on multiples of the rate, then the square
 *   Radar      sweep, camera, contacts inside the unscaled radius
 *   Meters     T one-base-unit-apart lines of a clamped scale value
 *   Read-outs  |trunc(position)|, clamped, zero-padded, in the digit font
 *
 * At most 14 item queries per frame: first camera, its position and eight
 * scan entries; three meters; one read-out item. Empty entries cost none.
 */

// ---------------------------------------------------------------------------
// Blinkers

/* The flip test in 64 bits: INT32_MIN % -1 would overflow in 32. A rate of 0
 * (every blinker's default) has no multiples, so such a blinker never flips:
 * it stays shown or hidden as its phase says. */
static bool flipsOn(int32_t frame, int32_t rate)
{
    return rate != 0 && static_cast<int64_t>(frame) % rate == 0;
}

void hudDrawBlinkers(HudSettings *settings, const FrameAccess *access, double sx, double sy)
{
    for (int i = 0; i < HUD_ITEMS; ++i) {
        if (!settings->blinkerOn[i])
            continue; // a disabled blinker keeps its phase
        const HudBlinkerItem &b = settings->blinker[i];
        if (flipsOn(access->frame, b.rate)) {
            // Saturating negation: an INT32_MIN phase becomes INT32_MAX (shown)
            // instead of overflowing, so the blinker keeps alternating.
            settings->blinkPhase[i] = hudSaturate(-static_cast<int64_t>(settings->blinkPhase[i]));
        }
        if (settings->blinkPhase[i] > 0) {
            uint8_t colour[3];
            const HudColour &c = settings->blinkerRgb[i];
            hudColourBytes(c.red, c.green, c.blue, colour);
            // The side follows sx alone so the block stays square.
            hudFillSquare(hudScale(b.x, sx), hudScale(b.y, sy), hudScale(b.s, sx), colour);
        }
    }
}

// ---------------------------------------------------------------------------
// Radar

/* One sweep degree is 1/57.3 radian, not pi/180. */
static const double SWEEP_RADIANS = 0.017452006980802792;

void hudRadarSweep(int32_t cx, int32_t cy, int32_t radius, int32_t angle, int32_t lines,
                   const uint8_t colour[3])
{
    if (lines <= 0)
        return;
    // The fading keeps the whole trail's step, so the lines drawn are the
    // first lines of the whole trail, pixel for pixel.
    const double step = 1.0 / lines;
    const int32_t drawn = lines < HUD_RADAR_TRAIL_DRAWN ? lines : HUD_RADAR_TRAIL_DRAWN;
    for (int32_t i = 0; i < drawn; ++i) {
        // angle - i in 64 bits: the angle is a wrapped product and may sit at INT32_MIN.
        double theta = static_cast<double>(static_cast<int64_t>(angle) - i) * SWEEP_RADIANS;
        int32_t rimX = hudSaturate(static_cast<int64_t>(cx) + hudTruncToInt(rotateX(0, radius, theta)));
        int32_t rimY = hudSaturate(static_cast<int64_t>(cy) + hudTruncToInt(rotateY(0, radius, theta)));
        hudLineBlend(rimX, rimY, cx, cy, colour, 1.0 - i * step);
    }
}

/* trunc(sqrt(a^2 + b^2)) <= r, decided exactly in integers. |a| and |b| reach
 * 2^32 and their squares overflow 64 bits, and a double square root can land
 * on the wrong side of an integer for large sums. For r >= 0:
 * floor(sqrt(n)) <= r <=> n < (r + 1)^2; and a leg longer than r is already
 * outside, which leaves legs below 2^31 and sums below 2^63. */
static bool insideRadius(int64_t a, int64_t b, int32_t r)
{
    if (r < 0)
        return false;
    uint64_t ua = static_cast<uint64_t>(a < 0 ? -a : a);
    uint64_t ub = static_cast<uint64_t>(b < 0 ? -b : b);
    uint64_t ur = static_cast<uint64_t>(r);
    if (ua > ur || ub > ur)
        return false;
    return ua * ua + ub * ub < (ur + 1) * (ur + 1);
}

void hudDrawRadar(HudSettings *settings, const FrameAccess *access, double sx, double sy)
{
    const HudSettings &s = *settings;
    if (!s.radarOn)
        return;
    uint8_t colour[3];
    hudColourBytes(s.radarRgb.red, s.radarRgb.green, s.radarRgb.blue, colour);

    // The sweep angle is the 32-bit two's-complement product, wrapping as
    // such a product does rather than overflowing.
    int32_t angle = static_cast<int32_t>(static_cast<uint32_t>(s.radarSa) *
                                         static_cast<uint32_t>(access->frame));
    hudRadarSweep(hudScale(s.radarCx, sx), hudScale(s.radarCy, sy), hudScale(s.radarR, sx), angle,
                  s.radarTl, colour);

    // The camera position is truncated (saturating) but not divided by the range.
    ItemId camera = hudItemInfo->firstItem(ITEM_TYPE_CAMERA, 0);
    double cam[3] = {0, 0, 0};
    hudItemInfo->itemParam(camera, ITEM_PARAM_WORLD_POSITION, access->time, cam);
    const int64_t camPos[3] = {hudTruncToInt(cam[0]), hudTruncToInt(cam[1]),
                               hudTruncToInt(cam[2])};

    // The plane's two axes: 0 X/Z, 1 X/Y, any other Y/Z.
    const int first = (s.radarAxis == 0 || s.radarAxis == 1) ? 0 : 1;
    const int second = s.radarAxis == 1 ? 1 : 2;

    for (int k = 0; k < HUD_SCANS; ++k) {
        if (s.radarScan[k] == 0)
            continue;
        double pos[3] = {0, 0, 0};
        hudItemInfo->itemParam(s.radarScan[k], ITEM_PARAM_WORLD_POSITION, access->time, pos);
        double qa = pos[first] / s.radarRange;
        double qb = pos[second] / s.radarRange;
        // A range of 0 or a non-finite position leaves no place to draw the
        // contact at: it is skipped. Finite quotients beyond int32 saturate.
        if (!isfinite(qa) || !isfinite(qb))
            continue;
        int64_t a = camPos[first] - hudTruncToInt(qa);
        int64_t b = camPos[second] - hudTruncToInt(qb);
        if (!insideRadius(a, b, s.radarR))
            continue;
        // Offsets are applied in base units before scaling; y grows downward.
        hudFillSquare(hudScale(s.radarCx - a, sx), hudScale(s.radarCy + b, sy), s.radarDot,
                      colour);
    }
}

// ---------------------------------------------------------------------------
// Meters

/* The smallest j in [0, count] with trunc((base + j) * factor) >= limit, for
 * factor > 0 (the scaled value never falls as j grows). The estimate is
 * exact to a step or two, and the walks make the answer exact. */
static int64_t firstReaching(int64_t base, int64_t count, double factor, int32_t limit)
{
    // trunc(v * f) >= L means v * f >= L for L > 0, and v * f > -1 for L = 0.
    double guess = floor((limit > 0 ? limit : limit - 1.0) / factor - static_cast<double>(base));
    int64_t j = guess <= 0 ? 0 : guess >= static_cast<double>(count) ? count : static_cast<int64_t>(guess);
    while (j > 0 && hudScale(base + j - 1, factor) >= limit)
        --j;
    while (j < count && hudScale(base + j, factor) < limit)
        ++j;
    return j;
}

/* Line j of a bar lies on row or column trunc((base + j) * factor); only the
 * lines whose row or column is on the canvas are drawn, so a huge thickness
 * costs what its visible part costs. */
static void visibleLines(int32_t base, int32_t thickness, double factor, int32_t limit,
                         int64_t *from, int64_t *to)
{
    *from = *to = 0;
    if (thickness <= 0 || limit <= 0 || !(factor > 0))
        return;
    *from = firstReaching(base, thickness, factor, 0);
    *to = firstReaching(base, thickness, factor, limit);
}

void hudDrawMeters(HudSettings *settings, const FrameAccess *access, double sx, double sy)
{
    const HudSettings &s = *settings;
    for (int m = 0; m < HUD_METERS; ++m) {
        if (!s.meterOn[m] || s.meterItem[m] == 0)
            continue;
        double scale[3] = {0, 0, 0};
        hudItemInfo->itemParam(s.meterItem[m], ITEM_PARAM_SCALE, access->time, scale);
        const int axis = s.meterAxis[m] == 0 ? 0 : s.meterAxis[m] == 1 ? 1 : 2;
        double v = scale[axis] / s.meterDivide[m];
        if (!(v <= 1.0))
            v = 1.0; // above full scale, +inf and NaN all draw the full bar
        const HudMeterItem &meter = s.meter[m];
        // -inf (a divisor of 0 under a negative scale) saturates like any
        // huge negative value: a bar running off the frame the other way. A
        // length of 0 times -inf is NaN, which truncates to 0: the bar is
        // its base point alone, as for any length of 0.
        const int64_t length = hudTruncToInt(meter.length * v);

        uint8_t colour[3];
        hudColourBytes(s.meterRgb[m].red, s.meterRgb[m].green, s.meterRgb[m].blue, colour);
        int64_t from, to;
        if (meter.direction != 0) {
            // Vertical: stands on y, grows upward, lines added to the right.
            const int32_t y0 = hudScale(meter.y, sy);
            const int32_t y1 = hudScale(meter.y - length, sy);
            visibleLines(meter.x, meter.thickness, sx, hudCanvas.width, &from, &to);
            for (int64_t j = from; j < to; ++j) {
                const int32_t xj = hudScale(meter.x + j, sx);
                hudLineBlend(xj, y0, xj, y1, colour, 1.0);
            }
        } else {
            // Horizontal: starts at x, grows to the right, lines added below.
            const int32_t x0 = hudScale(meter.x, sx);
            const int32_t x1 = hudScale(meter.x + length, sx);
            visibleLines(meter.y, meter.thickness, sy, hudCanvas.height, &from, &to);
            for (int64_t j = from; j < to; ++j) {
                const int32_t yj = hudScale(meter.y + j, sy);
                hudLineBlend(x0, yj, x1, yj, colour, 1.0);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Coordinate read-outs

void hudDrawCoordinates(HudSettings *settings, const FrameAccess *access, double sx, double sy)
{
    const HudSettings &s = *settings;
    if (s.coordItem == 0)
        return;
    // Queried even when every read-out is off.
    double pos[3] = {0, 0, 0};
    hudItemInfo->itemParam(s.coordItem, ITEM_PARAM_WORLD_POSITION, access->time, pos);

    uint8_t colour[3];
    hudColourBytes(s.coordRgb.red, s.coordRgb.green, s.coordRgb.blue, colour);
    for (int n = 0; n < HUD_COORDS; ++n) {
        if (!s.coordOn[n])
            continue;
        int32_t ceiling;
        const char *format;
        if (s.coordDigits == 0) {
            ceiling = 9999;
            format = "%.4d";
        } else if (s.coordDigits == 1) {
            ceiling = 99999;
            format = "%.6d";
        } else {
            ceiling = n == 1 ? 99999999 : 9999999;
            format = "%.8d";
        }
        // The magnitude is taken in double, so no integer ever overflows:
        // beyond the ceiling, infinite and NaN values all show the ceiling.
        // The value is shown undivided (coordDivide is stored, not applied).
        const double magnitude = fabs(trunc(pos[n]));
        const int32_t shown = magnitude <= ceiling ? static_cast<int32_t>(magnitude) : ceiling;
        char text[12];
        snprintf(text, sizeof text, format, shown);
        hudDrawText(hudScale(s.coordX[n], sx), hudScale(s.coordY[n], sy), text, colour);
    }
}
