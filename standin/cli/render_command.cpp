#include "standin/cli/render_command.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>

#include "standin/demo/demo_design.h"
#include "standin/demo/demo_footage.h"
#include "standin/files/design_file.h"
#include "standin/core/filter_instance.h"
#include "standin/files/raw_frames.h"
#include "standin/files/frame_pattern.h"
#include "standin/core/module_host.h"
#include "standin/cli/progress_display.h"
#include "standin/core/render_loop.h"
#include "standin/files/scene_file.h"
#include "standin/core/usage_error.h"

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

bool parseInt32(const std::string &text, int32_t *value)
{
    if (text.empty() || text.size() > 11)
        return false;
    size_t used = 0;
    long long v;
    try {
        v = std::stoll(text, &used, 10);
    } catch (...) {
        return false;
    }
    if (used != text.size() || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// A name without an extension is written as PNG.
std::string withImageExtension(const std::string &pattern)
{
    if (std::filesystem::path(pattern).extension().empty())
        return pattern + ".png";
    return pattern;
}

// Image input: the size every frame must have, after checking that the
// pattern names a file for every frame.
ImageSize checkImageInput(const FramePattern &in, FrameSpan span)
{
    std::error_code ec;
    if (in.isSequence()) {
        int64_t missing = 0;
        std::string firstMissing;
        for (int64_t n = span.first; n <= span.last; ++n) {
            std::string name = in.name(static_cast<int32_t>(n));
            if (!std::filesystem::exists(name, ec)) {
                if (missing++ == 0)
                    firstMissing = name;
            }
        }
        const int64_t count = static_cast<int64_t>(span.last) - span.first + 1;
        if (missing == count)
            throw HostError("--in " + in.text() + " matches no file for frames " + spanText(span) +
                            " (" + in.name(span.first) + " does not exist)");
        if (missing > 0)
            throw HostError("--in " + in.text() + ": " + firstMissing + " does not exist (" +
                            std::to_string(missing) + " of the " + std::to_string(count) +
                            " frames are missing)");
    }
    return readImageSize(in.name(span.first));
}

void say(bool toStderr, const std::string &line)
{
    std::fprintf(toStderr ? stderr : stdout, "hud: %s\n", line.c_str());
}

} // namespace

ImageSize parseSize(const std::string &text)
{
    static const std::regex form("([0-9]+)[xX]([0-9]+)");
    std::smatch m;
    int32_t w = 0, h = 0;
    if (!std::regex_match(text, m, form) || !parseInt32(m[1], &w) || !parseInt32(m[2], &h) ||
        w < 1 || h < 1 || w > kMaxFrameSide || h > kMaxFrameSide)
        throw UsageError("--size " + text + ": expected WIDTHxHEIGHT, each 1 to 65535");
    return {w, h};
}

FrameSpan parseFrames(const std::string &text)
{
    static const std::regex form("(-?[0-9]+)(?:-(-?[0-9]+))?");
    std::smatch m;
    FrameSpan span{0, 0};
    if (!std::regex_match(text, m, form) || !parseInt32(m[1], &span.first) ||
        (m[2].matched ? !parseInt32(m[2], &span.last) : (span.last = span.first, false)))
        throw UsageError("--frames " + text + ": expected FIRST-LAST or one frame number, as "
                         "32-bit integers");
    if (span.last < span.first)
        throw UsageError("--frames " + text + ": the last frame comes before the first");
    return span;
}

int32_t parseSequenceStart(const std::string &text)
{
    int32_t start = 0;
    if (!parseInt32(text, &start))
        throw UsageError("--sequence-start " + text + ": expected a frame number, as a 32-bit "
                         "integer");
    return start;
}

void runRender(RenderOptions o)
{
    if (o.demo) {
        if (!o.out && !o.saveScene)
            o.out = demo::kOutput;
        if (!o.frames)
            o.frames = FrameSpan{demo::kFirstFrame, demo::kLastFrame};
    }
    if (!o.out && !o.saveScene)
        throw UsageError("nothing to write: give --out (an image name or pattern, or - for raw "
                         "frames) or --save-scene");
    for (const std::string &name : o.withheld)
        if (name != kInfoMessages && name != kItemInfo && name != kPanelServices)
            throw UsageError("--without " + name + ": the services are \"" + kInfoMessages +
                             "\", \"" + kItemInfo + "\" and \"" + kPanelServices + "\"");
    if (o.fps && !(*o.fps > 0 && std::isfinite(*o.fps)))
        throw UsageError("--fps must be a number above 0");

    const bool rawIn = o.in && *o.in == "-";
    const bool rawOut = o.out && *o.out == "-";
    const bool untilEnd = rawIn && !o.frames;
    const FrameSpan span = o.frames.value_or(FrameSpan{0, 0});
    const int64_t count = static_cast<int64_t>(span.last) - span.first + 1;
    if (o.sequenceStart && *o.sequenceStart > span.first)
        throw UsageError("--sequence-start " + std::to_string(*o.sequenceStart) +
                         " comes after the first frame, " + std::to_string(span.first));

    std::optional<FramePattern> outPattern;
    if (o.out && !rawOut) {
        outPattern.emplace(withImageExtension(*o.out));
        if (!canWriteImage(outPattern->text()))
            throw UsageError("--out " + *o.out + ": no image format has the extension " +
                             std::filesystem::path(outPattern->text()).extension().string());
        if (!outPattern->isSequence() && (count > 1 || untilEnd))
            throw UsageError("--out " + *o.out + " names one file for several frames: use a "
                             "pattern such as frame_%04d.png or frame_####.png");
    }

    // Everything read from files comes before the first frame is written.
    std::vector<std::string> designBlocks;
    if (o.demo)
        designBlocks.push_back(demo::designBlock());
    for (const std::string &d : o.designs)
        designBlocks.push_back(readDesignFile(d));

    SceneDocument scene;
    if (o.scene)
        scene = readSceneFile(*o.scene);
    else if (o.demo)
        scene = parseSceneText(demo::sceneText(), "the demo scene", ".");
    const double fps = o.fps ? *o.fps : scene.fpsGiven ? scene.scene.fps : 30.0;

    std::unique_ptr<FrameSource> source;
    if (o.out) {
        const ImageSize size = o.size.value_or(kDefaultSize);
        if (!o.in && o.demo) {
            source = std::make_unique<demo::DemoFrameSource>(scene.scene, demo::kPlane,
                                                             size.width, size.height, fps);
        } else if (!o.in) {
            source = std::make_unique<BlackSource>(size.width, size.height);
        } else if (rawIn) {
            setBinaryMode(stdin);
            ImageSize s = o.size.value_or(kDefaultSize);
            source = std::make_unique<RawFrameReader>(std::cin, s.width, s.height);
        } else {
            FramePattern in(*o.in);
            ImageSize first = checkImageInput(in, span);
            if (o.size && (o.size->width != first.width || o.size->height != first.height))
                throw HostError("--in " + in.name(span.first) + " is " + sizeText(first) +
                                ", not the " + sizeText(*o.size) + " of --size");
            source = std::make_unique<ImageFrameSource>(in, first);
        }
    }

    HostOptions hostOptions;
    if (o.module)
        hostOptions.modulePath = *o.module;
    hostOptions.withheld = o.withheld;
    Host host(hostOptions);
    host.scene() = scene.scene;

    std::vector<FilterInstance> stack;
    for (const std::string &block : scene.filterBlocks) {
        stack.emplace_back(host);
        stack.back().load(block);
    }
    for (const std::string &block : designBlocks) {
        stack.emplace_back(host);
        stack.back().load(block);
    }

    if (o.out) {
        std::unique_ptr<FrameSink> sink;
        if (rawOut) {
            setBinaryMode(stdout);
            sink = std::make_unique<RawFrameWriter>(std::cout);
        } else {
            sink = std::make_unique<ImageFrameSink>(*outPattern);
        }
        int64_t rendered;
        {
            TerminalProgress progress(!o.quiet);
            RenderHooks hooks;
            hooks.progress = [&](int64_t done, int64_t total) { progress.update(done, total); };
            if (o.sequenceStart)
                catchUpFrames(stack, *o.sequenceStart, span.first, fps,
                              [&](int64_t done, int64_t total) { progress.catchUp(done, total); });
            rendered = renderFrames(stack, *source, *sink,
                                    RenderPlan{span.first, span.last, untilEnd, fps}, hooks);
        }
        if (outPattern && !o.quiet) {
            const auto last = static_cast<int32_t>(span.first + rendered - 1);
            if (rendered == 0)
                say(false, "wrote no frames: the input was empty");
            else if (rendered == 1)
                say(false, "wrote " + outPattern->name(span.first));
            else
                say(false, "wrote " + std::to_string(rendered) + " frames, " +
                               outPattern->name(span.first) + " to " + outPattern->name(last));
        }
    }

    if (o.saveScene) {
        std::vector<std::string> blocks;
        for (FilterInstance &instance : stack)
            blocks.push_back(instance.save());
        writeSceneFile(*o.saveScene, scene, blocks);
        if (!o.quiet)
            say(rawOut, "wrote scene " + *o.saveScene);
    }
}

} // namespace standin
