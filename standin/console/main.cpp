// hud-console: the stand-in host's core behind a plain command line, with
// raw frames in and out and no image library or terminal. It is the host
// that the 32-bit Windows build runs; built on Linux from the same code, it
// gives the outputs the Windows build must reproduce byte for byte. With
// --edit it plays an edit script on the module's panels instead, as
// `hud edit` does.
//
// Everything it writes is in binary mode, so that a text file (the log)
// has the same bytes on both systems.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "shell/hud_settings.h"
#include "shell/hud_settings_fields.h"
#include "standin/console/console_edit.h"
#include "standin/console/host_log.h"
#include "standin/files/atomic_file.h"
#include "standin/demo/demo_design.h"
#include "standin/demo/demo_footage.h"
#include "standin/files/design_file.h"
#include "standin/files/raw_frames.h"
#include "standin/core/render_loop.h"
#include "standin/files/scene_file.h"
#include "standin/settings/settings_block.h"
#include "standin/core/standin.h"
#include "standin/core/typed_text.h"
#include "standin/core/usage_error.h"

namespace {

using standin::UsageError;

// Printed whole to stdout for --help and to stderr after a usage error. The defaults it quotes
// live elsewhere (640x480 and black in Options), so a change there needs one here too.
constexpr const char *kUsage =
    "usage: hud-console [options]\n"
    "  --module FILE      the plug-in module (default: the one beside it, or built with it)\n"
    "  --scene FILE       scene file: items, and filter instances with their blocks\n"
    "  --design FILE      one more filter instance, loaded from a design file\n"
    "  --new              one more filter instance, with the module's defaults\n"
    "  --set NAME=VALUE   a field of the instance named last, set before it is loaded\n"
    "  --size WxH         frame size (default 640x480)\n"
    "  --frames A-B       render frames A to B; without it nothing is rendered\n"
    "  --fps N            frames per second (default: the scene's, else 30)\n"
    "  --in FILE|black|pattern|demo  raw RGBA input frames (default black); demo:\n"
    "                     the demo's footage, banking with the scene's item 7\n"
    "  --out FILE         raw RGBA output frames, one after another\n"
    "  --save PREFIX      afterwards, instance i's saved block as PREFIX-i.hud\n"
    "  --save-scene FILE  afterwards, the scene file with the saved blocks\n"
    "  --log FILE         what every process call did, and every message\n"
    "  --edit FILE        instead of rendering: open the filter's options on design\n"
    "                     FILE with --script playing the user, and save it back as\n"
    "                     `hud edit` does (--scene: the objects item lists offer)\n"
    "  --script FILE      the edit script that answers every panel\n"
    "  --dump FILE        with --edit: every panel as it opens, controls and values\n"
    "                     (--log: the module's messages, then the outcome)\n";

// One filter instance as the command line names it.
struct InstanceEntry {
    // The kind decides what run hands to the module: a scene or design instance gets its block,
    // while a Fresh one without --set is created and never loaded.
    enum Kind { FromScene, FromDesign, Fresh } kind;
    std::string block;             // FromScene, FromDesign: what load gets
    std::string designPath;        // FromDesign
    std::vector<std::string> sets; // NAME=VALUE
};

// An empty optional means the option was not given. The rules on which options go together are
// checked once, at the end of parseOptions, and run relies on them.
struct Options {
    std::optional<std::string> module;
    std::optional<std::string> scene;
    std::vector<InstanceEntry> extra; // --design and --new, in order
    standin::ImageSize size{640, 480};
    std::optional<standin::FrameSpan> frames;
    std::optional<double> fps;
    std::string in = "black";
    std::optional<std::string> out, save, saveScene, log;
    std::optional<std::string> edit, script, dump;
};

// Goes through the arguments once, left to right. A repeated single-valued option overwrites the
// earlier one, while each --design or --new appends an instance. Mistakes are thrown as
// UsageError, which main turns into exit code 2.
Options parseOptions(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i onto the value, so the loop does not read it again as an option. Whatever
        // follows is taken as it stands: in "--out --log", the output file is named "--log".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--module") o.module = value();
        else if (arg == "--scene") o.scene = value();
        else if (arg == "--design") {
            // Only the path is kept here. The design file is read in run, so a mistake later on
            // the command line is reported before any file is opened.
            InstanceEntry entry{InstanceEntry::FromDesign, {}, value(), {}};
            o.extra.push_back(std::move(entry));
        } else if (arg == "--new") o.extra.push_back({InstanceEntry::Fresh, {}, {}, {}});
        else if (arg == "--set") {
            // The assignment belongs to the last entry of extra, so without one there is nothing
            // to attach it to. Instances from the scene file are not in extra and cannot be
            // changed this way.
            if (o.extra.empty())
                throw UsageError("--set needs a --design or --new before it");
            o.extra.back().sets.push_back(value());
        } else if (arg == "--size") o.size = standin::readSizeOption(value());
        else if (arg == "--frames") o.frames = standin::readFramesOption(value());
        else if (arg == "--fps") o.fps = standin::readFpsOption(value());
        else if (arg == "--in") o.in = value();
        else if (arg == "--out") o.out = value();
        else if (arg == "--save") o.save = value();
        else if (arg == "--save-scene") o.saveScene = value();
        else if (arg == "--log") o.log = value();
        else if (arg == "--edit") o.edit = value();
        else if (arg == "--script") o.script = value();
        else if (arg == "--dump") o.dump = value();
        else if (arg == "--help" || arg == "-h") {
            // Leaves at once: arguments after --help are not looked at, but a mistake before it
            // has already thrown.
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else
            throw UsageError("unknown option " + arg);
    }
    // These checks wait until the whole command line is read, so that the options may come in any
    // order. run dereferences the scene when it saves one and needs this check to have passed.
    if (o.saveScene && !o.scene)
        throw UsageError("--save-scene needs --scene");
    if (o.edit) {
        if (!o.script)
            throw UsageError("--edit needs --script");
        // An edit run returns from run before anything is rendered or saved, so options that ask
        // for such output are refused rather than ignored.
        if (!o.extra.empty() || o.frames || o.out || o.save || o.saveScene)
            throw UsageError("--edit goes with --script, --scene, --dump, --log and --module only");
    } else if (o.script || o.dump)
        throw UsageError("--script and --dump go with --edit");
    return o;
}

// A deterministic, asymmetric picture that changes with the frame number,
// so that blends over it and a flipped or shifted output both show.
class PatternSource : public standin::FrameSource {
public:
    PatternSource(int32_t width, int32_t height) : width_(width), height_(height) {}
    std::optional<standin::Frame> read(int32_t number) override
    {
        // A frame is returned for every number, so this source never ends a render; the plan's
        // range does.
        standin::Frame frame(width_, height_);
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x) {
                // Scales x to 0..255 whatever the width: at width 640, x = 320 gives 128 and x =
                // 639 gives 255. The 64-bit product keeps the step before the division from
                // overflowing.
                auto r = static_cast<uint8_t>(int64_t(x) * 256 / width_);
                auto g = static_cast<uint8_t>(int64_t(y) * 256 / height_);
                // Different weights for x, y and the frame number make swapped axes or a wrong
                // frame visible. At x = 10, y = 20, frame 3 the sum is 30 + 100 + 51 = 181; larger
                // sums wrap at 256.
                auto b = static_cast<uint8_t>((int64_t(x) * 3 + int64_t(y) * 5 + int64_t(number) * 17) & 255);
                // Alpha stays within 128..255, so no pixel is fully transparent. At x = 100, y =
                // 50 it is 255 - (150 & 127) = 233.
                auto a = static_cast<uint8_t>(255 - ((x + y) & 127));
                frame.setPixel(x, y, {r, g, b, a});
            }
        return frame;
    }

private:
    int32_t width_, height_;
};

