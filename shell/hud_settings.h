/* HudSettings: everything one filter instance knows.
 *
 * Every field is an int32_t except five divisors, which are doubles. To the
 * host the record is an opaque instance pointer; copying an instance copies
 * the record as a whole. What gets saved is its text form
 * (persist/settings_record.h), so the memory layout can change freely.
 * Coordinates and sizes count pixels of the base grid that baseSize picks.
 * Values are never clamped or checked; the drawing code decides what an odd
 * value looks like.
 */
#ifndef SHELL_HUD_SETTINGS_H
#define SHELL_HUD_SETTINGS_H

#include <stdint.h>

#include "host/lw_plugin.h"

struct HudColour {
    int32_t red;
    int32_t green;
    int32_t blue; /* only the lowest byte of each reaches the frame */
};

struct HudBox {
    int32_t x, y, h, w;
};

struct HudLineItem {
    int32_t startX, startY, endX, endY;
};

struct HudCircleItem {
    int32_t x, y, r;
    int32_t spare; /* carried by the text record; nothing shows or draws it */
};

struct HudTransparentBoxItem {
    int32_t x, y, h, w;
    int32_t t; /* how see-through the box is, in percent; at 100 nothing changes */
};

struct HudBlinkerItem {
    int32_t x, y, s;
    int32_t rate; /* frames between two flips */
};

struct HudMeterItem {
    int32_t x, y, length, thickness;
    int32_t direction; /* 0 horizontal, other vertical */
};

enum { HUD_ITEMS = 4, HUD_METERS = 3, HUD_SCANS = 8, HUD_COORDS = 3 };

struct HudSettings {
    /* Global options */
    int32_t leadValue;
    int32_t pixelExpand;
    int32_t digitSize;
    int32_t hudToAlpha;
    int32_t baseSize;

    /* Static items */
    int32_t boxOn[HUD_ITEMS];
    HudBox box[HUD_ITEMS];
    HudColour boxRgb;
    int32_t lineOn[HUD_ITEMS];
    HudLineItem line[HUD_ITEMS];
    HudColour lineRgb;
    int32_t circleOn[HUD_ITEMS];
    HudCircleItem circle[HUD_ITEMS];
    HudColour circleRgb;
    int32_t crossOn[HUD_ITEMS];
    HudBox cross[HUD_ITEMS];
    HudColour crossRgb;
    int32_t tboxOn[HUD_ITEMS];
    HudTransparentBoxItem tbox[HUD_ITEMS];
    HudColour tboxRgb;

    /* Animated items */
    int32_t blinkerOn[HUD_ITEMS];
    HudBlinkerItem blinker[HUD_ITEMS];
    HudColour blinkerRgb[HUD_ITEMS];
    int32_t blinkPhase[HUD_ITEMS]; /* -1 dark, +1 lit; never stored */
    int32_t radarOn;
    int32_t radarCx;
    int32_t radarCy;
    int32_t radarR;
    int32_t radarSa;
    int32_t radarTl;
    HudColour radarRgb;
    int32_t radarAxis;
    int32_t radarDot;
    double radarRange;
    ItemId radarScan[HUD_SCANS];
    int32_t meterOn[HUD_METERS];
    HudMeterItem meter[HUD_METERS];
    HudColour meterRgb[HUD_METERS];
    ItemId meterItem[HUD_METERS];
    int32_t meterAxis[HUD_METERS];
    double meterDivide[HUD_METERS];
    int32_t coordOn[HUD_COORDS];
    int32_t coordX[HUD_COORDS];
    int32_t coordY[HUD_COORDS];
    int32_t coordDigits;
    ItemId coordItem;
    HudColour coordRgb;
    double coordDivide; /* kept through panels and saves, but the digits ignore it */

    /* Horizon */
    ItemId horizonItem;
    int32_t horizonType;
    int32_t horizonHeight;
    int32_t horizonWidth;
};

/* Gives every field its default: a new record draws nothing. */
void hudSettingsDefaults(HudSettings *settings);

#endif
