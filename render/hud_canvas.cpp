/*
 * Defines the canvas, initially zero-sized so drawGlyph skips its null planes, and its allocator.
 */
#include "render/hud_canvas.h"

#include <stdlib.h>

HudCanvas hudCanvas = {0, 0, nullptr, nullptr, nullptr, 0, 1};

static void *zeroedPlane(size_t bytes)
{
    return calloc(bytes, 1);
}

void *(*hudPlaneAlloc)(size_t bytes) = zeroedPlane;
