/* Raster primitives over the current HudCanvas.
 *
 * Coordinates are signed 32-bit canvas pixels, x to the right, y downward.
 * Every shape comes down to one of two pixel writers:
 *   hudPlot       paints a (2r+1)^2 square, r = hudCanvas.expandRadius;
 *   hudPlotBlend  blends the colour into a single pixel at some opacity.
 * Pixels off the canvas (x or y negative, or at width / height and beyond)
 * are dropped; shapes are clipped before they are walked, so that their
 * cost follows their visible part, and set exactly the pixels the
 * pixel-by-pixel loop would.
 * Colours are uint8_t[3] in the order red, green, blue.
 */
#ifndef RENDER_PRIMITIVES_H
#define RENDER_PRIMITIVES_H

#include <stdint.h>

void hudPlot(int32_t x, int32_t y, const uint8_t colour[3]);
/* new = old * (1 - a) + colour * a, truncated, low 8 bits stored. */
void hudPlotBlend(int32_t x, int32_t y, const uint8_t colour[3], double opacity);

/* Stepped line of n + 2 plots (n = the longer extent): (x0, y0) gets two
 * plots, the shorter axis steps late, and (x1, y1) is the final plot. */
void hudLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t colour[3]);
void hudLineBlend(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t colour[3],
                  double opacity);

/* Midpoint circle; r <= 0 draws nothing; points with x == y are never set. */
void hudCircle(int32_t xc, int32_t yc, int32_t r, const uint8_t colour[3]);

/* h counts rows and w columns, whatever the order of the arguments. */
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
