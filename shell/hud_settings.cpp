/*
 * Builds the starting state of a filter instance by zeroing everything and then setting the
 * defaults that are not zero.
 */
#include "shell/hud_settings.h"

#include <string.h>

static const HudColour white = {255, 255, 255};

void hudSettingsDefaults(HudSettings *s)
{
    // Must come first: it switches all items off, and the later lines overwrite part of it.
    memset(s, 0, sizeof *s);
    s->leadValue = 100;
    s->baseSize = 1;
    s->boxRgb = s->lineRgb = s->circleRgb = s->crossRgb = s->tboxRgb = white;
    for (int i = 0; i < HUD_ITEMS; ++i) {
        s->circle[i].x = s->circle[i].y = s->circle[i].r = 255;
        s->tbox[i].t = 100;
        s->blinkerRgb[i] = white;
        // A phase is -1 or +1, so the zero from memset would be neither.
        s->blinkPhase[i] = -1;
    }
    s->radarRgb = white;
    s->radarDot = 1;
    s->radarRange = 1.0;
    for (int m = 0; m < HUD_METERS; ++m) {
        s->meterRgb[m] = white;
        s->meterDivide[m] = 1.0;
    }
    s->coordRgb = white;
    s->coordDivide = 1.0;
    s->horizonHeight = 30;
    s->horizonWidth = 30;
}
