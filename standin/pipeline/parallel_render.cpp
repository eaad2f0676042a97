#include "standin/pipeline/parallel_render.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <exception>
#include <string>

#include "standin/core/overlay_alpha.h"
#include "standin/pipeline/module_copies.h"

namespace standin {

struct RenderLanes::Lane {
    std::unique_ptr<Host> host;
    std::vector<FilterInstance> stack; // destroyed before its host
    // An overlay's stack over white; the one above renders over black.
    std::vector<FilterInstance> overWhite;
    int64_t next = 0; // the first frame number this lane has not processed
};

std::size_t lanesForJobs(std::size_t jobs)
{
    return jobs <= 1 ? 1 : std::min<std::size_t>(2 * jobs, kHostSlots / 2);
}

RenderLanes::RenderLanes(HostOptions options, const Scene &scene,
                         const std::vector<std::optional<std::string>> &blocks, std::size_t count,
                         LaneOutput output)
    : output_(output)
{
    options.logCalls = false;
    auto addLane = [&](const std::string &module) {
        HostOptions own = options;
        own.modulePath = module;
        auto lane = std::make_unique<Lane>();
        lane->host = std::make_unique<Host>(own);
        lane->host->scene() = scene;
        lane->stack = loadInstanceStack(*lane->host, blocks);
        if (output != LaneOutput::burnIn)
            lane->overWhite = loadInstanceStack(*lane->host, blocks);
        lanes_.push_back(std::move(lane));
    };
    // The file itself first, so that a module that cannot load is reported
    // as it is, before any copy is made.
    addLane(options.modulePath);
    if (count > 1) {
        copies_ = std::make_unique<ModuleCopies>(options.modulePath, count - 1);
        for (const std::string &path : copies_->paths())
            addLane(path);
    }
}

RenderLanes::~RenderLanes() = default;

std::vector<FilterInstance> &RenderLanes::firstStack()
{
    return lanes_.front()->stack;
}

namespace {

// One frame on its way through the pipeline.
struct Job {
    int32_t number = 0;
    std::size_t lane = 0;
    // Kept from fetch to prepare: what the source left in it goes to the sink.
    std::unique_ptr<StagedFrameSource::Fetched> fetched;
    std::optional<double> time; // the source's own, when it has one
    std::optional<Frame> frame;
    std::unique_ptr<StagedFrameSink::Prepared> prepared;
    // What went wrong with this frame, raised when its turn to be written
    // comes: the frames before it are written, as in a render on one thread.
    std::exception_ptr error;
};

} // namespace

int64_t renderInParallel(RenderLanes &lanes, FrameSource &source, FrameSink &sink,
                         const RenderPlan &plan, int32_t start, std::size_t jobs,
                         const RenderHooks &hooks,
                         const std::function<void(int64_t done, int64_t total)> &catchUp)
{
    using Lane = RenderLanes::Lane;
    const std::size_t laneCount = lanes.size();
    // An open-ended source is read in order: only reading tells its end.
    const bool readInParallel =
        source.stages() == FrameSource::Stages::anyOrder && !plan.untilEnd;
    auto *fetching = source.stages() == FrameSource::Stages::staged
                         ? static_cast<StagedFrameSource *>(&source)
                         : nullptr;
    auto *staged = sink.stages() == FrameSink::Stages::staged
                       ? static_cast<StagedFrameSink *>(&sink)
                       : nullptr;
    const int64_t total =
        plan.untilEnd ? plan.expected : static_cast<int64_t>(plan.last) - plan.first + 1;
    const int64_t end = plan.untilEnd ? static_cast<int64_t>(INT32_MAX) + 1 : plan.last + 1;

    // As many threads as jobs even where the affinity mask holds fewer
    // cores: oneTBB would otherwise cap its workers at the mask and print a
    // warning of its own. No more than there are lanes, which is the most
    // frames in flight: each thread that ever held a frame keeps that
    // memory in its own heap.
    const auto threads = std::clamp<std::size_t>(jobs, 1, laneCount);
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, threads);
    tbb::task_arena arena(static_cast<int>(threads));
    int64_t rendered = 0;
    arena.execute([&] {
        // Every lane to the first frame; the progress follows the first lane.
        tbb::parallel_for(std::size_t{0}, laneCount, [&](std::size_t i) {
            Lane &lane = *lanes.lanes_[i];
            catchUpFrames(lane.stack, start, plan.first, plan.fps,
                          i == 0 ? catchUp : std::function<void(int64_t, int64_t)>{});
            catchUpFrames(lane.overWhite, start, plan.first, plan.fps);
            lane.next = plan.first;
        });

        auto endedBefore = [](const Job &job) {
            return HostError("the input ended before frame " + std::to_string(job.number));
        };
        int64_t next = plan.first;
        bool failed = false;
        // A frame's job lives in its lane's slot: the frames in flight are in
        // distinct lanes, and nothing is lost when the pipeline is cancelled.
        std::vector<Job> slots(laneCount);
        auto readIn = [&](tbb::flow_control &control) -> Job * {
            if (next >= end || failed) {
                control.stop();
                return nullptr;
            }
            const auto lane =
                static_cast<std::size_t>((next - plan.first) % static_cast<int64_t>(laneCount));
            Job *job = &slots[lane];
            *job = Job{};
            job->number = static_cast<int32_t>(next);
            job->lane = lane;
            ++next;
            try {
                bool got = true;
                if (fetching) {
                    got = (job->fetched = fetching->fetch(job->number)) != nullptr;
                    if (got)
                        job->time = job->fetched->time;
                }
                else if (!readInParallel)
                    got = (job->frame = source.read(job->number)).has_value();
                if (!got) {
                    if (plan.untilEnd) {
                        control.stop();
                        return nullptr;
                    }
                    throw endedBefore(*job);
                }
            } catch (...) {
                job->error = std::current_exception();
                failed = true;
            }
            return job;
        };
        auto process = [&](Job *job) -> Job * {
            if (job->error)
                return job;
            try {
                if (readInParallel && !(job->frame = source.read(job->number)))
                    throw endedBefore(*job);
                if (job->fetched)
                    job->frame = fetching->decode(*job->fetched);
                Lane &lane = *lanes.lanes_[job->lane];
                catchUpFrames(lane.stack, static_cast<int32_t>(lane.next), job->number, plan.fps);
                catchUpFrames(lane.overWhite, static_cast<int32_t>(lane.next), job->number,
                              plan.fps);
                const double time = job->time.value_or(job->number / plan.fps);
                if (lanes.output_ != LaneOutput::burnIn)
                    job->frame = renderOverlay(
                        lane.stack, lane.overWhite, {job->frame->width(), job->frame->height()},
                        job->number, time, lanes.output_ == LaneOutput::premultipliedOverlay);
                else {
                    const Frame *decoded = job->fetched ? job->fetched->decoded() : nullptr;
                    for (FilterInstance &instance : lane.stack) {
                        if (decoded)
                            instance.process(*job->frame, job->number, time, *decoded);
                        else
                            instance.process(*job->frame, job->number, time);
                        decoded = nullptr; // the next module reads this one's output
                    }
                }
                lane.next = static_cast<int64_t>(job->number) + 1;
                if (staged) {
                    job->prepared = staged->prepare(
                        job->number, *job->frame,
                        job->fetched ? job->fetched->samples() : nullptr);
                    job->frame.reset();
                }
                job->fetched.reset();
            } catch (...) {
                job->error = std::current_exception();
            }
            return job;
        };
        auto writeOut = [&](Job *job) {
            if (job->error)
                std::rethrow_exception(job->error);
            if (staged)
                staged->commit(job->number, std::move(job->prepared));
            else
                sink.write(job->number, *job->frame);
            *job = Job{}; // its memory back before the next frame is read
            ++rendered;
            if (hooks.progress)
                hooks.progress(rendered, total);
        };
        tbb::parallel_pipeline(
            laneCount,
            tbb::make_filter<void, Job *>(tbb::filter_mode::serial_in_order, readIn) &
                tbb::make_filter<Job *, Job *>(tbb::filter_mode::parallel, process) &
                tbb::make_filter<Job *, void>(tbb::filter_mode::serial_in_order, writeOut));
    });
    return rendered;
}

} // namespace standin
