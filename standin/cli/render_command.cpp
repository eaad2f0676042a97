/*
 * Carries out a render from its options to the closing messages. planRender turns the options into
 * a job, RenderLanes holds the filter instances, and render picks the sink for the job's output
 * and sends the frames through the lanes into it. A job split into layers takes another path:
 * renderLayers calls runRender again for each family, with options narrowed to that one. Reports
 * and the saved scene come last, as they depend on what was rendered.
 */
#include "standin/cli/render_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "standin/cli/overlay_render.h"
#include "standin/cli/progress_display.h"
#include "standin/cli/render_plan.h"
#include "standin/core/filter_instance.h"
#include "standin/core/typed_text.h"
#include "standin/core/usage_error.h"
#include "standin/files/raw_frames.h"
#include "standin/pipeline/parallel_render.h"
#include "standin/video/video_library.h"

namespace standin {

namespace {

// Standard output is a stream like any other file: a short or failed write
// is an error, not a lost end.
void writeToStdout(const std::string &bytes)
{
    // The flush belongs to the check: fwrite may only fill the buffer, and a full disk or closed
    // pipe then shows up when it is emptied.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
        throw HostError(std::string("cannot write standard output: ") + std::strerror(errno));
}

// Lines go to standard error when standard output may be carrying frames.
void say(bool toStderr, const std::string &line)
{
    std::fprintf(toStderr ? stderr : stdout, "hud: %s\n", line.c_str());
}

struct Rendered {
    int64_t frames = 0;
    // Set only after a video has been finished; images, raw frames and an aborted video leave it
    // false.
    bool withAudio = false;
};

// The frames rendered. A video is finished only when they all are.
Rendered render(RenderLanes &lanes, RenderJob &job, const RenderOptions &o)
{
    std::unique_ptr<FrameSink> sink;
    // A second, non-owning pointer to the video sink: sink takes ownership below, while finish,
    // abort and hasAudio are called through this one.
    VideoSink *video = nullptr;
    switch (job.output) {
    case RenderJob::Output::raw:
        // Raw frames are bytes, and a text-mode stream on Windows would expand each newline byte
        // among them.
        setBinaryMode(stdout);
        sink = std::make_unique<RawFrameWriter>(std::cout);
        break;
    case RenderJob::Output::video: {
        std::unique_ptr<VideoSink> videoSink = videoLibrary().openSink(*job.videoOut, job.video);
        video = videoSink.get();
        sink = std::move(videoSink);
        break;
    }
    case RenderJob::Output::images:
        sink = std::make_unique<ImageFrameSink>(*job.images, o.imageSettings);
        break;
    case RenderJob::Output::none:
        // Without an output nothing is rendered, and the result reports 0 frames.
        return {};
    }
    // Its destructor clears the line when this function is left, by return or by exception, so the
    // "wrote" lines start on a clean one.
    TerminalProgress progress(!o.quiet);
    RenderHooks hooks;
    hooks.progress = [&](int64_t done, int64_t total) { progress.update(done, total); };
    Rendered rendered;
    // Frames that are output report through hooks.progress, those only run to catch up through the
    // last argument, so the display can time the two apart.
    rendered.frames = renderInParallel(
        lanes, *job.source, *sink, job.frames, job.sequenceStart, job.jobs, hooks,
        [&](int64_t done, int64_t total) { progress.catchUp(done, total); });
    if (video && rendered.frames == 0) {
        video->abort();
    } else if (video) {
        // The frames of a damaged video may end early: the sound ends with them.
        std::optional<double> cutAt;
        // A length, not a position: an end time of 12 s with a first frame at 2 s cuts the sound
        // at 10 s. For an undamaged video cutAt stays empty.
        if (job.video && !job.video->damage().empty())
            cutAt = job.video->endTime() - job.video->firstTime();
        video->finish(cutAt);
        rendered.withAudio = video->hasAudio();
    }
    return rendered;
}

void reportFrames(const FramePattern &out, int32_t first, int64_t rendered)
{
    // Inclusive: 5 frames from number 10 end at 14. With 0 frames the value is not used.
    const auto last = static_cast<int32_t>(first + rendered - 1);
    if (rendered == 0)
        say(false, "wrote no frames: the input was empty");
    else if (rendered == 1)
        say(false, "wrote " + out.name(first));
    else
        say(false, "wrote " + std::to_string(rendered) + " frames, " + out.name(first) +
                       " to " + out.name(last));
}

void reportVideo(const VideoOutput &out, const Rendered &rendered)
{
    if (rendered.frames == 0)
        say(false, "wrote no frames: the input was empty");
    else
        say(false, "wrote " + out.target.string() + ": " + std::to_string(rendered.frames) +
                       (rendered.frames == 1 ? " frame, " : " frames, ") +
                       videoLibrary().describeEncoding(out) +
                       (rendered.withAudio ? ", with the input's audio" : ""));
}

// Once per render, what the user would not guess about the output's alpha.
void tellAboutAlpha(const RenderOptions &o, const std::vector<std::optional<std::string>> &blocks)
{
    if (o.family)
        return; // said by the render of all the layers
    const bool hudToAlpha = anyHudToAlpha(blocks);
    if (o.overlay && hudToAlpha && !o.quiet)
        say(true, "note: the overlay makes its own alpha; \"HUD to Alpha\" is ignored");
    // Printed even with --quiet, unlike the note above.
    if (o.overBlack && !hudToAlpha)
        std::fprintf(stderr, "hud: warning: over black frames with alpha 0 and \"HUD to Alpha\" "
                             "off, every pixel of the output is transparent\n");
}

// One overlay render per family the designs draw, each to its own output.
void renderLayers(const RenderOptions &o, const std::vector<std::optional<std::string>> &blocks)
{
    // Layers of several instances would not stack as the instances do.
    if (blocks.size() > 1)
        throw UsageError("--layers splits one filter instance, and the render has " +
                         std::to_string(blocks.size()) + " (the scene's and --design's)");
    // Found from the designs themselves, so a family that is switched off gets no output file.
    const std::vector<HudFamily> families = familiesOn(blocks);
    if (families.empty())
        throw HostError("--layers: the designs draw no item, so there is no layer to render");
    tellAboutAlpha(o, blocks);
    for (HudFamily family : families) {
        // Each layer starts from a fresh copy of the options. Clearing layers is what ends the
        // recursion, and setting family keeps the alpha note from being repeated per layer. The
        // name is derived from o.out, which must therefore be set.
        RenderOptions layer = o;
        layer.layers = false;
        layer.family = family;
        layer.out = layerOutput(*o.out, family);
        runRender(layer);
    }
}

} // namespace

// Both bounds are allowed values. With a range of 1 to 32, "--jobs 40" fails with "--jobs 40:
// expected a whole number from 1 to 32", as does text that is no integer.
int32_t readCountOption(std::string_view option, std::string_view text, int32_t low, int32_t high)
{
    const std::optional<int32_t> n = readInteger(text);
    if (!n || *n < low || *n > high)
        throw UsageError(std::string(option) + " " + std::string(text) + ": expected a whole "
                         "number from " + std::to_string(low) + " to " + std::to_string(high));
    return *n;
}

void runRender(RenderOptions options)
{
    RenderJob job = planRender(options);
    // Leaves before any lanes are made, since every layer plans its own job and makes its own.
    if (job.layers) {
        renderLayers(options, job.blocks);
        return;
    }
    if (options.out)
        tellAboutAlpha(options, job.blocks);
    RenderLanes lanes(job.host, job.scene.scene, job.blocks, job.lanes, job.laneOutput);

    const Rendered rendered = render(lanes, job, options);
    // Shown even with --quiet, as the output may lack part of the input.
    if (job.video && !job.video->damage().empty())
        std::fprintf(stderr, "hud: warning: video %s is damaged: %s; rendered what decodes\n",
                     options.in->c_str(), job.video->damage().c_str());
    if (!options.quiet && job.images)
        reportFrames(*job.images, job.frames.first, rendered.frames);
    if (!options.quiet && job.videoOut)
        reportVideo(*job.videoOut, rendered);

    // The blocks are saved from the live instances after rendering, not copied from the job, so
    // lanes must still exist here.
    if (options.saveScene) {
        std::vector<std::string> blocks;
        for (FilterInstance &instance : lanes.firstStack())
            blocks.push_back(instance.save());
        if (*options.saveScene == "-") {
            writeToStdout(sceneText(job.scene, blocks));
        } else {
            writeSceneFile(*options.saveScene, job.scene, blocks);
            // With raw frames on standard output this line would end up among them, so it goes to
            // standard error.
            if (!options.quiet)
                say(job.output == RenderJob::Output::raw, "wrote scene " + *options.saveScene);
        }
    }
}

} // namespace standin
