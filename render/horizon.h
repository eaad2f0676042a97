/* The artificial horizon: one of five symbols at (cx, cy), turned by angle
 * (radians, clockwise on screen). v is the vertical size, u the horizontal
 * one, both in canvas pixels. Types outside 0..4 draw nothing. */
#ifndef RENDER_HORIZON_H
#define RENDER_HORIZON_H

#include <stdint.h>

void hudDrawHorizon(int32_t cx, int32_t cy, int32_t v, int32_t u, int32_t type,
                    const uint8_t colour[3], double angle);

#endif
