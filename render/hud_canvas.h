/* HudCanvas: the working copy of the frame being processed.
 *
 * There is one, module-wide, and it exists only while a process call runs:
 * every primitive draws into it. Like any single global context it is not
 * thread-safe; the host makes its calls one at a time, and process calls
 * never overlap. Pixel (x, y) is at index y * width + x of each plane.
 */
#ifndef RENDER_HUD_CANVAS_H
#define RENDER_HUD_CANVAS_H

#include <stddef.h>
#include <stdint.h>

struct HudCanvas {
    int32_t width;
    int32_t height;
    uint8_t *red;
    uint8_t *green;
    uint8_t *blue;
    int32_t expandRadius; /* a plotted point covers a (2r+1)^2 square */
    int32_t digitScale;   /* pixels per digit-glyph cell */
};

extern HudCanvas hudCanvas;

/* Frames wider or taller than this are refused like a failed allocation. */
enum { HUD_MAX_FRAME_SIDE = 65535 };

/* Takes one zero-filled plane of the given size, or null. Replaceable so
 * that the failure path can be exercised; defaults to calloc. */
extern void *(*hudPlaneAlloc)(size_t bytes);

#endif
