/* The live items, drawn last in the render pass, in this order. Each reads
 * the frame number and time from the access record and scales base-grid
 * values with sx, sy. Only the blinkers write to the settings (their
 * phases). The item queries go through the module-wide ItemInfo. */
#ifndef RENDER_LIVE_ITEMS_H
#define RENDER_LIVE_ITEMS_H

#include <stdint.h>

#include "host/lw_plugin.h"
#include "shell/hud_settings.h"

void hudDrawBlinkers(HudSettings *settings, const FrameAccess *access, double sx, double sy);
void hudDrawRadar(HudSettings *settings, const FrameAccess *access, double sx, double sy);
void hudDrawMeters(HudSettings *settings, const FrameAccess *access, double sx, double sy);
void hudDrawCoordinates(HudSettings *settings, const FrameAccess *access, double sx, double sy);

/* The sweep line at angle (sweep degrees of 1/57.3 rad) and lines - 1
 * fading trail lines behind it. */
void hudRadarSweep(int32_t cx, int32_t cy, int32_t radius, int32_t angle, int32_t lines,
                   const uint8_t colour[3]);

#endif
