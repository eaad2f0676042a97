#include "standin/cli/render_plan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <cctype>

#include "standin/core/memory_budget.h"
#include "standin/core/quote.h"
#include "standin/core/usage_error.h"
#include "standin/demo/demo_design.h"
#include "standin/demo/demo_footage.h"
#include "standin/files/design_file.h"
#include "standin/files/raw_frames.h"
#include "standin/cli/overlay_render.h"
#include "standin/pipeline/parallel_render.h"
#include "standin/pipeline/usable_cores.h"
#include "standin/video/video_probe.h"

namespace standin {

namespace {

constexpr ImageSize kDefaultSize = {640, 480};

// The most bytes in one part of a path on the file systems hud writes to.
constexpr size_t kLongestFileName = 255;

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

enum class InputKind { none, raw, images, video };

// What --in names. libav tells a video from a still image by its content,
// so that a video is never read as a still.
struct Input {
    InputKind kind = InputKind::none;
    std::optional<VideoStream> video;
};

Input classifyInput(const RenderOptions &o)
{
    if (!o.in)
        return {};
    if (*o.in == "-")
        return {InputKind::raw, std::nullopt};
    if (!FramePattern(*o.in).isSequence())
        if (std::optional<VideoStream> v = probeVideo(*o.in))
            return {InputKind::video, v};
    return {InputKind::images, std::nullopt};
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

// The sequence a pattern finds from its first frame on: in the folder's
// listing, or, when the number names a folder, from 0 up to the first gap.
std::optional<FrameSpan> sequenceFound(const FramePattern &in, int32_t from)
{
    const std::set<int32_t> present =
        framesPresent(in, {in.numberInFileName() ? from : std::max(from, 0), INT32_MAX});
    if (present.empty())
        return std::nullopt;
    return FrameSpan{*present.begin(), *present.rbegin()};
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

// Frames in the video by its container, or nothing when it does not say.
std::optional<int64_t> framesInVideo(const VideoStream &v)
{
    if (v.frameCount > 0)
        return v.frameCount;
    if (v.duration > 0 && !v.variableRate)
        return std::llround(v.duration * v.rate.value());
    return std::nullopt;
}

// Frame number for a time at a rate: the first frame shown at or after it.
int32_t frameAt(double seconds, double fps)
{
    const double n = std::ceil(seconds * fps - 1e-6);
    if (n > INT32_MAX)
        throw UsageError("--start " + std::to_string(seconds) + " is past the last frame number");
    return static_cast<int32_t>(n);
}

// Which frames the render takes, before any source is open: untilEnd when
// the input's end says where they end.
struct FrameChoice {
    FrameSpan span{0, 0};
    bool untilEnd = false;
};

FrameChoice chooseFrames(const RenderOptions &o, const Input &input, double fps)
{
    FrameChoice c;
    const bool timed = o.start || o.duration;
    if (timed && input.kind != InputKind::video) {
        const int32_t first = frameAt(o.start.value_or(0), fps);
        c.span = {first, first};
        if (o.duration) {
            const double count = std::max(1.0, std::round(*o.duration * fps));
            c.span.last = static_cast<int32_t>(std::min<double>(INT32_MAX, first + count - 1));
        } else {
            c.untilEnd = true;
        }
    } else if (o.frames) {
        c.span = *o.frames;
        c.untilEnd = o.framesToEnd;
    } else {
        c.untilEnd = input.kind == InputKind::raw || input.kind == InputKind::video ||
                     (input.kind == InputKind::images && FramePattern(*o.in).isSequence());
    }
    if (input.kind == InputKind::images && c.untilEnd) {
        // A sequence ends with the last frame found.
        const FramePattern in(*o.in);
        if (!in.isSequence())
            throw UsageError("--in " + *o.in + " is one still image, which never ends: give "
                             "the last frame (--frames A-B or --duration)");
        const std::optional<FrameSpan> found = sequenceFound(in, o.frames ? c.span.first : INT32_MIN);
        if (!found)
            throw HostError("--in " + in.text() + " matches no file" +
                            (o.frames ? " from frame " + std::to_string(c.span.first) : ""));
        c.span = {o.frames || timed ? c.span.first : found->first, found->last};
        c.untilEnd = false;
    }
    if (input.kind == InputKind::none && c.untilEnd)
        throw UsageError("without --in nothing ends: give the last frame (--frames A-B or "
                         "--duration)");
    return c;
}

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

// The demo's defaults filled in, then every check of the options that
// needs no file.
void checkOptions(RenderOptions &o, const Input &input)
{
    if (o.demo) {
        if (!o.out && !o.saveScene)
            o.out = demo::kOutput;
        if (!o.frames && !o.start && !o.duration && input.kind != InputKind::video)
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
    const bool rawOut = o.out && *o.out == "-";
    if (rawOut && o.saveScene && *o.saveScene == "-")
        throw UsageError("--out - and --save-scene - both name standard output");
    if (input.kind == InputKind::video && o.frames && o.frames->first < 0)
        throw UsageError("--frames " + spanText(*o.frames) + ": the frames of a video are "
                         "numbered from 0");
    const bool videoOut = o.out && !rawOut && hasVideoExtension(*o.out);
    const VideoEncoding &e = o.video;
    const char *encodingFlag = e.codec                     ? "--codec"
                               : e.pixelFormat             ? "--pix-fmt"
                               : e.crf                     ? "--crf"
                               : !e.encoderOptions.empty() ? "--encoder-option"
                               : !e.muxerOptions.empty()   ? "--muxer-option"
                                                           : nullptr;
    if (encodingFlag && !videoOut)
        throw UsageError(std::string(encodingFlag) +
                         " is for a video --out (.mp4, .mov, .mkv or .webm)");
    if (o.allowDamaged && input.kind != InputKind::video)
        throw UsageError("--allow-damaged is for a video --in");
}

// Image output: the pattern, checked for the frames it will name.
FramePattern imageOutput(const RenderOptions &o, const FrameChoice &frames)
{
    const FrameSpan span = frames.span;
    const int64_t count = static_cast<int64_t>(span.last) - span.first + 1;
    FramePattern out(withImageExtension(*o.out));
    if (!canWriteImage(out.text()))
        throw UsageError("--out " + *o.out + ": no image format has the extension " +
                         std::filesystem::path(out.text()).extension().string());
    if (!out.isSequence() && (count > 1 || frames.untilEnd))
        throw UsageError("--out " + *o.out + " names one file for several frames: use a "
                         "pattern such as frame_%04d.png or frame_####.png");
    // The longest names are the span's ends (the most digits).
    for (int32_t n : {span.first, span.last})
        if (std::filesystem::path(out.name(n)).filename().string().size() > kLongestFileName)
            throw UsageError("--out " + *o.out + ": the frame number's field makes frame " +
                             std::to_string(n) + "'s name longer than the " +
                             std::to_string(kLongestFileName) + " bytes a file name can be");
    return out;
}

void readInstances(const RenderOptions &o, RenderJob &job)
{
    std::vector<std::string> designBlocks;
    if (o.demo)
        designBlocks.push_back(demo::designBlock());
    for (const std::string &d : o.designs) {
        designBlocks.push_back(readDesignFile(d));
        if (auto warning = notADesignMessage(d, designBlocks.back()))
            std::fprintf(stderr, "hud: warning: %s; read as one\n", warning->c_str());
    }
    if (o.scene)
        job.scene = readSceneFile(*o.scene);
    else if (o.demo)
        job.scene = parseSceneText(demo::sceneText(), "the demo scene", ".");
    if (o.telemetry)
        mergeItems(job.scene.scene,
                   telemetryItems(*o.telemetry, o.in ? std::optional<std::filesystem::path>(*o.in)
                                                     : std::nullopt));
    job.blocks.assign(job.scene.filterBlocks.begin(), job.scene.filterBlocks.end());
    job.blocks.insert(job.blocks.end(), designBlocks.begin(), designBlocks.end());
    if (o.family)
        job.blocks = onlyFamilyBlocks(job.blocks, *o.family);
}

// The files the render reads that exist: designs, the scene, the frames.
std::vector<std::filesystem::path> inputFiles(const RenderOptions &o, const Input &input,
                                              FrameSpan span)
{
    std::vector<std::filesystem::path> files(o.designs.begin(), o.designs.end());
    if (o.scene)
        files.emplace_back(*o.scene);
    if (input.kind == InputKind::images && FramePattern(*o.in).isSequence()) {
        const FramePattern in(*o.in);
        for (int32_t n : framesPresent(in, span))
            files.emplace_back(in.name(n));
    } else if (input.kind == InputKind::images || input.kind == InputKind::video) {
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
void refuseOverwritingInputs(const RenderOptions &o, const Input &input, const RenderJob &job,
                             const FrameChoice &frames)
{
    if (o.force)
        return;
    const auto refuse = [](const std::string &option, const std::filesystem::path &file) {
        throw UsageError(option + " would write over the input " + file.string() +
                         " (--force allows it)");
    };
    for (const std::filesystem::path &file : inputFiles(o, input, frames.span)) {
        // Writing the scene back over itself is what --save-scene is for: the
        // scene is read whole before anything is written.
        const bool sceneItself = o.scene && sameFile(*o.scene, file);
        if (o.saveScene && *o.saveScene != "-" && !sceneItself && sameFile(*o.saveScene, file))
            refuse("--save-scene " + *o.saveScene, file);
        if (job.output == RenderJob::Output::video && sameFile(*o.out, file))
            refuse("--out " + *o.out, file);
        if (!job.images)
            continue;
        const FramePattern &out = *job.images;
        if (!out.isSequence()) {
            if (sameFile(out.text(), file))
                refuse("--out " + *o.out, file);
            continue;
        }
        const std::optional<int32_t> n = out.frameOfFileName(file.filename().string());
        if (n && *n >= frames.span.first && (frames.untilEnd || *n <= frames.span.last) &&
            sameFile(out.name(*n), file))
            refuse("--out " + *o.out + " (frame " + std::to_string(*n) + ")", file);
    }
}

// Lanes for a video out. Its encoder keeps dozens of pictures of its own
// on threads of its own, and each lane's frame goes with its decoded
// picture (about 30 MB a frame at 1080p while it is rendered). Measured on
// 15 cores at 1080p, five lanes to eight went from 0.69 to 0.92 of
// ffmpeg's plain transcode at 1.15 to 1.26 of its memory: six is the most
// that stays within 1.2 of it.
constexpr size_t kVideoLanes = 6;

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

// "2.5", "10", "0.042": to the millisecond, without trailing zeros.
std::string secondsText(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    std::string t = text;
    while (t.back() == '0')
        t.pop_back();
    if (t.back() == '.')
        t.pop_back();
    return t;
}

// Before any decoding: a range the container says the video does not reach.
void refuseRangePastEnd(const RenderOptions &o, const VideoStream &v, const FrameChoice &frames)
{
    const std::string &name = *o.in;
    if (o.start && v.duration > 0 && *o.start >= v.duration)
        throw HostError("video " + name + " is " + secondsText(v.duration) +
                        " s long: --start " + secondsText(*o.start) + " is past its end");
    if (o.start || o.duration)
        return;
    const std::optional<int64_t> count = framesInVideo(v);
    const int64_t needed = frames.untilEnd ? frames.span.first : frames.span.last;
    if (!count || needed < *count)
        return;
    throw HostError("video " + name + " has " + std::to_string(*count) +
                    (*count == 1 ? " frame" : " frames") + ", not the " +
                    std::to_string(needed + 1) + " that frame " + std::to_string(needed) +
                    " needs");
}

// The video source, opened on its range; the render's first frame is the
// first the range holds.
void openVideo(const RenderOptions &o, const VideoStream &v, FrameChoice &frames, RenderJob &job)
{
    if (o.size && (o.size->width != v.width || o.size->height != v.height))
        throw HostError("--in " + *o.in + " is " + sizeText({v.width, v.height}) + ", not the " +
                        sizeText(*o.size) + " of --size");
    refuseRangePastEnd(o, v, frames);
    VideoRange range;
    if (o.start || o.duration) {
        range.start = o.start.value_or(0);
        range.duration = o.duration;
    } else {
        range.first = frames.span.first;
        if (!frames.untilEnd)
            range.last = frames.span.last;
    }
    std::unique_ptr<VideoSource> video =
        videoLibrary().openSource(*o.in, v, range, o.allowDamaged);
    if (o.fps)
        video->timeByNumber();
    if (o.start || o.duration) {
        // The reader ends the range; its first frame gives the numbers.
        const int64_t first = video->firstNumber().value_or(0);
        frames.span = {static_cast<int32_t>(first), static_cast<int32_t>(first)};
        frames.untilEnd = true;
        if (o.duration)
            job.frames.expected = std::llround(*o.duration * v.rate.value());
    } else if (frames.untilEnd) {
        if (const std::optional<int64_t> count = framesInVideo(v))
            job.frames.expected = *count - frames.span.first;
    }
    job.video = video.get();
    job.source = std::move(video);
    job.size = {v.width, v.height};
}

void openSource(const RenderOptions &o, const Input &input, FrameChoice &frames, RenderJob &job)
{
    const ImageSize size = o.size.value_or(kDefaultSize);
    job.size = size;
    switch (input.kind) {
    case InputKind::video:
        openVideo(o, *input.video, frames, job);
        return;
    case InputKind::none:
        if (o.demo && !o.overlay)
            job.source = std::make_unique<demo::DemoFrameSource>(
                job.scene.scene, demo::kPlane, size.width, size.height, job.frames.fps);
        else
            job.source = std::make_unique<BlackSource>(size.width, size.height);
        return;
    case InputKind::raw:
        setBinaryMode(stdin);
        job.source = std::make_unique<RawFrameReader>(std::cin, size.width, size.height);
        return;
    case InputKind::images: {
        const FramePattern in(*o.in);
        const ImageSize first = checkImageInput(in, frames.span);
        if (o.size && (o.size->width != first.width || o.size->height != first.height))
            throw HostError("--in " + in.name(frames.span.first) + " is " + sizeText(first) +
                            ", not the " + sizeText(*o.size) + " of --size");
        job.source = std::make_unique<ImageFrameSource>(in, first);
        job.size = first;
        return;
    }
    }
}

size_t jobsFor(const RenderOptions &o)
{
    if (o.jobs)
        return static_cast<size_t>(*o.jobs);
    return std::clamp<size_t>(usableCores(), 1, kMaxJobs);
}

// libav's rate for --fps or the scene's: exact for whole numbers, for the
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

// The video --out: the input video's timing, depth, colours and other
// streams when the input is one, else the rate of the frame times.
VideoOutput videoOutput(const RenderOptions &o, const Input &input, const RenderJob &job)
{
    VideoOutput out;
    out.target = *o.out;
    out.width = job.size.width;
    out.height = job.size.height;
    out.rate = input.video && !o.fps ? input.video->rate : frameRate(job.frames.fps);
    out.encoding = o.video;
    if (input.video) {
        out.carried = CarriedInput{*o.in, job.video->firstTime(), std::nullopt};
        if (o.duration)
            out.carried->duration = *o.duration;
        else if (!job.frames.untilEnd)
            out.carried->duration =
                (static_cast<double>(job.frames.last) - job.frames.first + 1) /
                input.video->rate.value();
        out.bitDepth = input.video->bitDepth;
        out.pixelFormat = input.video->pixelFormat;
        out.colour = input.video->colour;
    }
    return out;
}

} // namespace

RenderJob planRender(RenderOptions &o)
{
    const Input input = classifyInput(o);
    checkOptions(o, input);
    RenderJob job;
    readInstances(o, job);
    if (o.layers) {
        job.layers = true;
        return job;
    }
    job.frames.fps = resolveFps(o.fps, job.scene.scene);
    // A video's frames come at its own rate unless --fps says otherwise.
    if (input.video && !o.fps)
        job.frames.fps = input.video->rate.value();
    FrameChoice frames = chooseFrames(o, input, job.frames.fps);
    if (o.sequenceStart && *o.sequenceStart > frames.span.first)
        throw UsageError("--sequence-start " + std::to_string(*o.sequenceStart) +
                         " comes after the first frame, " + std::to_string(frames.span.first));

    if (o.out) {
        job.output = *o.out == "-"                ? RenderJob::Output::raw
                     : hasVideoExtension(*o.out) ? RenderJob::Output::video
                                                  : RenderJob::Output::images;
        if (job.output == RenderJob::Output::images)
            job.images = imageOutput(o, frames);
        if (input.kind == InputKind::raw && !o.size)
            throw UsageError("--in - reads raw RGBA frames, which carry no size: give --size "
                             "WxH");
        openSource(o, input, frames, job);
    }
    refuseOverwritingInputs(o, input, job, frames);
    job.frames.first = frames.span.first;
    job.frames.last = frames.span.last;
    job.frames.untilEnd = frames.untilEnd;
    job.sequenceStart = o.sequenceStart.value_or(frames.span.first);
    if (job.output == RenderJob::Output::video)
        job.videoOut = videoOutput(o, input, job);

    if (o.module)
        job.host.modulePath = *o.module;
    job.host.withheld = o.withheld;
    job.jobs = jobsFor(o);
    // No more lanes than frames: each lane is a copy of the module to load.
    const int64_t count = frames.untilEnd ? INT64_MAX
                                          : static_cast<int64_t>(frames.span.last) -
                                                frames.span.first + 1;
    size_t lanes = lanesForJobs(job.jobs);
    if (job.output == RenderJob::Output::video)
        lanes = std::min(lanes, kVideoLanes);
    job.lanes = o.out ? static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(lanes), count))
                      : 1;
    job.laneOutput = laneOutput(o);
    if (o.out)
        checkFrameMemory(job.size, job.lanes, o.overlay ? kFramesPerOverlayLane : kFramesPerLane);
    return job;
}

} // namespace standin
