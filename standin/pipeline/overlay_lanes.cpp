/*
 * Renders one frame number through two stacks, on canvases that differ only in background, and
 * derives the HUD's alpha from how the results differ.
 */
#include "standin/pipeline/overlay_lanes.h"

#include "standin/core/overlay_alpha.h"

namespace standin {

Frame renderOverlayFrame(std::vector<FilterInstance> &overBlack,
                         std::vector<FilterInstance> &overWhite, int32_t width, int32_t height,
                         int32_t number, double time, LaneOutput output)
{
    Frame black(width, height);
    Frame white(width, height);
    white.fill({255, 255, 255, 255});
    // Instances draw in stack order, each onto what the earlier ones left.
    for (FilterInstance &instance : overBlack)
        instance.process(black, number, time);
    for (FilterInstance &instance : overWhite)
        instance.process(white, number, time);
    // A pixel no instance touched differs by the full 255 between the renders; an opaque one is
    // equal in both.
    return output == LaneOutput::premultipliedOverlay
               ? premultipliedOverlayFromRenders(black, white)
               : overlayFromRenders(black, white);
}

} // namespace standin
