/* The process operation: copy the frame into the canvas, draw every enabled
 * item in a fixed order, hand every pixel back with its alpha. */
#ifndef RENDER_RENDER_PASS_H
#define RENDER_RENDER_PASS_H

#include "host/lw_plugin.h"
#include "shell/hud_settings.h"

void hudProcess(HudSettings *settings, const FrameAccess *access);

/* Base width and height for a baseSize value; unknown values give 160 x 120. */
void hudBaseSize(int32_t baseSize, int32_t *width, int32_t *height);

#endif
