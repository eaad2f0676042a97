// The render loop: frames in rising order through a stack of filter
// instances, as a renderer applies its image filters.
#ifndef STANDIN_CORE_RENDER_LOOP_H
#define STANDIN_CORE_RENDER_LOOP_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "standin/core/filter_instance.h"
#include "standin/core/frame.h"
#include "standin/core/scene.h"

namespace standin {

// A frame in the source's own samples (a video's decoded picture) beside
// the frame the stack was given, for a sink that writes those samples
// where the stack changed nothing. Only a source that has them defines it
// (standin/video); everything else passes it on untouched.
struct SourceSamples;

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The rendered frame for a frame number, or nothing once an open-ended
    // source has run out. HostError for anything wrong with the input.
    virtual std::optional<Frame> read(int32_t number) = 0;

    // How a parallel render may read the source.
    enum class Stages {
        inOrder,  // read, one frame at a time, in frame order: a stream
        anyOrder, // read for several frames at once, on any threads
        staged,   // a StagedFrameSource: fetched in order, decoded in parallel
    };
    virtual Stages stages() const { return Stages::inOrder; }
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // HostError when the frame cannot be written.
    virtual void write(int32_t number, const Frame &frame) = 0;

    // How a parallel render may write to the sink.
    enum class Stages {
        inOrder, // written one frame at a time, in frame order
        staged,  // a StagedFrameSink: prepared in parallel, committed in order
    };
    virtual Stages stages() const { return Stages::inOrder; }
};

// A source whose reading comes in two steps, so that a parallel render can
// decode on several threads: fetch takes a frame's bytes off the input, in
// frame order, one call at a time (nothing once an open-ended source has
// run out); decode makes the frame of them and may run for several frames
// at once on any threads. read does both.
class StagedFrameSource : public FrameSource {
public:
    struct Fetched {
        virtual ~Fetched() = default;
        // Seconds from the start at which the frame is shown, when the
        // source knows it (a video's own timing); else number / fps.
        std::optional<double> time;
        // What decode left for the sink, if anything; valid while this lives.
        virtual SourceSamples *samples() { return nullptr; }
        // A copy of the frame decode gave, when the source keeps one: the
        // first module reads it, and the frame is not copied again.
        virtual const Frame *decoded() const { return nullptr; }
    };
    virtual std::unique_ptr<Fetched> fetch(int32_t number) = 0;
    // What it needs of fetched stays there for samples().
    virtual Frame decode(Fetched &fetched) = 0;
    std::optional<Frame> read(int32_t number) final
    {
        std::unique_ptr<Fetched> fetched = fetch(number);
        if (!fetched)
            return std::nullopt;
        return decode(*fetched);
    }
    Stages stages() const final { return Stages::staged; }
};

// A sink whose writing comes in two steps, so that a parallel render can
// do the costly one on several threads: prepare (encoding, say) may run for
// several frames at once on any threads; commit then makes each prepared
// frame the output, in frame order, one at a time. write does both.
class StagedFrameSink : public FrameSink {
public:
    struct Prepared {
        virtual ~Prepared() = default;
    };
    // samples: the source's own of this frame, when a staged source left
    // any (null otherwise); the sink may take from them.
    virtual std::unique_ptr<Prepared> prepare(int32_t number, const Frame &frame,
                                              SourceSamples *samples) = 0;
    virtual void commit(int32_t number, std::unique_ptr<Prepared> prepared) = 0;
    void write(int32_t number, const Frame &frame) final
    {
        commit(number, prepare(number, frame, nullptr));
    }
    Stages stages() const final { return Stages::staged; }
};

// Black (0, 0, 0), alpha 0, for every frame: the HUD alone.
class BlackSource : public FrameSource {
public:
    BlackSource(int32_t width, int32_t height) : width_(width), height_(height) {}
    std::optional<Frame> read(int32_t) override { return Frame(width_, height_); }
    Stages stages() const override { return Stages::anyOrder; }

private:
    int32_t width_, height_;
};

// Frames first to last, both included.
struct FrameSpan {
    int32_t first, last;
};

struct RenderPlan {
    int32_t first = 0;
    int32_t last = 0;         // inclusive
    bool untilEnd = false;    // ignore last: run until the source has no more
    double fps = kDefaultFps; // frame time = frame number / fps, unless the source says
    // Frames an open-ended source is expected to give, for the progress
    // line's total; 0 when unknown.
    int64_t expected = 0;
};

// The fps a render runs at: the option's when given, else the scene's
// (which is kDefaultFps when its file names none).
double resolveFps(std::optional<double> option, const Scene &scene);

struct RenderHooks {
    // After each process call: frame number, index of the instance in the
    // stack, what the call did.
    std::function<void(int32_t number, size_t instance, const ProcessReport &)> processed;
    // After each written frame: frames so far, and the total (0 when
    // open-ended).
    std::function<void(int64_t rendered, int64_t total)> progress;
};

// Brings the stack to where a render that had started at frame start would
// have left it before frame first: frames start to first - 1, in rising
// order, go through every instance on a 1 x 1 black frame (time = number /
// fps), so that what an instance carries from frame to frame (the blinker
// phases) is in step. Only the module's own process call is used; nothing
// is written. Nothing happens unless start < first. progress, when set,
// follows each frame number: (done, total).
void catchUpFrames(std::vector<FilterInstance> &stack, int32_t start, int32_t first, double fps,
                   const std::function<void(int64_t done, int64_t total)> &progress = {});

// Reads, processes through every instance in order and writes each frame.
// A source that ends before plan.last is an error. Returns the number of
// frames rendered.
int64_t renderFrames(std::vector<FilterInstance> &stack, FrameSource &source, FrameSink &sink,
                     const RenderPlan &plan, const RenderHooks &hooks = {});

} // namespace standin

#endif
