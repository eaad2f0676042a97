#include "standin/cli/render_command.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

#include "standin/demo/demo_design.h"
#include "standin/demo/demo_footage.h"
#include "standin/files/design_file.h"
#include "standin/core/filter_instance.h"
#include "standin/files/raw_frames.h"
#include "standin/files/frame_pattern.h"
#include "standin/core/memory_budget.h"
#include "standin/core/module_host.h"
#include "standin/cli/overlay_render.h"
#include "standin/cli/progress_display.h"
#include "standin/pipeline/usable_cores.h"
#include "standin/core/render_loop.h"
#include "standin/files/scene_file.h"
#include "standin/core/quote.h"
#include "standin/core/typed_text.h"
#include "standin/core/usage_error.h"
#include "standin/video/video_frames.h"
#include "standin/video/video_probe.h"
#include "standin/pipeline/parallel_render.h"

namespace standin {

namespace {

constexpr ImageSize kDefaultSize = {640, 480};

std::string sizeText(ImageSize s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

std::string spanText(FrameSpan s)
{
    return std::to_string(s.first) + "-" + std::to_string(s.last);
}

// A name without an extension is written as PNG.
std::string withImageExtension(const std::string &pattern)
{
    if (std::filesystem::path(pattern).extension().empty())
        return pattern + ".png";
    return pattern;
}

// Standard output is a stream like any other file: a short or failed write
// is an error, not a lost end.
void writeToStdout(const std::string &bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
        throw HostError(std::string("cannot write standard output: ") + std::strerror(errno));
}

void say(bool toStderr, const std::string &line)
{
    std::fprintf(toStderr ? stderr : stdout, "hud: %s\n", line.c_str());
}

// What the options come to once they are known to fit together.
struct RenderShape {
    bool rawIn = false, rawOut = false;
    // Raw or video input without --frames: until the input ends.
    bool untilEnd = false;
    FrameSpan span{0, 0};
    std::optional<FramePattern> outPattern; // image output
    bool videoOut = false;
};

// The video --in names, if it names one. ffprobe tells a video from a still
// image by its content, so that a video is never read as a still.
std::optional<VideoStream> probeVideoInput(const RenderOptions &o)
{
    if (!o.in || *o.in == "-" || FramePattern(*o.in).isSequence())
        return std::nullopt;
    return probeVideo(*o.in);
}

// The most bytes in one part of a path on the file systems hud writes to.
constexpr size_t kLongestFileName = 255;

// --overlay and its kin fit together, and a render without --in makes the
// overlay unless told otherwise: frames over black with alpha 0 show as
// nothing at all in a viewer.
void checkOverlayOptions(RenderOptions &o)
{
    const char *alone = o.layers ? "--layers" : o.overlay ? "--overlay" : nullptr;
    if (alone && o.in)
        throw UsageError(std::string(alone) + " renders the HUD alone: it takes no --in "
                         "(give --size and --frames)");
    if (alone && o.overBlack)
        throw UsageError(std::string(alone) + " and --over-black exclude each other");
    if (o.overBlack && o.in)
        throw UsageError("--over-black is for a render without --in");
    if (o.layers && o.out && *o.out == "-")
        throw UsageError("--layers writes one output per family: --out - is one stream");
    if (o.layers && o.saveScene)
        throw UsageError("--layers renders each family on its own: save the scene in a render "
                         "of its own");
    if (!o.in && !o.demo && !o.overBlack)
        o.overlay = true;
    if (o.layers)
        o.overlay = true;
}

// The demo's defaults filled in, then every check that needs no file.
RenderShape checkOptions(RenderOptions &o, const std::optional<VideoStream> &videoIn)
{
    if (o.demo) {
        if (!o.out && !o.saveScene)
            o.out = demo::kOutput;
        if (!o.frames && !videoIn)
            o.frames = FrameSpan{demo::kFirstFrame, demo::kLastFrame};
    }
    checkOverlayOptions(o);
    if (!o.out && !o.saveScene)
        throw UsageError("nothing to write: give --out (an image name or pattern, a video, or - "
                         "for raw frames) or --save-scene");
    for (const std::string &name : o.withheld)
        if (name != kInfoMessages && name != kItemInfo && name != kPanelServices)
            throw UsageError("--without " + name + ": the services are " + quote(kInfoMessages) +
                             ", " + quote(kItemInfo) + " and " + quote(kPanelServices));

    RenderShape shape;
    shape.rawIn = o.in && *o.in == "-";
    shape.rawOut = o.out && *o.out == "-";
    if (shape.rawOut && o.saveScene && *o.saveScene == "-")
        throw UsageError("--out - and --save-scene - both name standard output");
    shape.untilEnd = (shape.rawIn || videoIn) && !o.frames;
    shape.span = o.frames.value_or(FrameSpan{0, 0});
    if (videoIn && shape.span.first < 0)
        throw UsageError("--frames " + spanText(shape.span) + ": the frames of a video are "
                         "numbered from 0");
    shape.videoOut = o.out && !shape.rawOut && hasVideoExtension(*o.out);
    const bool encoding = o.video.codec || o.video.pixelFormat || o.video.crf;
    if (encoding && !shape.videoOut)
        throw UsageError(std::string(o.video.codec ? "--codec" : o.video.pixelFormat ? "--pix-fmt"
                                                                                    : "--crf") +
                         " is for a video --out (.mp4, .mov, .mkv or .webm)");
    if (o.sequenceStart && *o.sequenceStart > shape.span.first)
        throw UsageError("--sequence-start " + std::to_string(*o.sequenceStart) +
                         " comes after the first frame, " + std::to_string(shape.span.first));

    if (o.out && !shape.rawOut && !shape.videoOut) {
        const int64_t count = static_cast<int64_t>(shape.span.last) - shape.span.first + 1;
        shape.outPattern.emplace(withImageExtension(*o.out));
        if (!canWriteImage(shape.outPattern->text()))
            throw UsageError("--out " + *o.out + ": no image format has the extension " +
                             std::filesystem::path(shape.outPattern->text()).extension().string());
        if (!shape.outPattern->isSequence() && (count > 1 || shape.untilEnd))
            throw UsageError("--out " + *o.out + " names one file for several frames: use a "
                             "pattern such as frame_%04d.png or frame_####.png");
        // The longest names are the span's ends (the most digits).
        for (int32_t n : {shape.span.first, shape.span.last})
            if (std::filesystem::path(shape.outPattern->name(n)).filename().string().size() >
                kLongestFileName)
                throw UsageError("--out " + *o.out + ": the frame number's field makes frame " +
                                 std::to_string(n) + "'s name longer than the " +
                                 std::to_string(kLongestFileName) + " bytes a file name can be");
    }
    if (shape.rawIn && !o.size)
        throw UsageError("--in - reads raw RGBA frames, which carry no size: give --size WxH");
    return shape;
}

// Everything read from files, before the first frame is written.
struct RenderInput {
    SceneDocument scene;
    std::vector<std::optional<std::string>> blocks; // the scene's instances, then --design's
    double fps = kDefaultFps;
};

RenderInput readInput(const RenderOptions &o)
{
    std::vector<std::string> designBlocks;
    if (o.demo)
        designBlocks.push_back(demo::designBlock());
    for (const std::string &d : o.designs) {
        designBlocks.push_back(readDesignFile(d));
        if (auto warning = notADesignMessage(d, designBlocks.back()))
            std::fprintf(stderr, "hud: warning: %s; read as one\n", warning->c_str());
    }

    RenderInput input;
    if (o.scene)
        input.scene = readSceneFile(*o.scene);
    else if (o.demo)
        input.scene = parseSceneText(demo::sceneText(), "the demo scene", ".");
    input.blocks.assign(input.scene.filterBlocks.begin(), input.scene.filterBlocks.end());
    input.blocks.insert(input.blocks.end(), designBlocks.begin(), designBlocks.end());
    if (o.family)
        input.blocks = onlyFamilyBlocks(input.blocks, *o.family);
    input.fps = resolveFps(o.fps, input.scene.scene);
    return input;
}

// The frames of the span with a file, from one listing of the folder
// rather than a look per frame (a span can hold 2^32 numbers).
std::set<int32_t> framesPresent(const FramePattern &in, FrameSpan span, bool *complete = nullptr)
{
    std::set<int32_t> present;
    std::error_code ec;
    if (complete)
        *complete = true;
    if (!in.numberInFileName()) {
        // The number names a folder: a look per frame, up to the first
        // missing one when the span is too long to look at every frame.
        constexpr int64_t kMostLooks = 100000;
        const bool whole = static_cast<int64_t>(span.last) - span.first < kMostLooks;
        for (int64_t n = span.first; n <= span.last; ++n) {
            if (std::filesystem::exists(in.name(static_cast<int32_t>(n)), ec)) {
                present.insert(static_cast<int32_t>(n));
            } else if (!whole) {
                if (complete)
                    *complete = false;
                break;
            }
        }
        return present;
    }
    std::filesystem::path folder = std::filesystem::path(in.name(span.first)).parent_path();
    for (const auto &entry : std::filesystem::directory_iterator(
             folder.empty() ? std::filesystem::path(".") : folder, ec)) {
        std::optional<int32_t> n = in.frameOfFileName(entry.path().filename().string());
        if (n && *n >= span.first && *n <= span.last)
            present.insert(*n);
    }
    return present;
}

// Image input: the size every frame must have, after checking that the
// pattern names a file for every frame.
ImageSize checkImageInput(const FramePattern &in, FrameSpan span)
{
    if (in.isSequence()) {
        bool complete = true;
        const std::set<int32_t> present = framesPresent(in, span, &complete);
        const int64_t count = static_cast<int64_t>(span.last) - span.first + 1;
        const int64_t missing = count - static_cast<int64_t>(present.size());
        if (missing == count && complete)
            throw HostError("--in " + in.text() + " matches no file for frames " + spanText(span) +
                            " (" + in.name(span.first) + " does not exist)");
        if (missing > 0) {
            int64_t firstMissing = span.first;
            for (auto n = present.begin(); n != present.end() && *n == firstMissing; ++n)
                ++firstMissing;
            throw HostError("--in " + in.text() + ": " +
                            in.name(static_cast<int32_t>(firstMissing)) + " does not exist" +
                            (complete ? " (" + std::to_string(missing) + " of the " +
                                            std::to_string(count) + " frames are missing)"
                                      : ""));
        }
    }
    return readImageSize(in.name(span.first));
}

// The files the render reads that exist: designs, the scene, the frames.
std::vector<std::filesystem::path> inputFiles(const RenderOptions &o, const RenderShape &shape,
                                              bool videoIn)
{
    std::vector<std::filesystem::path> files(o.designs.begin(), o.designs.end());
    if (o.scene)
        files.emplace_back(*o.scene);
    if (o.in && !shape.rawIn) {
        FramePattern in(*o.in);
        if (in.isSequence() && !videoIn)
            for (int32_t n : framesPresent(in, shape.span))
                files.emplace_back(in.name(n));
        else
            files.emplace_back(*o.in);
    }
    return files;
}

bool sameFile(const std::filesystem::path &a, const std::filesystem::path &b)
{
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

// Before anything is written: no output may replace what the render reads.
void refuseOverwritingInputs(const RenderOptions &o, const RenderShape &shape, bool videoIn)
{
    if (o.force)
        return;
    const auto refuse = [](const std::string &option, const std::filesystem::path &input) {
        throw UsageError(option + " would write over the input " + input.string() +
                         " (--force allows it)");
    };
    for (const std::filesystem::path &input : inputFiles(o, shape, videoIn)) {
        // Writing the scene back over itself is what --save-scene is for: the
        // scene is read whole before anything is written.
        const bool sceneItself = o.scene && sameFile(*o.scene, input);
        if (o.saveScene && *o.saveScene != "-" && !sceneItself && sameFile(*o.saveScene, input))
            refuse("--save-scene " + *o.saveScene, input);
        if (shape.videoOut && sameFile(*o.out, input))
            refuse("--out " + *o.out, input);
        if (!shape.outPattern)
            continue;
        const FramePattern &out = *shape.outPattern;
        if (!out.isSequence()) {
            if (sameFile(out.text(), input))
                refuse("--out " + *o.out, input);
            continue;
        }
        const std::optional<int32_t> n = out.frameOfFileName(input.filename().string());
        if (n && *n >= shape.span.first && (shape.untilEnd || *n <= shape.span.last) &&
            sameFile(out.name(*n), input))
            refuse("--out " + *o.out + " (frame " + std::to_string(*n) + ")", input);
    }
}

// Frames held at once by each lane: the frame itself, its interleaved copy
// and its encoded bytes on the way out. A render has one frame per lane in
// flight. An overlay's lane holds its renders over black and white too.
constexpr uint64_t kFramesPerLane = 3;
constexpr uint64_t kFramesPerOverlayLane = kFramesPerLane + 2;

void checkFrameMemory(ImageSize size, size_t lanes, uint64_t framesPerLane)
{
    const uint64_t perLane = static_cast<uint64_t>(size.width) *
                             static_cast<uint64_t>(size.height) * 4 * framesPerLane;
    try {
        checkMemory(perLane * lanes, "rendering " + sizeText(size) + " frames" +
                                         (lanes > 1 ? " on " + std::to_string(lanes) + " lanes"
                                                    : ""));
    } catch (const HostError &e) {
        if (lanes == 1 || perLane > availableMemory())
            throw;
        throw HostError(std::string(e.what()) + " (--jobs 1 renders one frame at a time)");
    }
}

// The input's frames and the size they all have.
struct Source {
    std::unique_ptr<FrameSource> frames;
    ImageSize size{0, 0};
    // A video's frame times, which a video output keeps.
    std::shared_ptr<FrameTimes> times;
    std::optional<int64_t> expected; // frames in a video, by its container
};

// Frames in the video by its container, or nothing when it does not say.
std::optional<int64_t> framesInVideo(const VideoStream &v)
{
    if (v.frameCount > 0)
        return v.frameCount;
    if (v.duration > 0 && !v.variableRate)
        return std::llround(v.duration * v.rate.value());
    return std::nullopt;
}

// Before any decoding: a range the container says the video does not reach.
void refuseRangePastEnd(const std::string &name, const VideoStream &v, const RenderShape &shape)
{
    const std::optional<int64_t> frames = framesInVideo(v);
    const int64_t needed = shape.untilEnd ? shape.span.first : shape.span.last;
    if (!frames || needed < *frames)
        return;
    throw HostError("video " + name + " has " + std::to_string(*frames) +
                    (*frames == 1 ? " frame" : " frames") + ", not the " +
                    std::to_string(needed + 1) + " that frame " + std::to_string(needed) +
                    " needs");
}

Source openSource(const RenderOptions &o, const RenderShape &shape, const RenderInput &input,
                  const std::optional<VideoStream> &videoIn)
{
    const ImageSize size = o.size.value_or(kDefaultSize);
    if (videoIn) {
        if (o.size && (o.size->width != videoIn->width || o.size->height != videoIn->height))
            throw HostError("--in " + *o.in + " is " +
                            sizeText({videoIn->width, videoIn->height}) + ", not the " +
                            sizeText(*o.size) + " of --size");
        refuseRangePastEnd(*o.in, *videoIn, shape);
        VideoRange range;
        range.first = shape.span.first;
        if (!shape.untilEnd)
            range.last = shape.span.last;
        auto video = std::make_unique<VideoFrameSource>(*o.in, *videoIn, range);
        if (o.fps)
            video->timeByNumber();
        std::shared_ptr<FrameTimes> times = video->times();
        return {std::move(video), {videoIn->width, videoIn->height}, std::move(times),
                framesInVideo(*videoIn)};
    }
    if (!o.in && o.demo && !o.overlay)
        return {std::make_unique<demo::DemoFrameSource>(input.scene.scene, demo::kPlane,
                                                        size.width, size.height, input.fps),
                size, nullptr, std::nullopt};
    if (!o.in)
        return {std::make_unique<BlackSource>(size.width, size.height), size, nullptr, std::nullopt};
    if (shape.rawIn) {
        setBinaryMode(stdin);
        return {std::make_unique<RawFrameReader>(std::cin, size.width, size.height), size,
                nullptr, std::nullopt};
    }
    FramePattern in(*o.in);
    ImageSize first = checkImageInput(in, shape.span);
    if (o.size && (o.size->width != first.width || o.size->height != first.height))
        throw HostError("--in " + in.name(shape.span.first) + " is " + sizeText(first) +
                        ", not the " + sizeText(*o.size) + " of --size");
    return {std::make_unique<ImageFrameSource>(in, first), first, nullptr, std::nullopt};
}

size_t jobsFor(const RenderOptions &o)
{
    if (o.jobs)
        return static_cast<size_t>(*o.jobs);
    return std::clamp<size_t>(usableCores(), 1, kMaxJobs);
}

// ffmpeg's rate for --fps or the scene's: exact for whole numbers, for the
// NTSC rates (30000/1001) and for hundredths.
FrameRate frameRate(double fps)
{
    for (int64_t den : {1, 1001, 100, 1000, 1000000}) {
        const double num = fps * static_cast<double>(den);
        if (std::abs(num - std::round(num)) < 1e-6 * num)
            return {static_cast<int64_t>(std::llround(num)), den};
    }
    return {static_cast<int64_t>(std::llround(fps * 1000000)), 1000000};
}

// The video --out: the input's frame rate (and audio) when the input is a
// video, else the rate of the frame times.
VideoOutput videoOutput(const RenderOptions &o, const Source &source,
                        const std::optional<VideoStream> &videoIn, const RenderShape &shape,
                        double fps)
{
    VideoOutput out;
    out.target = *o.out;
    out.width = source.size.width;
    out.height = source.size.height;
    out.rate = videoIn && !o.fps ? videoIn->rate : frameRate(fps);
    out.encoding = o.video;
    if (videoIn) {
        const double rate = videoIn->rate.value();
        out.carried = CarriedInput{*o.in, shape.span.first / rate, {}};
        if (!shape.untilEnd)
            out.carried->duration =
                (static_cast<double>(shape.span.last) - shape.span.first + 1) / rate;
        out.bitDepth = videoIn->bitDepth;
        out.colour = videoIn->colour;
    }
    return out;
}

// The frames rendered. A video is finished only when they all are.
int64_t render(RenderLanes &lanes, Source &source, const RenderOptions &o,
               const RenderShape &shape, double fps, std::optional<VideoOutput> videoOut,
               bool &withAudio)
{
    std::unique_ptr<FrameSink> sink;
    VideoFrameSink *video = nullptr;
    if (shape.rawOut) {
        setBinaryMode(stdout);
        sink = std::make_unique<RawFrameWriter>(std::cout);
    } else if (videoOut) {
        auto videoSink = std::make_unique<VideoFrameSink>(std::move(*videoOut), source.times);
        video = videoSink.get();
        sink = std::move(videoSink);
    } else {
        sink = std::make_unique<ImageFrameSink>(*shape.outPattern, o.imageSettings);
    }
    TerminalProgress progress(!o.quiet);
    RenderHooks hooks;
    hooks.progress = [&](int64_t done, int64_t total) { progress.update(done, total); };
    RenderPlan plan{shape.span.first, shape.span.last, shape.untilEnd, fps, 0};
    if (shape.untilEnd && source.expected)
        plan.expected = *source.expected - shape.span.first;
    const int64_t rendered = renderInParallel(
        lanes, *source.frames, *sink, plan,
        o.sequenceStart.value_or(shape.span.first), jobsFor(o), hooks,
        [&](int64_t done, int64_t total) { progress.catchUp(done, total); });
    if (video && rendered == 0)
        video->abort();
    else if (video)
        video->finish();
    withAudio = video && video->hasAudio();
    return rendered;
}

void reportFrames(const FramePattern &out, FrameSpan span, int64_t rendered)
{
    const auto last = static_cast<int32_t>(span.first + rendered - 1);
    if (rendered == 0)
        say(false, "wrote no frames: the input was empty");
    else if (rendered == 1)
        say(false, "wrote " + out.name(span.first));
    else
        say(false, "wrote " + std::to_string(rendered) + " frames, " + out.name(span.first) +
                       " to " + out.name(last));
}

void reportVideo(const VideoOutput &out, int64_t rendered, bool withAudio)
{
    if (rendered == 0)
        say(false, "wrote no frames: the input was empty");
    else
        say(false, "wrote " + out.target.string() + ": " + std::to_string(rendered) +
                       (rendered == 1 ? " frame, " : " frames, ") + describeEncoding(out) +
                       (withAudio ? ", with the input's audio" : ""));
}

// EXR keeps colour premultiplied, and an output without alpha (JPEG, H.264)
// shows the premultiplied colour: the HUD over black. Every other output
// keeps straight alpha.
LaneOutput laneOutput(const RenderOptions &o)
{
    if (!o.overlay)
        return LaneOutput::burnIn;
    std::string extension = std::filesystem::path(o.out.value_or("")).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char *premultiplied : {".exr", ".jpg", ".jpeg", ".mp4", ".mkv"})
        if (extension == premultiplied)
            return LaneOutput::premultipliedOverlay;
    return LaneOutput::overlay;
}

// Once per render, what the user would not guess about the output's alpha.
void tellAboutAlpha(const RenderOptions &o, const std::vector<std::optional<std::string>> &blocks)
{
    if (o.family)
        return; // said by the render of all the layers
    const bool hudToAlpha = anyHudToAlpha(blocks);
    if (o.overlay && hudToAlpha && !o.quiet)
        say(true, "note: the overlay makes its own alpha; \"HUD to Alpha\" is ignored");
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
    const std::vector<HudFamily> families = familiesOn(blocks);
    if (families.empty())
        throw HostError("--layers: the designs draw no item, so there is no layer to render");
    for (HudFamily family : families) {
        RenderOptions layer = o;
        layer.layers = false;
        layer.family = family;
        layer.out = layerOutput(*o.out, family);
        runRender(layer);
    }
}

} // namespace

int32_t readCountOption(std::string_view option, std::string_view text, int32_t low, int32_t high)
{
    const std::optional<int32_t> n = readInteger(text);
    if (!n || *n < low || *n > high)
        throw UsageError(std::string(option) + " " + std::string(text) + ": expected a whole "
                         "number from " + std::to_string(low) + " to " + std::to_string(high));
    return *n;
}

void runRender(RenderOptions o)
{
    const std::optional<VideoStream> videoIn = probeVideoInput(o);
    const RenderShape shape = checkOptions(o, videoIn);
    const RenderInput input = readInput(o);
    if (o.out)
        tellAboutAlpha(o, input.blocks);
    if (o.layers) {
        renderLayers(o, input.blocks);
        return;
    }
    // A video's frames come at its own rate unless --fps says otherwise.
    const double fps = videoIn && !o.fps ? videoIn->rate.value() : input.fps;
    Source source;
    std::optional<VideoOutput> videoOut;
    if (o.out)
        source = openSource(o, shape, input, videoIn);
    refuseOverwritingInputs(o, shape, videoIn.has_value());
    if (shape.videoOut)
        videoOut = videoOutput(o, source, videoIn, shape, fps);

    HostOptions hostOptions;
    if (o.module)
        hostOptions.modulePath = *o.module;
    hostOptions.withheld = o.withheld;
    // No more lanes than frames: each lane is a copy of the module to load.
    const int64_t frames = shape.untilEnd ? INT64_MAX
                                          : static_cast<int64_t>(shape.span.last) -
                                                shape.span.first + 1;
    const size_t laneCount =
        o.out ? static_cast<size_t>(std::min<int64_t>(
                    static_cast<int64_t>(lanesForJobs(jobsFor(o))), frames))
              : 1;
    if (o.out)
        checkFrameMemory(source.size, laneCount,
                         o.overlay ? kFramesPerOverlayLane : kFramesPerLane);
    RenderLanes lanes(hostOptions, input.scene.scene, input.blocks, laneCount,
                      laneOutput(o));

    if (o.out) {
        bool withAudio = false;
        const int64_t rendered =
            render(lanes, source, o, shape, fps, videoOut, withAudio);
        if (shape.outPattern && !o.quiet)
            reportFrames(*shape.outPattern, shape.span, rendered);
        if (videoOut && !o.quiet)
            reportVideo(*videoOut, rendered, withAudio);
    }

    if (o.saveScene) {
        std::vector<std::string> blocks;
        for (FilterInstance &instance : lanes.firstStack())
            blocks.push_back(instance.save());
        if (*o.saveScene == "-") {
            writeToStdout(sceneText(input.scene, blocks));
        } else {
            writeSceneFile(*o.saveScene, input.scene, blocks);
            if (!o.quiet)
                say(shape.rawOut, "wrote scene " + *o.saveScene);
        }
    }
}

} // namespace standin