// A stream buffer that takes every byte and keeps none.
class NullBuffer : public std::streambuf {
protected:
    // Returning eof would tell the stream that the write failed; not_eof gives another value even
    // when c is eof itself.
    int overflow(int c) override { return traits_type::not_eof(c); }
    // Claims all n bytes as written, since a smaller count would set the stream's badbit and look
    // like a failed write.
    std::streamsize xsputn(const char *, std::streamsize n) override { return n; }
};

// The block an instance is loaded with after its --set changes: the block
// read into a defaulted record, the fields changed, written back.
std::string applySets(const InstanceEntry &entry)
{
    // The starting record comes first and the assignments go over it in command-line order. A
    // Fresh instance has no block to read, so its record starts from hudSettingsDefaults.
    HudSettings settings;
    if (entry.kind == InstanceEntry::Fresh)
        hudSettingsDefaults(&settings);
    else
        settings = standin::settingsFromBlock(entry.block);
    for (const std::string &assignment : entry.sets) {
        std::string error;
        // A refused assignment counts as a command-line mistake. It is found before run opens any
        // output file.
        if (!hudSetField(settings, assignment, &error))
            throw UsageError(error);
    }
    return standin::blockFromSettings(settings);
}

void writeBytes(const std::string &path, const std::string &bytes)
{
    standin::writeFileAtomically(path, bytes);
}

