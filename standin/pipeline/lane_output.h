// What a render lane makes of each frame: the frame through its stack, or
// the overlay of two renders by two stacks fed the same frames in lock step
// (so that their blinker phases agree).
#ifndef STANDIN_PIPELINE_LANE_OUTPUT_H
#define STANDIN_PIPELINE_LANE_OUTPUT_H

namespace standin {

enum class LaneOutput {
    burnIn,               // the frame through the stack, as a renderer gives it
    overlay,              // the HUD alone, straight alpha
    premultipliedOverlay, // the HUD alone, premultiplied (for EXR)
};

} // namespace standin

#endif
