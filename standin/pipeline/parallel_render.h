// The render on several threads at once: frames are read (and decoded),
// processed and prepared for writing in parallel, and written in frame
// order, through a oneTBB pipeline with a bounded number of frames in
// flight.
//
// The module keeps module-wide state and takes one call at a time, so each
// lane is a Host over its own copy of the module with its own instance
// stack, loaded from the same blocks, and one frame at a time goes through
// it. With L lanes, the frame at index i of the render goes through lane
// i mod L, and at most L frames are in flight, so a lane's frames are
// never in flight together and reach it in rising order. Every lane
// processes every frame number in order, at full size for its own frames
// and on a 1 x 1 frame for the others, so what an instance carries from
// frame to frame (the blinker phases) is exactly what one lane alone would
// have: the output is the same for any number of jobs.
#ifndef STANDIN_PIPELINE_PARALLEL_RENDER_H
#define STANDIN_PIPELINE_PARALLEL_RENDER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/core/filter_instance.h"
#include "standin/core/module_host.h"
#include "standin/core/render_loop.h"
#include "standin/core/scene.h"
#include "standin/pipeline/lane_output.h"

namespace standin {

// Lanes for a number of jobs: one for one job (the module file itself),
// else two per job, so that a slow frame does not hold the others up, and
// no more than the host slots allow.
std::size_t lanesForJobs(std::size_t jobs);

class ModuleCopies;

class RenderLanes {
public:
    // count Hosts over copies of options.modulePath (the first over the file
    // itself), the call log off, each with the scene and the stack of the
    // blocks (two such stacks for an overlay). HostError for what goes wrong.
    RenderLanes(HostOptions options, const Scene &scene,
                const std::vector<std::optional<std::string>> &blocks, std::size_t count,
                LaneOutput output = LaneOutput::burnIn);
    ~RenderLanes();
    RenderLanes(const RenderLanes &) = delete;
    RenderLanes &operator=(const RenderLanes &) = delete;

    std::size_t size() const { return lanes_.size(); }
    // The first lane's stack: what --save-scene saves.
    std::vector<FilterInstance> &firstStack();

    struct Lane;

private:
    // Declared first, so that it outlives every lane loaded from it.
    std::unique_ptr<ModuleCopies> copies_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    LaneOutput output_;
    friend int64_t renderInParallel(RenderLanes &, FrameSource &, FrameSink &, const RenderPlan &,
                                    int32_t, std::size_t, const RenderHooks &,
                                    const std::function<void(int64_t, int64_t)> &);
};

// Brings every lane to where a render that started at frame start would be
// before plan.first (as catchUpFrames), then renders plan's frames with
// jobs threads: each frame read, through every instance of its lane's
// stack, and written to sink in frame order. A StagedFrameSink prepares
// frames in parallel and commits them in order; a source with concurrent
// reads is read in parallel, and a StagedFrameSource fetches in order and
// decodes in parallel, its samples of each frame handed to a staged sink's
// prepare. hooks.progress and catchUp run on one thread
// at a time; hooks.processed is not called. Returns the frames rendered;
// the first error thrown by any step stops the render and is rethrown.
int64_t renderInParallel(RenderLanes &lanes, FrameSource &source, FrameSink &sink,
                         const RenderPlan &plan, int32_t start, std::size_t jobs,
                         const RenderHooks &hooks = {},
                         const std::function<void(int64_t done, int64_t total)> &catchUp = {});

} // namespace standin

#endif
