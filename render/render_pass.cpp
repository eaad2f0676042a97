/*
 * Draws the HUD over one frame. hudProcess takes three colour planes, copies the host's frame into
 * them, draws the items in a fixed order, later ones over earlier ones, then writes the planes
 * back and frees them. The drawing routines get no canvas argument: they share the global
 * hudCanvas, so its planes, size and plot radius must be set before the first item is drawn. Item
 * positions and sizes are stored on a base grid, and the factors sx and sy stretch them to the
 * real frame.
 */
#include "render/render_pass.h"

#include <stdlib.h>
#include <string.h>

#include "render/horizon.h"
#include "render/hud_canvas.h"
#include "render/live_items.h"
#include "render/primitives.h"
#include "render/scale.h"
#include "shell/module_state.h"

void hudBaseSize(int32_t baseSize, int32_t *width, int32_t *height)
{
    static const int32_t sizes[5][2] = {
        {160, 120}, {320, 240}, {640, 480}, {1280, 960}, {2560, 1920},
    };
    // An index outside 0..4 falls back to 160 x 120, so hudProcess never divides by zero.
    int32_t index = (baseSize >= 0 && baseSize < 5) ? baseSize : 0;
    *width = sizes[index][0];
    *height = sizes[index][1];
}

static void reportPlaneFailure(void)
{
    // A failed interface activation may have stored a null service since the
    // filter activation; the frame is then left alone without a message.
    if (hudMessages)
        hudMessages->error("Cannot initialise plugin buffers.", "Cannot proceed with plugin.");
}

// Works on a partly filled canvas too, since free ignores null. Clearing the pointers afterwards
// makes canvasEmpty true, so a later primitive draws nothing instead of touching freed memory.
static void releasePlanes(void)
{
    free(hudCanvas.red);
    free(hudCanvas.green);
    free(hudCanvas.blue);
    hudCanvas.red = hudCanvas.green = hudCanvas.blue = nullptr;
}

/* Step 1: red, then green, then blue; on a failure the planes already taken
 * are released. A frame beyond the supported size fails the same way. */
static bool takePlanes(int32_t width, int32_t height)
{
    hudCanvas.red = hudCanvas.green = hudCanvas.blue = nullptr;
    // Tested before the multiplication: a negative side cast to size_t would turn into a huge byte
    // count.
    if (width < 0 || height < 0 || width > HUD_MAX_FRAME_SIDE || height > HUD_MAX_FRAME_SIDE)
        return false;
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (bytes == 0)
        bytes = 1; // a distinct block even for an empty frame
    uint8_t **planes[3] = {&hudCanvas.red, &hudCanvas.green, &hudCanvas.blue};
    for (uint8_t **plane : planes) {
        *plane = static_cast<uint8_t *>(hudPlaneAlloc(bytes));
        if (!*plane) {
            // If green fails, red is freed while green and blue are still null from the reset
            // above.
            releasePlanes();
            return false;
        }
    }
    return true;
}

static void copyIn(const FrameAccess *access)
{
    const int32_t width = hudCanvas.width;
    for (int32_t y = 0; y < hudCanvas.height; ++y) {
        const uint8_t *r = access->readLine(FRAME_RED, y);
        const uint8_t *g = access->readLine(FRAME_GREEN, y);
        const uint8_t *b = access->readLine(FRAME_BLUE, y);
        // Whole rows: a byte loop through the canvas's pointers cannot be
        // vectorised, since a byte store may change them. A row of no
        // pixels may come as a null pointer, which memcpy must not see.
        if (width == 0)
            continue;
        // Rows are packed without padding, the same layout pixelIndex assumes in the primitives.
        size_t row = static_cast<size_t>(y) * width;
        memcpy(hudCanvas.red + row, r, static_cast<size_t>(width));
        memcpy(hudCanvas.green + row, g, static_cast<size_t>(width));
        memcpy(hudCanvas.blue + row, b, static_cast<size_t>(width));
    }
}

static void writeBack(const FrameAccess *access, bool hudToAlpha)
{
    const int32_t width = hudCanvas.width;
    for (int32_t y = 0; y < hudCanvas.height; ++y) {
        const uint8_t *alpha = access->readLine(FRAME_ALPHA, y);
        size_t row = static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t rgb[3] = {hudCanvas.red[row + x], hudCanvas.green[row + x],
                                    hudCanvas.blue[row + x]};
            access->setRgb(x, y, rgb);
            // The test sees the finished picture, not just what the HUD drew: any pixel that isn't
            // pure black counts as lit, so (0, 0, 1) gets alpha 255, while a black one keeps the
            // alpha that was read.
            bool lit = rgb[0] + rgb[1] + rgb[2] != 0;
            access->setAlpha(x, y, (hudToAlpha && lit) ? 255 : alpha[x]);
        }
    }
}

