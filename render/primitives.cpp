#include "render/primitives.h"
// Placeholder bodies; the raster primitives come next.
void hudPlot(int32_t, int32_t, const uint8_t *) {}
void hudPlotBlend(int32_t, int32_t, const uint8_t *, double) {}
void hudLine(int32_t, int32_t, int32_t, int32_t, const uint8_t *) {}
void hudLineBlend(int32_t, int32_t, int32_t, int32_t, const uint8_t *, double) {}
void hudCircle(int32_t, int32_t, int32_t, const uint8_t *) {}
void hudRect(int32_t, int32_t, int32_t, int32_t, const uint8_t *) {}
void hudCross(int32_t, int32_t, int32_t, int32_t, const uint8_t *) {}
void hudTransparentBox(int32_t, int32_t, int32_t, int32_t, const uint8_t *, int32_t) {}
void hudFillSquare(int32_t, int32_t, int32_t, const uint8_t *) {}
double rotateX(int32_t, int32_t, double) { return 0; }
double rotateY(int32_t, int32_t, double) { return 0; }
