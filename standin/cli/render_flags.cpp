/*
 * Turns the command line of `hud render` into one RenderOptions, in two steps. addRenderCommand
 * binds each flag to a field of a RenderArgs, most of them as plain text, and the parser fills
 * these in. After parsing, renderOptions copies what needed no reading, then reads the remaining
 * text into numbers, spans, times and KEY=VALUE lists, throwing UsageError for a value it can't
 * read. Fields of flags that were not given stay as they were, so that planRender can tell a
 * default from a choice.
 */
#include "standin/cli/render_flags.h"

#include <algorithm>
#include <cmath>

#include "standin/cli/option_given.h"
#include "standin/core/typed_text.h"
#include "standin/core/usage_error.h"
#include "standin/pipeline/usable_cores.h"

namespace standin {

namespace {

// "preset=slow" into ("preset", "slow").
OptionList readOptionList(const char *flag, const std::vector<std::string> &given)
{
    OptionList list;
    for (const std::string &text : given) {
        // The first '=' splits, so a value may hold more of them: "x264-params=keyint=60" gives
        // "x264-params" and "keyint=60". An empty key is refused, but an empty value passes:
        // "tag=" gives "tag" and "".
        const size_t equals = text.find('=');
        if (equals == 0 || equals == std::string::npos)
            throw UsageError(std::string(flag) + " " + text + ": expected KEY=VALUE");
        list.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    return list;
}

// Wraps readTimeText so that a bad time names its flag. above0 also refuses zero, which is a
// usable start but not a usable duration.
double readSeconds(const char *flag, const std::string &text, bool above0)
{
    const std::optional<double> seconds = readTimeText(text);
    if (!seconds || (above0 && *seconds <= 0))
        throw UsageError(std::string(flag) + " " + text + ": expected a time in seconds" +
                         (above0 ? " above 0" : "") + " (12.5, 1:02.5 or 00:01:02.5)");
    return *seconds;
}

// "250-": from frame 250 to the input's end.
bool opensToTheEnd(std::string_view text)
{
    // A lone "-" has no frame number before the dash, and "5--" ends in two, so both are false and
    // go to the ordinary span reader. A negative start still counts: "-5-" is true.
    return text.size() >= 2 && text.back() == '-' && text[text.size() - 2] != '-';
}

} // namespace

// Reads the parts from left to right, multiplying the sum so far by 60 before adding the next.
// "1:02.5" gives 1, then 1 * 60 + 2.5 = 62.5; "00:01:02.5" gives the same.
std::optional<double> readTimeText(std::string_view text)
{
    double seconds = 0;
    int parts = 0;
    while (true) {
        const size_t colon = text.find(':');
        const std::string_view part = text.substr(0, colon);
        const bool last = colon == std::string_view::npos;
        const std::optional<double> value = readDecimal(part);
        // An empty part refuses "1:" and ":30", and must be tested before front(), which needs a
        // character. The sign test also catches "+5" and "-0", which a check for values below zero
        // lets through.
        if (!value || *value < 0 || part.empty() || part.front() == '+' || part.front() == '-')
            return std::nullopt;
        // Minutes and seconds after the first part are below 60 and whole
        // but for the seconds.
        if (parts > 0 && (*value >= 60 || (!last && std::floor(*value) != *value)))
            return std::nullopt;
        // With more parts to follow, the first must be whole but has no upper limit: "90:00" is
        // 5400 seconds, while "1.5:00" is refused.
        if (parts == 0 && !last && std::floor(*value) != *value)
            return std::nullopt;
        seconds = seconds * 60 + *value;
        // Counts the part just added, so three parts pass and a fourth ends the reading with
        // nothing.
        if (++parts > 3)
            return std::nullopt;
        if (last)
            break;
        text.remove_prefix(colon + 1);
    }
    // The first part is unbounded, so multiplying it by 60 can overflow to infinity; that is no
    // time either.
    if (!std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

// The parser keeps references to the fields of a and writes to them while parsing, so a must
// outlive the parse. The returned subcommand is what renderOptions later asks which flags were
// given.
CLI::App *addRenderCommand(CLI::App &app, RenderArgs &a)
{
    CLI::App *render = app.add_subcommand(
        "render", "Render frames through HUD filter instances (no options: the built-in demo)");
    // Goes straight into a.options, as do --without and the on/off flags: there is no text to
    // convert, and renderOptions carries them over with its first copy.
    render->add_option("--design", a.options.designs,
                       "HUD design file, one filter instance each, applied in the order given")
        ->type_name("FILE");
    render->add_option("--scene", a.scene,
                       "scene file (JSON): the items and, optionally, filter instances")
        ->type_name("FILE");
    render->add_option("--in", a.in,
                       "input images: a pattern (frame_%04d.png, frame_####.exr: every frame "
                       "found), one still image, a video (any libav reads: every frame in "
                       "order, from frame 0), or - for raw RGBA frames on standard input "
                       "(without it: the HUD alone, as --overlay makes it)")
        ->type_name("PATTERN|-");
    render->add_option("--out", a.out,
                       "output images, RGBA 8-bit in the format of the extension (PNG without "
                       "one), a video (.mp4, .mkv: H.264; .mov: ProRes 4444 with alpha; .webm: "
                       "VP9 with alpha), or - for raw RGBA frames on standard output")
        ->type_name("PATTERN|-");
    render->add_option("--codec", a.codec, "video output: the libav encoder (libx264, ...)")
        ->type_name("NAME");
    render->add_option("--crf", a.crf, "video output: the encoder's constant rate factor")
        ->type_name("N");
    render->add_option("--pix-fmt", a.pixelFormat,
                       "video output: the libav pixel format (yuv420p, yuva444p10le, ...)")
        ->type_name("NAME");
    render->add_option("--encoder-option", a.encoderOptions,
                       "video output: an option of the encoder (preset=slow, "
                       "x264-params=keyint=60, tag=hvc1), as often as needed")
        ->type_name("KEY=VALUE");
    render->add_option("--muxer-option", a.muxerOptions,
                       "video output: an option of the container's muxer "
                       "(movflags=+faststart), as often as needed")
        ->type_name("KEY=VALUE");
    render->add_option("--size", a.size, "frame size without --in, or of raw frames (640x480)")
        ->type_name("WxH");
    render->add_option("--frames", a.frames,
                       "frame numbers, first and last, or A- to the input's end (an image "
                       "sequence: the frames found; a video: all of it; no --in: frame 0)")
        ->type_name("A-B");
    render->add_option("--start", a.start,
                       "the first frame by time instead of --frames: the first shown at or "
                       "after it (12.5, 1:02.5 or 00:01:02.5)")
        ->type_name("TIME");
    render->add_option("--duration", a.duration,
                       "seconds to render from the first frame (to the end without it)")
        ->type_name("TIME");
    render->add_option("--sequence-start", a.sequenceStart,
                       "render as if the sequence had started at frame S (no later than the "
                       "first of --frames): frames S to the first - 1 are processed first, "
                       "unseen, so that blinkers are in step (the first frame)")
        ->type_name("S");
    render->add_flag("--allow-damaged", a.options.allowDamaged,
                     "render what decodes of a damaged video (frames that do not decode, a "
                     "file cut short), the audio cut to the frames, with a warning");
    render->add_flag("--force", a.options.force,
                     "let an output write over an input (a frame, a design or the scene)");
    render->add_flag("--quiet", a.options.quiet,
                     "print nothing but errors: no progress line, no list of what was written");
    render->add_option("--fps", a.fps, "frames per second: frame time = frame / fps (a video "
                                       "input's own frame times, else the scene's fps, else 30)")
        ->type_name("N");
    render->add_option("--module", a.module, "the plug-in module to load")->type_name("PATH");
    render->add_option("--without", a.options.withheld,
                       "start the host without this service (\"Info Messages\", \"LW Item "
                       "Info\" or \"LWPanelServices\"), to see the module's activation fail")
        ->type_name("SERVICE");
    render->add_option("--save-scene", a.saveScene,
                       "write the scene back with every filter instance's saved settings (- for "
                       "standard output)")
        ->type_name("FILE|-");
    // The help shows the number for this machine, so the cores are counted when the command is
    // declared, whether or not it is the one run. jobsFor applies the same upper limit when --jobs
    // is absent.
    render->add_option("--jobs", a.jobs,
                       "frames rendered at once, each by its own copy of the module (the "
                       "cores this process may run on: " +
                           std::to_string(std::min<size_t>(usableCores(), kMaxJobs)) + " here)")
        ->type_name("N");
    // The default shown is taken from a fresh ImageWriteSettings, so the help follows a change of
    // that default.
    render->add_option("--png-compression", a.pngCompression,
                       "PNG compression level, 0 (none) to 9 (smallest, slowest); 1, the "
                       "quickest, is our own igzip encoder, the others zlib's levels through "
                       "libpng (" +
                           std::to_string(ImageWriteSettings{}.pngCompression) + ")")
        ->type_name("N");
    render->add_flag("--overlay", a.options.overlay,
                     "the HUD alone with its own alpha, so that laid over the footage it gives "
                     "the burn-in (what a render without --in makes; EXR premultiplied, JPEG "
                     "and H.264 the HUD over black, every other output straight alpha)");
    render->add_flag("--layers", a.options.layers,
                     "one overlay per item family the design draws, in drawing order, each "
                     "output named after its family (f_%04d-radar.png, overlay-radar.mov)");
    render->add_flag("--over-black", a.options.overBlack,
                     "without --in: the module's output over black frames with alpha 0, as a "
                     "renderer with no image would give it, instead of the overlay");
    addTelemetryOptions(*render, a.telemetry, true);
    render->add_flag("--demo", a.options.demo,
                     "use the built-in demo design and scene (hud-demo/, frames 0-89)");
    render->footer("Example:\n"
                   "  hud render --design cockpit.hud --scene shot.json --in render/f_%04d.exr "
                   "--frames 1-240 --out hud/f_%04d.png");
    return render;
}

// Call it only after the parse: it asks the parser which flags were given. args is const and the
// work is done on a copy, so an exception leaves the parsed flags as they were.
RenderOptions renderOptions(const CLI::App &render, const RenderArgs &a)
{
    RenderOptions o = a.options;
    // A bare `hud render` becomes the demo here. One flag of any kind is enough to prevent that,
    // unless it is --demo itself.
    if (optionsGiven(render) == 0)
        o.demo = true;
    takeIfGiven(render, "--scene", a.scene, o.scene);
    o.telemetry = telemetryRequest(render, a.telemetry);
    takeIfGiven(render, "--in", a.in, o.in);
    takeIfGiven(render, "--out", a.out, o.out);
    if (optionGiven(render, "--size"))
        o.size = readSizeOption(a.size);
    if (optionGiven(render, "--frames")) {
        if (opensToTheEnd(a.frames)) {
            // Without its dash, "250-" must leave a single frame number. "1-5-" leaves "1-5",
            // whose ends differ, and is refused.
            const std::string first = a.frames.substr(0, a.frames.size() - 1);
            const FrameSpan from = readFramesOption(first);
            if (from.first != from.last)
                throw UsageError("--frames " + a.frames + ": expected FIRST-LAST, FIRST- or "
                                 "one frame number");
            // The last frame is only a placeholder while framesToEnd is set. chooseFrames replaces
            // it with the last file found for an image sequence; a video is read until it ends.
            o.frames = FrameSpan{from.first, from.first};
            o.framesToEnd = true;
        } else {
            o.frames = readFramesOption(a.frames);
        }
    }
    if (optionGiven(render, "--start"))
        o.start = readSeconds("--start", a.start, false);
    if (optionGiven(render, "--duration"))
        o.duration = readSeconds("--duration", a.duration, true);
    // chooseFrames looks at the times before the span for any input but a video, so without this
    // check --frames would be dropped silently. When all three are given, the message names
    // --start.
    if (o.frames && (o.start || o.duration))
        throw UsageError(std::string("--frames and ") + (o.start ? "--start" : "--duration") +
                         " both choose the frames: give one of them");
    // Only the number is read here. planRender compares it with the first frame, which may not be
    // known until the folder of an image sequence has been listed.
    if (optionGiven(render, "--sequence-start"))
        o.sequenceStart = readFrameNumberOption("--sequence-start", a.sequenceStart);
    if (optionGiven(render, "--fps"))
        o.fps = readFpsOption(a.fps);
    takeIfGiven(render, "--module", a.module, o.module);
    takeIfGiven(render, "--save-scene", a.saveScene, o.saveScene);
    takeIfGiven(render, "--codec", a.codec, o.video.codec);
    takeIfGiven(render, "--pix-fmt", a.pixelFormat, o.video.pixelFormat);
    // The number is parsed only to check it; the text goes on as typed, so "23.50" is not
    // reformatted. No upper limit is checked here.
    if (optionGiven(render, "--crf")) {
        const std::optional<double> crf = readDecimal(a.crf);
        if (!crf || *crf < 0)
            throw UsageError("--crf " + a.crf + ": expected a number, 0 or above");
        o.video.crf = a.crf;
    }
    // Needs no test for the flag: without it the vector is empty and so is the list, which
    // checkOptions takes as not given.
    o.video.encoderOptions = readOptionList("--encoder-option", a.encoderOptions);
    o.video.muxerOptions = readOptionList("--muxer-option", a.muxerOptions);
    if (optionGiven(render, "--jobs"))
        o.jobs = readCountOption("--jobs", a.jobs, 1, kMaxJobs);
    // Written only when given, because this field holds a default of its own rather than being
    // empty. Level 0 is a valid choice, not a sign of absence.
    if (optionGiven(render, "--png-compression"))
        o.imageSettings.pngCompression =
            readCountOption("--png-compression", a.pngCompression, 0, 9);
    // Apart from --frames against the times, nothing here has checked whether flags fit together;
    // planRender does that, once it knows what kind of input --in names.
    return o;
}

} // namespace standin