static void drawStaticItemsAndHorizon(const HudSettings *s, const FrameAccess *access,
                                      double sx, double sy)
{
    uint8_t colour[3];

    hudColourBytes(s->tboxRgb.red, s->tboxRgb.green, s->tboxRgb.blue, colour);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        // The percentage t.t is not scaled; it is the share of the old picture that stays, so 70
        // gives old * 0.7 + colour * 0.3.
        const HudTransparentBoxItem &t = s->tbox[i];
        if (s->tboxOn[i])
            hudTransparentBox(hudScale(t.x, sx), hudScale(t.y, sy), hudScale(t.h, sy),
                              hudScale(t.w, sx), colour, t.t);
    }

    if (s->horizonItem != 0) {
        // Zeroed first, so the angle is 0 if the query stores nothing; only the third component is
        // used.
        double rotation[3] = {0, 0, 0};
        hudItemInfo->itemParam(s->horizonItem, ITEM_PARAM_ROTATION, access->time, rotation);
        static const uint8_t white[3] = {255, 255, 255};
        hudDrawHorizon(hudCanvas.width / 2, hudCanvas.height / 2, hudScale(s->horizonHeight, sy),
                       hudScale(s->horizonWidth, sx), s->horizonType, white, rotation[2]);
    }

    hudColourBytes(s->circleRgb.red, s->circleRgb.green, s->circleRgb.blue, colour);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        const HudCircleItem &c = s->circle[i];
        // The radius follows sx alone, so the circle stays round when sx and sy differ.
        if (s->circleOn[i])
            hudCircle(hudScale(c.x, sx), hudScale(c.y, sy), hudScale(c.r, sx), colour);
    }

    hudColourBytes(s->boxRgb.red, s->boxRgb.green, s->boxRgb.blue, colour);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        const HudBox &b = s->box[i];
        if (s->boxOn[i])
            hudRect(hudScale(b.x, sx), hudScale(b.y, sy), hudScale(b.h, sy), hudScale(b.w, sx),
                    colour);
    }

    hudColourBytes(s->lineRgb.red, s->lineRgb.green, s->lineRgb.blue, colour);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        const HudLineItem &l = s->line[i];
        if (s->lineOn[i])
            hudLine(hudScale(l.startX, sx), hudScale(l.startY, sy), hudScale(l.endX, sx),
                    hudScale(l.endY, sy), colour);
    }

    hudColourBytes(s->crossRgb.red, s->crossRgb.green, s->crossRgb.blue, colour);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        // Here x and y are the centre, with bars reaching half of h and w each way; for the boxes
        // above they are a corner.
        const HudBox &c = s->cross[i];
        if (s->crossOn[i])
            hudCross(hudScale(c.x, sx), hudScale(c.y, sy), hudScale(c.h, sy), hudScale(c.w, sx),
                     colour);
    }
}

void hudProcess(HudSettings *settings, const FrameAccess *access)
{
    if (!takePlanes(access->width, access->height)) {
        reportPlaneFailure();
        return;
    }
    // Set only once the planes exist; after a failure the old size remains, but the null planes
    // mark the canvas as empty.
    hudCanvas.width = access->width;
    hudCanvas.height = access->height;
    // A radius of 1 turns each opaque plot into a 3 x 3 square; a negative one suppresses opaque
    // plots, while transparent boxes ignore it.
    hudCanvas.expandRadius = settings->pixelExpand;
    // Added in 64 bits, so the largest 32-bit digitSize cannot overflow.
    hudCanvas.digitScale = hudSaturate(static_cast<int64_t>(settings->digitSize) + 1);

    int32_t baseWidth, baseHeight;
    hudBaseSize(settings->baseSize, &baseWidth, &baseHeight);
    // The cast keeps the fraction: 1920 x 1080 over a 640 x 480 base gives sx = 3 and sy = 2.25.
    double sx = static_cast<double>(access->width) / baseWidth;
    double sy = static_cast<double>(access->height) / baseHeight;

    // Must precede all drawing, because blended shapes read the pixels beneath them.
    copyIn(access);
    drawStaticItemsAndHorizon(settings, access, sx, sy);
    hudDrawBlinkers(settings, access, sx, sy);
    hudDrawRadar(settings, access, sx, sy);
    hudDrawMeters(settings, access, sx, sy);
    hudDrawCoordinates(settings, access, sx, sy);
    writeBack(access, settings->hudToAlpha != 0);
    releasePlanes();
}
