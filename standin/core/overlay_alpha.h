// The HUD alone, with its own opacity, from two renders of one frame with
// the same instance state: one over black, one over white.
//
// The module paints each pixel as a fixed mix of what was under it and its
// own colour: lines, dots and digits replace the pixel, tinted boxes and
// faded trails blend with it. A pixel rendered over u therefore comes out
// as p + (1 - a) u, up to each blend's truncation: over black it is the
// premultiplied colour p, and white less black is 255 (1 - a).
#ifndef STANDIN_CORE_OVERLAY_ALPHA_H
#define STANDIN_CORE_OVERLAY_ALPHA_H

#include <cstdint>
#include <vector>

#include "standin/core/filter_instance.h"
#include "standin/core/frame.h"

namespace standin {

// Straight colour and alpha, 8 bits each. The three channels share one
// alpha: the middle of their three estimates, so that laid over any
// footage no channel strays more than the others. The colour is the render
// over black divided by that alpha, rounded; where alpha is 0 the pixel is
// (0, 0, 0, 0). Both frames must have the same size.
Frame overlayFromRenders(const Frame &overBlack, const Frame &overWhite);

// The same overlay with premultiplied colour, as EXR keeps it: the colour
// is the render over black itself, the alpha as above.
Frame premultipliedOverlayFromRenders(const Frame &overBlack, const Frame &overWhite);

// One frame of the overlay, of the size given: the frame through overBlack
// over black and through overWhite over white (stacks loaded alike that
// have processed the same frames, so that their blinker phases agree), and
// the overlay made of the two.
Frame renderOverlay(std::vector<FilterInstance> &overBlack, std::vector<FilterInstance> &overWhite,
                    ImageSize size, int32_t number, double time, bool premultiplied);

} // namespace standin

#endif
