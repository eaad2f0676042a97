/* Raster primitives over the current HudCanvas.
 *
 * Coordinates are signed 32-bit canvas pixels, x to the right, y downward.
 * Two ways of setting a pixel underlie every shape:
 *   hudPlot       paints a (2r+1)^2 square, r = hudCanvas.expandRadius;
 *   hudPlotBlend  mixes the colour into exactly one pixel with an opacity.
 * Every pixel outside 0 <= x < width, 0 <= y < height is skipped; shapes are
 * clipped in advance so that their cost follows their visible part, with
 * exactly the pixels the pixel-by-pixel loop would set.
 * A colour is three bytes red, green, blue.
 */
#ifndef RENDER_PRIMITIVES_H
#define RENDER_PRIMITIVES_H

#include <stdint.h>

void hudPlot(int32_t x, int32_t y, const uint8_t colour[3]);
/* new = old * (1 - a) + colour * a, truncated, low 8 bits stored. */
void hudPlotBlend(int32_t x, int32_t y, const uint8_t colour[3], double opacity);

/* Stepped line of n + 2 plots (n = the longer extent): the start point is
 * plotted twice and the shorter axis steps late; the last plot is (x1, y1). */
void hudLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t colour[3]);
void hudLineBlend(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t colour[3],
                  double opacity);

/* Midpoint circle; r <= 0 draws nothing; points with x == y are never set. */
void hudCircle(int32_t xc, int32_t yc, int32_t r, const uint8_t colour[3]);

/* h is always the vertical extent, w the horizontal one. */
void hudRect(int32_t x, int32_t y, int32_t h, int32_t w, const uint8_t colour[3]);
void hudCross(int32_t x, int32_t y, int32_t h, int32_t w, const uint8_t colour[3]);
/* w columns by h rows from (x, y); new = old * T% + colour * (1 - T%). */
void hudTransparentBox(int32_t x, int32_t y, int32_t h, int32_t w, const uint8_t colour[3],
                       int32_t transparency);
/* Opaque size x size block, top-left (x, y), never expanded. */
void hudFillSquare(int32_t x, int32_t y, int32_t size, const uint8_t colour[3]);

/* a cos t - b sin t and a sin t + b cos t; positive angles turn clockwise
 * on screen because y grows downward. */
double rotateX(int32_t a, int32_t b, double angle);
double rotateY(int32_t a, int32_t b, double angle);

#endif
