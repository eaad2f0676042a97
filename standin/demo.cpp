#include "standin/demo.h"

#include "persist/settings_record.h"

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

// The live items and the horizon join the demo here, following the demo
// scene's items (kPlane for the horizon, kThrottle for a meter, ...).
void liveItems(HudSettings &) {}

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
    HudSettings s = settings();
    std::string block(HUD_RECORD_BYTES, '\0');
    hudWriteRecord(&s, block.data());
    return block;
}

} // namespace standin::demo