std::string describeQuery(const standin::ItemQuery &q)
{
    // %.17g writes enough digits to tell any two doubles apart (0.1 comes out as
    // 0.10000000000000001), so matching log lines mean matching times.
    char text[160];
    // The two fields change roles with the kind: for firstItem, code carries the type and item the
    // parent; otherwise item is the item asked about and code its parameter.
    if (q.kind == standin::ItemQuery::FirstItem)
        std::snprintf(text, sizeof text, "  firstItem type %d parent %d\n", static_cast<int>(q.code),
                      static_cast<int>(q.item));
    else
        std::snprintf(text, sizeof text, "  itemParam item %d code %d time %.17g\n",
                      static_cast<int>(q.item), static_cast<int>(q.code), q.time);
    return text;
}

// Loads the instances, renders if asked, then saves, and writes the log last. Failures leave as
// exceptions for main to report, so a run that fails on the way writes no log.
int run(const Options &o)
{
    // An edit run takes its own path here, before this function makes a Host.
    if (o.edit)
        return standin::runConsoleEdit({*o.edit, *o.script, o.scene, o.module, o.dump, o.log});

    standin::HostOptions hostOptions;
    if (o.module)
        hostOptions.modulePath = *o.module;
    hostOptions.echoMessages = false; // they go to the log, in call order
    // Declared before the instance stack so that it is destroyed after it: each instance calls the
    // module's destroy through a handler obtained from this host.
    standin::Host host(hostOptions);

    std::optional<standin::SceneDocument> scene;
    std::vector<InstanceEntry> entries;
    if (o.scene) {
        scene = standin::readSceneFile(*o.scene);
        // Set before the instances are created, and before the frame rate and the demo footage are
        // worked out from host.scene(). The document itself is kept for --save-scene.
        host.scene() = scene->scene;
        // Scene filters come first and the command line's follow. The position in this list is the
        // instance number in the log and in --save names: with two scene filters, a --new is
        // instance 2.
        for (const std::string &block : scene->filterBlocks)
            entries.push_back({InstanceEntry::FromScene, block, {}, {}});
    }
    // Taken by value because the options are const and the design's block is filled in here.
    for (InstanceEntry entry : o.extra) {
        if (entry.kind == InstanceEntry::FromDesign)
            entry.block = standin::readDesignFile(entry.designPath);
        entries.push_back(std::move(entry));
    }

    // An empty entry tells loadInstanceStack not to call load at all. A Fresh instance with --set
    // does get a block, since its changes can only reach the module that way.
    std::vector<std::optional<std::string>> blocks;
    for (const InstanceEntry &entry : entries) {
        if (!entry.sets.empty())
            blocks.emplace_back(applySets(entry));
        else if (entry.kind != InstanceEntry::Fresh)
            blocks.emplace_back(entry.block);
        else
            blocks.emplace_back();
    }
    std::string log;
    std::vector<standin::FilterInstance> stack = standin::loadInstanceStack(host, blocks);
    for (const standin::HostMessage &m : host.errors())
        log += standin::describeMessage("error", m);
    // The load errors are in the log by now; if they stayed in the host, the loop after saving
    // would log them a second time.
    host.clearMessages();

    if (o.frames) {
        standin::RenderPlan plan;
        plan.first = o.frames->first;
        plan.last = o.frames->last;
        // Settled before the source is chosen, because the demo footage needs the same rate as the
        // render.
        plan.fps = standin::resolveFps(o.fps, host.scene());
        std::unique_ptr<standin::FrameSource> source;
        std::ifstream inFile;
        if (o.in == "black")
            source = std::make_unique<standin::BlackSource>(o.size.width, o.size.height);
        else if (o.in == "pattern")
            source = std::make_unique<PatternSource>(o.size.width, o.size.height);
        else if (o.in == "demo")
            source = std::make_unique<standin::demo::DemoFrameSource>(
                host.scene(), standin::demo::kPlane, o.size.width, o.size.height, plan.fps);
        else {
            // Any word other than the three above is a path, so a file that is itself called black
            // has to be given as ./black. The stream is declared outside this branch because the
            // reader uses it throughout the render.
            inFile.open(o.in, std::ios::binary);
            if (!inFile)
                throw standin::HostError("cannot read " + o.in);
            source = std::make_unique<standin::RawFrameReader>(inFile, o.size.width,
                                                               o.size.height, o.in);
        }

        // Frames go to a temporary beside the output, renamed over it only
        // when every frame is written: a failed run leaves no half file.
        // Without --out they are rendered and dropped.
        std::optional<standin::PendingFile> pending;
        // Declared after pending so that an exception closes the stream before pending is
        // destroyed; Windows does not normally let an open file be removed.
        std::ofstream outFile;
        NullBuffer nothing;
        std::ostream dropped(&nothing);
        if (o.out) {
            pending.emplace(*o.out);
            // Without binary mode, Windows would write each byte of value 10 as two bytes and
            // shift the rest of the frame.
            outFile.open(pending->temporary(), std::ios::binary | std::ios::trunc);
            if (!outFile)
                throw standin::HostError("cannot write " + *o.out);
        }
        std::ostream &frames = o.out ? static_cast<std::ostream &>(outFile) : dropped;
        standin::RawFrameWriter sink(frames, o.out ? *o.out : "memory");

        standin::RenderHooks hooks;
        // Called back with the report of a process call. Its counts are logged first, then its
        // item queries, then its errors, a fixed order that keeps two logs comparable line by
        // line.
        hooks.processed = [&](int32_t number, size_t instance, const standin::ProcessReport &r) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "frame %d instance %zu: readLine %lld setRgb %lld setAlpha %lld bad %lld%s\n",
                          static_cast<int>(number), instance, static_cast<long long>(r.readLineCalls),
                          static_cast<long long>(r.setRgbCalls),
                          static_cast<long long>(r.setAlphaCalls), static_cast<long long>(r.badCalls),
                          r.writesInOrder ? "" : " out of order");
            log += line;
            for (const standin::ItemQuery &q : r.itemQueries)
                log += describeQuery(q);
            for (const standin::HostMessage &m : r.errors)
                log += standin::describeMessage("error", m);
        };
        standin::renderFrames(stack, *source, sink, plan, hooks);
        if (pending) {
            // Closing flushes the last buffered bytes, so a full disk may show only now. The test
            // therefore stands between close and commit, and a failed file is not renamed over the
            // output.
            outFile.close();
            if (!outFile)
                throw standin::HostError("cannot write " + *o.out);
            pending->commit();
        }
    }

    // Saved after the render, so each block holds the state the instance has once its frames are
    // done.
    std::vector<std::string> saved;
    for (standin::FilterInstance &instance : stack)
        saved.push_back(instance.save());
    for (const standin::HostMessage &m : host.errors())
        log += standin::describeMessage("error", m);
    if (o.save)
        for (size_t i = 0; i < saved.size(); ++i)
            standin::writeDesignFile(*o.save + "-" + std::to_string(i) + ".hud", saved[i]);
    if (o.saveScene)
        standin::writeSceneFile(*o.saveScene, *scene, saved);
    // Written last so that errors raised while saving are in it as well.
    if (o.log)
        writeBytes(*o.log, log);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the options are parsed, since --help already writes to stdout there.
    standin::setBinaryMode(stdout);
    try {
        return run(parseOptions(argc, argv));
    } catch (const UsageError &e) {
        // Stands before the general handler because the first matching catch wins. Exit code 2
        // with the usage text means a wrong command line; 1 means the run itself failed.
        std::fprintf(stderr, "hud-console: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "hud-console: %s\n", e.what());
        return 1;
    }
}
