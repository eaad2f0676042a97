// What the preview draws the HUD over, by what --in names: a video, read
// at the frame under the slider by seeking to it; an image sequence
// numbered from any start, or a still; without --in the demo's own
// footage, so that a new design shows its live items over something.
#ifndef STANDIN_STUDIO_PREVIEW_FOOTAGE_H
#define STANDIN_STUDIO_PREVIEW_FOOTAGE_H

#include <memory>
#include <optional>
#include <string>

#include "standin/core/render_loop.h"
#include "standin/core/scene.h"
#include "standin/images/image_frames.h"

namespace standin {

struct Footage {
    ImageSize size;
    std::optional<FrameSpan> frames; // a video's or a sequence's own; none for a still
    std::optional<double> fps;       // a video's rate
};

// What --in holds; HostError when it cannot be read.
Footage probeFootage(const std::string &in);

// The frames under the preview; without in the demo footage, banked by the
// demo's plane.
std::unique_ptr<FrameSource> previewFootage(const std::optional<std::string> &in, const Scene &scene,
                                            ImageSize size, double fps);

} // namespace standin

#endif
