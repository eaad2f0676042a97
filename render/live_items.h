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

/* Trail lines drawn at most: ten full turns of 360.02 sweep degrees and a
 * little more. Every line blends again over those before it, and which
 * later line first reaches a pixel, with which opacity, follows only from
 * that line's own rounded rim point, so a stored or typed trail of two
 * thousand million lines would hold the renderer's thread for minutes a
 * frame. With the bound a frame costs at most this many clipped lines. */
enum { HUD_RADAR_TRAIL_DRAWN = 4096 };

/* The sweep line at angle (sweep degrees of 1/57.3 rad) and lines - 1
 * fading trail lines behind it, each one sweep degree further back and
 * 1/lines less opaque; only the first HUD_RADAR_TRAIL_DRAWN are drawn. */
void hudRadarSweep(int32_t cx, int32_t cy, int32_t radius, int32_t angle, int32_t lines,
                   const uint8_t colour[3]);

#endif
