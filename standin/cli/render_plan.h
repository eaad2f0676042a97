// One `hud render` resolved from its options, once: what it reads (the
// instances and the frame source), where it writes, which frames at what
// times, on how many lanes. Everything an option or an input file can get
// wrong is found while planning, before the first frame is written.
#ifndef STANDIN_CLI_RENDER_PLAN_H
#define STANDIN_CLI_RENDER_PLAN_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/cli/render_command.h"
#include "standin/core/module_host.h"
#include "standin/core/render_loop.h"
#include "standin/files/frame_pattern.h"
#include "standin/files/scene_file.h"
#include "standin/pipeline/parallel_render.h"
#include "standin/video/video_library.h"

namespace standin {

struct RenderJob {
    // The instances: the scene's, then --design's, each a block (or none).
    SceneDocument scene;
    std::vector<std::optional<std::string>> blocks;

    // The frames in: null without --out (--save-scene alone).
    std::unique_ptr<FrameSource> source;
    ImageSize size{0, 0};
    // The source when it is a video: its damage is reported, its frame
    // times go to a video output.
    VideoSource *video = nullptr;

    // The frames out: one of these, or none (--save-scene alone).
    enum class Output { none, raw, images, video };
    Output output = Output::none;
    std::optional<FramePattern> images;
    std::optional<VideoOutput> videoOut;

    // Which frames, at what times; the first is given by the source for a
    // video. sequenceStart: as if the render had started there.
    RenderPlan frames;
    int32_t sequenceStart = 0;

    HostOptions host;
    std::size_t jobs = 1, lanes = 1;
    LaneOutput laneOutput = LaneOutput::burnIn; // what each lane makes of a frame

    // --layers: one render per family, each planned on its own; nothing
    // above but the instances is planned.
    bool layers = false;
};

// Fills in the options' defaults (the demo's, the overlay without --in).
// HostError for the inputs, UsageError for options that do not fit together.
RenderJob planRender(RenderOptions &options);

} // namespace standin

#endif
