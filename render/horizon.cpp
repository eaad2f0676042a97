#include "render/horizon.h"

#include "render/primitives.h"
#include "render/scale.h"

namespace {

/* One symbol segment in the symbol's own frame, y downward. The direction
 * matters: the stepped line does not set the same pixels both ways. */
struct Segment {
    int32_t a0, b0, a1, b1;
};

} // namespace

/* Each end point is rotated and truncated on its own, then added to the
 * centre; the sum saturates instead of wrapping for extreme sizes. */
static void drawSegment(int32_t cx, int32_t cy, const Segment &s, const uint8_t colour[3],
                        double angle)
{
    int32_t x0 = hudSaturate(static_cast<int64_t>(cx) + hudTruncToInt(rotateX(s.a0, s.b0, angle)));
    int32_t y0 = hudSaturate(static_cast<int64_t>(cy) + hudTruncToInt(rotateY(s.a0, s.b0, angle)));
    int32_t x1 = hudSaturate(static_cast<int64_t>(cx) + hudTruncToInt(rotateX(s.a1, s.b1, angle)));
    int32_t y1 = hudSaturate(static_cast<int64_t>(cy) + hudTruncToInt(rotateY(s.a1, s.b1, angle)));
    hudLine(x0, y0, x1, y1, colour);
}

void hudDrawHorizon(int32_t cx, int32_t cy, int32_t v, int32_t u, int32_t type,
                    const uint8_t colour[3], double angle)
{
    // Halves and quarters truncate toward zero; |u / 2| <= 2^30, so the
    // negations below cannot overflow.
    const int32_t hw = u / 2, qw = u / 4;
    const int32_t hh = v / 2, qh = v / 4;

    Segment segments[6];
    int count = 0;
    switch (type) {
    case 0: // Line
        segments[count++] = {-hw, 0, hw, 0};
        break;
    case 1: // Cross
        segments[count++] = {-hw, 0, hw, 0};
        segments[count++] = {0, -hh, 0, hh};
        break;
    case 2: // Hairs: the arms run from the tips inward, the middle stays open
        segments[count++] = {-hw, 0, -qw, 0};
        segments[count++] = {hw, 0, qw, 0};
        segments[count++] = {0, -hh, 0, -qh};
        segments[count++] = {0, hh, 0, qh};
        break;
    case 3: // Diamond through the four arm tips
        segments[count++] = {-hw, 0, 0, hh};
        segments[count++] = {hw, 0, 0, hh};
        segments[count++] = {-hw, 0, 0, -hh};
        segments[count++] = {hw, 0, 0, -hh};
        break;
    case 4: // HalfBox: top and bottom edges open in their middle half
        segments[count++] = {-hw, -hh, -qw, -hh};
        segments[count++] = {-hw, hh, -qw, hh};
        segments[count++] = {hw, -hh, qw, -hh};
        segments[count++] = {hw, hh, qw, hh};
        segments[count++] = {hw, hh, hw, -hh};
        segments[count++] = {-hw, hh, -hw, -hh};
        break;
    default: // no symbol for any other type
        return;
    }
    for (int i = 0; i < count; ++i)
        drawSegment(cx, cy, segments[i], colour, angle);
}
