#include "standin/demo/demo_design.h"

#include "standin/settings/settings_block.h"

namespace standin::demo {

namespace {

void colour(HudColour &c, int32_t r, int32_t g, int32_t b)
{
    c = {r, g, b};
}

// A 640 x 480 cockpit: base size " Medium ", so one base pixel is one
// frame pixel at the demo's size. Each family has its own colour.
void staticItems(HudSettings &s)
{
    s.baseSize = 2;
    s.hudToAlpha = 1; // over no input the HUD alone, opaque where it is drawn

    // tinted panels first: everything else is drawn over them
    s.tboxOn[0] = 1;
    s.tbox[0] = {0, 400, 80, 640, 60}; // status band along the bottom
    s.tboxOn[1] = 1;
    s.tbox[1] = {500, 20, 120, 120, 50}; // backdrop for the radar corner
    colour(s.tboxRgb, 0, 64, 32);

    s.circleOn[0] = 1;
    s.circle[0] = {320, 240, 60, 0}; // gun sight
    s.circleOn[1] = 1;
    s.circle[1] = {320, 240, 6, 0};
    colour(s.circleRgb, 0, 255, 128);

    s.boxOn[0] = 1;
    s.box[0] = {10, 10, 460, 620}; // x, y, h, w: the frame border
    s.boxOn[1] = 1;
    s.box[1] = {20, 410, 60, 200}; // the read-out panel
    colour(s.boxRgb, 0, 200, 255);

    for (int i = 0; i < HUD_ITEMS; ++i) { // a pitch ladder either side of the sight
        int32_t y = i < 2 ? 200 : 280;
        int32_t x = i % 2 == 0 ? 200 : 380;
        s.lineOn[i] = 1;
        s.line[i] = {x, y, x + 60, y};
    }
    colour(s.lineRgb, 0, 255, 0);

    s.crossOn[0] = 1;
    s.cross[0] = {320, 240, 20, 20};
    s.crossOn[1] = 1;
    s.cross[1] = {100, 100, 10, 10};
    s.crossOn[2] = 1;
    s.cross[2] = {540, 380, 10, 10};
    colour(s.crossRgb, 255, 200, 0);
}

// The horizon and the live items follow the demo scene: the plane banks
// the horizon and is read out, the throttle's scale drives the meters, and
// three objects cross the radar as the camera flies past them.
void liveItems(HudSettings &s)
{
    s.horizonItem = kPlane;
    s.horizonType = 4; // HalfBox: two brackets around the sight
    s.horizonWidth = 200;
    s.horizonHeight = 40;

    // Warning lights along the top left, each at its own rate.
    const int32_t rates[HUD_ITEMS] = {3, 7, 15, 30};
    const HudColour lights[HUD_ITEMS] = {{255, 0, 0}, {255, 160, 0}, {0, 255, 255}, {255, 255, 0}};
    for (int i = 0; i < HUD_ITEMS; ++i) {
        s.blinkerOn[i] = 1;
        s.blinker[i] = {30 + 24 * i, 30, 14, rates[i]};
        s.blinkerRgb[i] = lights[i];
    }

    // The radar sits on its backdrop: one sweep turn over the 90 frames.
    s.radarOn = 1;
    s.radarCx = 560;
    s.radarCy = 80;
    s.radarR = 50;
    s.radarSa = 4;
    s.radarTl = 24;
    colour(s.radarRgb, 0, 255, 64);
    s.radarAxis = 0; // X/Z: the ground plane
    s.radarDot = 4;
    s.radarRange = 1.0;
    s.radarScan[0] = kPlane;
    s.radarScan[1] = kWingman;
    s.radarScan[2] = kTower;

    // Throttle X, Y and Z as three bars standing in the status band.
    for (int m = 0; m < HUD_METERS; ++m) {
        s.meterOn[m] = 1;
        s.meter[m] = {560 + 22 * m, 470, 60, 12, 1};
        s.meterItem[m] = kThrottle;
        s.meterAxis[m] = m;
        s.meterDivide[m] = 1.0;
    }
    colour(s.meterRgb[0], 255, 64, 64);
    colour(s.meterRgb[1], 64, 255, 64);
    colour(s.meterRgb[2], 64, 128, 255);

    // The plane's X, Y and Z in the read-out panel, six digits each.
    s.coordItem = kPlane;
    s.coordDigits = 1;
    for (int n = 0; n < HUD_COORDS; ++n) {
        s.coordOn[n] = 1;
        s.coordX[n] = 30 + 64 * n;
        s.coordY[n] = 436;
    }
    colour(s.coordRgb, 255, 255, 255);
}

} // namespace

HudSettings settings()
{
    HudSettings s;
    hudSettingsDefaults(&s);
    staticItems(s);
    liveItems(s);
    return s;
}

std::string designBlock()
{
    return blockFromSettings(settings());
}

} // namespace standin::demo
