#include "standin/cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "standin/cli/option_given.h"
#include "standin/cli/design_commands.h"
#include "standin/cli/edit_command.h"
#include "standin/core/host_error.h"
#include "standin/cli/render_command.h"
#include "standin/cli/studio_command.h"
#include "standin/cli/version_text.h"
#include "standin/core/module_library.h"
#include "standin/core/suggest.h"
#include "standin/core/typed_text.h"
#include "standin/core/quote.h"
#include "standin/core/usage_error.h"
#include "standin/pipeline/usable_cores.h"

namespace standin {

namespace {

int fail(int status, const std::string &message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "hud: error: %s\n", message.c_str());
    return status;
}

struct RenderArgs {
    RenderOptions options;
    std::string size, frames, sequenceStart, fps, scene, in, out, module, saveScene, jobs,
        pngCompression;
    std::string codec, crf, pixelFormat;
};

CLI::App *addRender(CLI::App &app, RenderArgs &a)
{
    CLI::App *render = app.add_subcommand(
        "render", "Render frames through HUD filter instances (no options: the built-in demo)");
    render->add_option("--design", a.options.designs,
                       "HUD design file, one filter instance each, applied in the order given")
        ->type_name("FILE");
    render->add_option("--scene", a.scene,
                       "scene file (JSON): the items and, optionally, filter instances")
        ->type_name("FILE");
    render->add_option("--in", a.in,
                       "input images: a pattern (frame_%04d.png, frame_####.exr), one still "
                       "image, a video (any libav reads: every frame in order, from frame 0), "
                       "or - for raw RGBA frames on standard input (without it: the HUD alone, "
                       "as --overlay makes it)")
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
    render->add_option("--size", a.size, "frame size without --in, or of raw frames (640x480)")
        ->type_name("WxH");
    render->add_option("--frames", a.frames, "frame numbers, first and last (0-0)")
        ->type_name("A-B");
    render->add_option("--sequence-start", a.sequenceStart,
                       "render as if the sequence had started at frame S (no later than the "
                       "first of --frames): frames S to the first - 1 are processed first, "
                       "unseen, so that blinkers are in step (the first frame)")
        ->type_name("S");
    render->add_flag("--force", a.options.force,
                     "let an output write over an input (a frame, a design or the scene)");
    render->add_flag("--quiet", a.options.quiet,
                     "print nothing but errors: no progress line, no list of what was written");
    render->add_option("--fps", a.fps, "frames per second: frame time = frame / fps (a video "
                                       "input's rate, else the scene's fps, else 30)")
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
    render->add_option("--jobs", a.jobs,
                       "frames rendered at once, each by its own copy of the module (the "
                       "cores this process may run on: " +
                           std::to_string(std::min<size_t>(usableCores(), kMaxJobs)) + " here)")
        ->type_name("N");
    render->add_option("--png-compression", a.pngCompression,
                       "PNG compression level, 0 (none) to 9 (smallest, slowest); 1, the quickest, is "
                       "our own igzip encoder, the others zlib's levels through libpng (" +
                           std::to_string(ImageWriteSettings{}.pngCompression) + ")")
        ->type_name("N");
    render->add_flag("--overlay", a.options.overlay,
                     "the HUD alone with its own alpha, so that laid over the footage it gives "
                     "the burn-in (what a render without --in makes; EXR premultiplied, every "
                     "other output straight alpha)");
    render->add_flag("--layers", a.options.layers,
                     "one overlay per item family the design draws, in drawing order, each "
                     "output named after its family (f_%04d-radar.png, overlay-radar.mov)");
    render->add_flag("--over-black", a.options.overBlack,
                     "without --in: the module's output over black frames with alpha 0, as a "
                     "renderer with no image would give it, instead of the overlay");
    render->add_flag("--demo", a.options.demo,
                     "use the built-in demo design and scene (hud-demo/, frames 0-89)");
    render->footer("Example:\n"
                   "  hud render --design cockpit.hud --scene shot.json --in render/f_%04d.exr "
                   "--frames 1-240 --out hud/f_%04d.png");
    return render;
}

RenderOptions renderOptions(CLI::App &render, RenderArgs &a)
{
    RenderOptions o = a.options;
    if (optionsGiven(render) == 0)
        o.demo = true;
    takeIfGiven(render, "--scene", a.scene, o.scene);
    takeIfGiven(render, "--in", a.in, o.in);
    takeIfGiven(render, "--out", a.out, o.out);
    if (optionGiven(render, "--size"))
        o.size = readSizeOption(a.size);
    if (optionGiven(render, "--frames"))
        o.frames = readFramesOption(a.frames);
    if (optionGiven(render, "--sequence-start"))
        o.sequenceStart = readFrameNumberOption("--sequence-start", a.sequenceStart);
    if (optionGiven(render, "--fps"))
        o.fps = readFpsOption(a.fps);
    takeIfGiven(render, "--module", a.module, o.module);
    takeIfGiven(render, "--save-scene", a.saveScene, o.saveScene);
    takeIfGiven(render, "--codec", a.codec, o.video.codec);
    takeIfGiven(render, "--pix-fmt", a.pixelFormat, o.video.pixelFormat);
    if (optionGiven(render, "--crf")) {
        const std::optional<double> crf = readDecimal(a.crf);
        if (!crf || *crf < 0)
            throw UsageError("--crf " + a.crf + ": expected a number, 0 or above");
        o.video.crf = a.crf;
    }
    if (optionGiven(render, "--jobs"))
        o.jobs = readCountOption("--jobs", a.jobs, 1, kMaxJobs);
    if (optionGiven(render, "--png-compression"))
        o.imageSettings.pngCompression =
            readCountOption("--png-compression", a.pngCompression, 0, 9);
    return o;
}

struct DesignArgs {
    std::string file;
    std::vector<std::string> assignments;
    bool force = false;
    bool demo = false;
    bool explain = false;
};

void addDesignCommands(CLI::App &app, DesignArgs &a, CLI::App **show, CLI::App **set,
                       CLI::App **make)
{
    *show = app.add_subcommand("show", "List every stored field of a HUD design file as "
                                       "name=value");
    (*show)->add_option("file", a.file, "the design file (with --explain: the defaults without one)")
        ->type_name("FILE.hud");
    (*show)->add_flag("--explain", a.explain,
                      "under each field its panel label, type, unit, default and what it does");
    (*show)->footer("Example:\n  hud show --explain cockpit.hud | less");

    *set = app.add_subcommand("set", "Change fields of a HUD design file and write it back");
    (*set)->add_option("file", a.file, "the design file")->required()->type_name("FILE.hud");
    (*set)->add_option("assignments", a.assignments,
                       "name=value, e.g. box[1].w=40 lineRgb=255,0,0 lineOn[0]=1")
        ->required()
        ->type_name("NAME=VALUE");
    (*set)->add_flag("--force", a.force, "write over a file that is not a design");
    (*set)->footer("Example:\n  hud set cockpit.hud boxOn[0]=1 box[0].w=40 boxRgb=255,0,0");

    *make = app.add_subcommand("new", "Write the default HUD design");
    (*make)->add_option("file", a.file, "the design file")->required()->type_name("FILE.hud");
    (*make)->add_flag("--force", a.force, "replace the file if it exists");
    (*make)->add_flag("--demo", a.demo, "the built-in demo's design instead of the default");
    (*make)->footer("Example:\n  hud new cockpit.hud && hud show cockpit.hud");
}

std::vector<CLI::App *> subcommands(CLI::App &app)
{
    return app.get_subcommands([](CLI::App *) { return true; });
}

CLI::App *findCommand(CLI::App &app, const std::string &name)
{
    for (CLI::App *command : subcommands(app))
        if (command->get_name() == name)
            return command;
    return nullptr;
}

// The commands a user is offered: not those in no help group (the
// studio's preview worker).
std::vector<std::string> commandNames(CLI::App &app)
{
    std::vector<std::string> names;
    for (const CLI::App *command : subcommands(app))
        if (!command->get_group().empty())
            names.push_back(command->get_name());
    return names;
}

// "render, edit, show, set or new"
std::string listed(const std::vector<std::string> &names)
{
    std::string text;
    for (size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
    return text;
}

// The message for an argument a command does not take: the nearest options
// of that command for a misspelled one, CLI11's own words otherwise.
std::string unexpectedArguments(CLI::App &app, int argc, char **argv, const CLI::ParseError &e)
{
    CLI::App *command = argc >= 2 ? findCommand(app, argv[1]) : nullptr;
    if (!command)
        return e.what();
    std::vector<std::string> known = {"--help"};
    for (const CLI::Option *option : command->get_options())
        for (const std::string &name : option->get_lnames())
            known.push_back("--" + name);
    for (int k = 2; k < argc; ++k) {
        const std::string typed = std::string(argv[k]).substr(0, std::string(argv[k]).find('='));
        if (typed.rfind("--", 0) != 0 ||
            std::find(known.begin(), known.end(), typed) != known.end())
            continue;
        const std::string suggestion = didYouMean(typed, known);
        if (!suggestion.empty())
            return "hud " + command->get_name() + " has no option " + quote(typed) + " (" +
                   suggestion + ")";
    }
    return e.what();
}

} // namespace

int runCommandLine(int argc, char **argv)
{
    CLI::App app{"hud: the stand-in host for the Kelvra HUD image-filter module", "hud"};
    app.require_subcommand(1);
    app.set_version_flag(
        "--version",
        [] {
            std::string text = versionText(defaultModulePath());
            text.pop_back(); // CLI11 ends the message with its own newline
            return text;
        },
        "print the version and what the module says of itself");
    RenderArgs renderArgs;
    CLI::App *render = addRender(app, renderArgs);
    EditArgs editArgs;
    CLI::App *edit = addEditCommand(app, editArgs);
    StudioArgs studioArgs;
    CLI::App *studio = addStudioCommand(app, studioArgs);
    PreviewWorkerArgs workerArgs;
    CLI::App *worker = addPreviewWorkerCommand(app, workerArgs);
    DesignArgs designArgs;
    CLI::App *show, *set, *make;
    addDesignCommands(app, designArgs, &show, &set, &make);

    const std::string first = argc >= 2 ? argv[1] : "";
    const std::vector<std::string> commands = commandNames(app);
    if (!first.empty() && first[0] != '-' && !findCommand(app, first)) {
        const std::string suggestion = didYouMean(first, commands);
        return fail(2, "unknown command " + quote(first) + " (" +
                           (suggestion.empty() ? listed(commands) : suggestion) + ")");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ExtrasError &e) {
        return fail(2, unexpectedArguments(app, argc, argv, e));
    } catch (const CLI::ParseError &e) {
        if (argc < 2) {
            std::fputs(app.help().c_str(), stderr);
            return 2;
        }
        return fail(2, e.what());
    }

    try {
        if (render->parsed()) {
            runRender(renderOptions(*render, renderArgs));
        } else if (edit->parsed()) {
            runEditCommand(*edit, editArgs);
        } else if (studio->parsed()) {
            runStudioCommand(*studio, studioArgs);
        } else if (worker->parsed()) {
            runPreviewWorkerCommand(*worker, workerArgs);
        } else if (show->parsed()) {
            std::fputs(showDesign(designArgs.file, designArgs.explain).c_str(), stdout);
        } else if (set->parsed()) {
            setDesign(designArgs.file, designArgs.assignments, designArgs.force);
            std::printf("hud: wrote %s\n", designArgs.file.c_str());
        } else if (make->parsed()) {
            newDesign(designArgs.file, designArgs.force, designArgs.demo);
            std::printf("hud: wrote %s\n", designArgs.file.c_str());
        }
        return 0;
    } catch (const UsageError &e) {
        return fail(2, e.what());
    } catch (const HostError &e) {
        return fail(1, e.what());
    } catch (const std::bad_alloc &) {
        return fail(1, "not enough memory");
    } catch (const std::exception &e) {
        return fail(1, e.what());
    }
}

} // namespace standin
