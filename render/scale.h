/* Base-grid to frame scaling and the saturating integer helpers that keep
 * coordinate arithmetic defined for every 32-bit input. */
#ifndef RENDER_SCALE_H
#define RENDER_SCALE_H

#include <math.h>
#include <stdint.h>

/* trunc(d) as int32_t; values beyond the range saturate and NaN gives 0, so
 * in-range results are exact and nothing out of range is undefined. */
inline int32_t hudTruncToInt(double d)
{
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

/* A base-grid quantity on the frame: trunc(v * factor). */
inline int32_t hudScale(int64_t v, double factor)
{
    return hudTruncToInt(static_cast<double>(v) * factor);
}

inline int32_t hudSaturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

/* The primitive's colour from a settings triple: the low 8 bits of each. */
inline void hudColourBytes(int32_t r, int32_t g, int32_t b, uint8_t out[3])
{
    out[0] = static_cast<uint8_t>(r & 0xff);
    out[1] = static_cast<uint8_t>(g & 0xff);
    out[2] = static_cast<uint8_t>(b & 0xff);
}

#endif
