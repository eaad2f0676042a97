/*
 * Drives a stack of filter instances over rising frame numbers, one frame at a time. The main loop
 * reads a frame, lets each instance change that same frame in stack order, then writes the result.
 * The catch-up pass sends blank frames through the same instances, so it has to run before the
 * main loop for their carried state to be in step.
 */
#include "standin/core/render_loop.h"

#include <cstdint>
#include <string>

namespace standin {

double resolveFps(std::optional<double> option, const Scene &scene)
{
    return option.value_or(scene.fps);
}

void catchUpFrames(std::vector<FilterInstance> &stack, int32_t start, int32_t first, double fps,
                   const std::function<void(int64_t done, int64_t total)> &progress)
{
    // Widened before the subtraction, which could overflow 32 bits when start is negative; frames
    // 3 to 5 with first 6 give 3.
    const int64_t total = static_cast<int64_t>(first) - start;
    for (int64_t n = start; n < first; ++n) {
        const auto number = static_cast<int32_t>(n);
        const double time = number / fps;
        for (FilterInstance &instance : stack) {
            // A fresh frame per call: nothing drawn for one frame number
            // reaches the next.
            Frame blank(1, 1);
            instance.process(blank, number, time);
        }
        if (progress)
            progress(n - start + 1, total);
    }
}

int64_t renderFrames(std::vector<FilterInstance> &stack, FrameSource &source, FrameSink &sink,
                     const RenderPlan &plan, const RenderHooks &hooks)
{
    const int64_t total =
        plan.untilEnd ? 0 : static_cast<int64_t>(plan.last) - plan.first + 1;
    int64_t rendered = 0;
    // The counter is 64 bits wide so that it can step past INT32_MAX and end the loop; a 32-bit
    // one would overflow there.
    for (int64_t n = plan.first; plan.untilEnd ? n <= INT32_MAX : n <= plan.last; ++n) {
        const auto number = static_cast<int32_t>(n);
        std::optional<Frame> frame = source.read(number);
        if (!frame) {
            if (plan.untilEnd)
                break;
            throw HostError("the input ended before frame " + std::to_string(number));
        }
        const double time = number / plan.fps;
        for (size_t i = 0; i < stack.size(); ++i) {
            ProcessReport report = stack[i].process(*frame, number, time);
            if (hooks.processed)
                hooks.processed(number, i, report);
        }
        sink.write(number, *frame);
        ++rendered;
        if (hooks.progress)
            hooks.progress(rendered, total);
    }
    return rendered;
}

} // namespace standin
