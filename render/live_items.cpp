#include "render/live_items.h"
// The live items are not drawn yet.
void hudDrawBlinkers(HudSettings *, const FrameAccess *, double, double) {}
void hudDrawRadar(HudSettings *, const FrameAccess *, double, double) {}
void hudDrawMeters(HudSettings *, const FrameAccess *, double, double) {}
void hudDrawCoordinates(HudSettings *, const FrameAccess *, double, double) {}
void hudRadarSweep(int32_t, int32_t, int32_t, int32_t, int32_t, const uint8_t *) {}
