// The HUD alone with its own alpha: each frame rendered twice with the same
// instance state, over black and over white, by two stacks of one lane that
// are fed the same frame numbers in lock step (so the blinker phases agree),
// and the overlay made of the two.
#ifndef STANDIN_PIPELINE_OVERLAY_LANES_H
#define STANDIN_PIPELINE_OVERLAY_LANES_H

#include <cstdint>
#include <vector>

#include "standin/core/filter_instance.h"
#include "standin/core/frame.h"

namespace standin {

// What a lane makes of a frame.
enum class LaneOutput {
    burnIn,               // the frame through the stack, as a renderer gives it
    overlay,              // the HUD alone, straight alpha
    premultipliedOverlay, // the HUD alone, premultiplied (for EXR)
};

// One frame of the overlay, frame's size, through overBlack and overWhite
// (stacks from the same blocks that have processed the same frames).
Frame renderOverlayFrame(std::vector<FilterInstance> &overBlack,
                         std::vector<FilterInstance> &overWhite, int32_t width, int32_t height,
                         int32_t number, double time, LaneOutput output);

} // namespace standin

#endif
