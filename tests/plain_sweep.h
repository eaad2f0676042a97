// The radar sweep as the plain loop over trail lines, each drawn and
// blended in turn: what the module's sweep is compared with and timed
// against.
#ifndef TESTS_PLAIN_SWEEP_H
#define TESTS_PLAIN_SWEEP_H

#include <stdint.h>

#include "render/primitives.h"
#include "render/scale.h"

namespace plainsweep {

const double sweepRadians = 0.017452006980802792; // one sweep degree

// The first `drawn` lines of a trail of `lines`, faded as the whole trail.
inline void sweep(int32_t cx, int32_t cy, int32_t radius, int32_t angle, int32_t lines,
                  int32_t drawn, const uint8_t colour[3])
{
    const double step = 1.0 / lines;
    for (int32_t i = 0; i < drawn; ++i) {
        double theta = static_cast<double>(static_cast<int64_t>(angle) - i) * sweepRadians;
        int32_t x = hudSaturate(static_cast<int64_t>(cx) + hudTruncToInt(rotateX(0, radius, theta)));
        int32_t y = hudSaturate(static_cast<int64_t>(cy) + hudTruncToInt(rotateY(0, radius, theta)));
        hudLineBlend(x, y, cx, cy, colour, 1.0 - i * step);
    }
}

} // namespace plainsweep

#endif
