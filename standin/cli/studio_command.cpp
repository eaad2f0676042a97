/*
 * Sets up two subcommands: the studio, and the worker process that draws its previews. Each has a
 * function that registers options bound to an argument struct and one that turns the parsed struct
 * into the settings its runner takes. When telemetry is asked for, the studio's scene is replaced
 * by a temporary file holding the scene's items merged with the telemetry's. That file has to
 * exist for as long as the studio runs.
 */
#include "standin/cli/studio_command.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "standin/cli/option_given.h"
#include "standin/cli/render_command.h"
#include "standin/core/host_error.h"
#include "standin/core/typed_text.h"
#include "standin/files/atomic_file.h"
#include "standin/files/scene_file.h"
#include "standin/core/usage_error.h"
#include "standin/studio/studio.h"

namespace standin {

namespace {

constexpr const char *studioExample =
    "Example:\n"
    "  hud studio cockpit.hud --scene shot.json --in render/f_%04d.png --frames 1-240";

// The scene the studio shows when telemetry drives items: the --scene's
// items with the telemetry's over them, in a file of its own for the
// preview worker to read, removed when the studio ends.
class TelemetrySceneFile {
public:
    // Reads o.scene and o.in, so both must be filled in before this is constructed. Telemetry and
    // scene are read before the folder is made, so an error in either leaves nothing on disk.
    TelemetrySceneFile(const TelemetryRequest &request, const StudioOptions &o)
    {
        Scene scene;
        std::optional<double> fps;
        if (o.scene) {
            const SceneDocument doc = readSceneFile(*o.scene);
            scene = doc.scene;
            // The rate is passed on only when the scene file states one; otherwise fps stays empty
            // and telemetrySceneText is told that none was given, rather than being handed the
            // Scene's default.
            if (doc.fpsGiven)
                fps = doc.scene.fps;
        }
        mergeItems(scene, telemetryItems(request, o.in ? std::optional<std::filesystem::path>(*o.in)
                                                         : std::nullopt));
        std::string pattern =
            (std::filesystem::temp_directory_path() / "hud-studio-telemetry-XXXXXX").string();
        // mkdtemp replaces the six X's in place with a unique suffix, so it needs the string's own
        // writable buffer, and pattern holds the real folder name afterwards.
        if (!mkdtemp(pattern.data()))
            throw HostError("cannot make a folder for the telemetry's scene under " +
                            std::filesystem::temp_directory_path().string());
        folder_ = pattern;
        writeFileAtomically(path(), telemetrySceneText(scene.items, fps));
    }
    ~TelemetrySceneFile()
    {
        // A failed removal is swallowed through the error_code, since an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // The object owns its folder: a copy would remove it while the other still points there.
    TelemetrySceneFile(const TelemetrySceneFile &) = delete;
    TelemetrySceneFile &operator=(const TelemetrySceneFile &) = delete;

    std::filesystem::path path() const { return folder_ / "scene.json"; }

private:
    std::filesystem::path folder_;
};

} // namespace

CLI::App *addStudioCommand(CLI::App &app, StudioArgs &a)
{
    CLI::App *studio = app.add_subcommand(
        "studio", "Edit a design file in the module's own panels in a browser, with a live "
                  "preview over a frame");
    studio->add_option("design", a.design, "HUD design file (the defaults when missing)")
        ->required()
        ->type_name("FILE.hud");
    studio->add_option("--scene", a.scene,
                       "scene file (JSON): the objects the item lists offer and the motion "
                       "the preview shows")
        ->type_name("FILE");
    studio->add_option("--in", a.in,
                       "the frames the preview lies over: one image or a pattern (f_%04d.png); "
                       "without it black, with alpha shown as a checkerboard")
        ->type_name("IMAGE|PATTERN");
    studio->add_option("--frames", a.frames,
                       "the frames the slider offers (the scene's key range, else 0-89)")
        ->type_name("A-B");
    studio->add_option("--size", a.size, "frame size without --in (640x480)")->type_name("WxH");
    studio->add_option("--port", a.port, "port on 127.0.0.1 (a free one)")->type_name("N");
    addTelemetryOptions(*studio, a.telemetry, true);
    studio->add_flag("--no-open", a.noOpen, "print the address only; do not open a browser");
    studio->add_flag("--force", a.force, "open a file that is not a design, and save a design over it");
    studio->add_option("--module", a.module, "the plug-in module to load")->type_name("PATH");
    studio->footer(studioExample);
    return studio;
}

CLI::App *addPreviewWorkerCommand(CLI::App &app, PreviewWorkerArgs &a)
{
    CLI::App *worker = app.add_subcommand("studio-preview", "the studio's preview worker");
    // The empty group name keeps the subcommand out of the help while it still parses.
    worker->group(""); // started by the studio only
    worker->add_option("--module", a.module)->required();
    worker->add_option("--folder", a.folder)->required();
    worker->add_option("--size", a.size)->required();
    worker->add_option("--fps", a.fps)->required();
    worker->add_option("--start", a.start)->required();
    worker->add_option("--scene", a.scene);
    worker->add_option("--in", a.in);
    return worker;
}

// Copies only the options that were given, so the rest keep StudioOptions' defaults. Values are
// checked here, before the telemetry is read and the studio starts.
void runStudioCommand(CLI::App &studio, const StudioArgs &a)
{
    StudioOptions o;
    o.design = a.design;
    takeIfGiven(studio, "--scene", a.scene, o.scene);
    takeIfGiven(studio, "--in", a.in, o.in);
    if (optionGiven(studio, "--frames")) {
        o.frames = readFramesOption(a.frames);
    }
    if (optionGiven(studio, "--size")) {
        if (optionGiven(studio, "--in"))
            throw UsageError("--size goes with black frames; with --in the size is the image's");
        o.size = readSizeOption(a.size);
    }
    if (optionGiven(studio, "--port"))
        o.port = readCountOption("--port", a.port, 0, 65535);
    o.open = !a.noOpen;
    o.force = a.force;
    takeIfGiven(studio, "--module", a.module, o.modulePath);
    // Declared outside the if so that the temporary scene lives until runStudio returns or throws.
    // Inside the block it would be deleted before the studio could read it.
    std::optional<TelemetrySceneFile> telemetryScene;
    if (const std::optional<TelemetryRequest> request = telemetryRequest(studio, a.telemetry)) {
        telemetryScene.emplace(*request, o);
        // Replaces the --scene path. Nothing of that scene's items is dropped by this, because the
        // constructor above has already merged them into the new file.
        o.scene = telemetryScene->path();
    }
    runStudio(o, std::cout);
}

void runPreviewWorkerCommand(CLI::App &worker, const PreviewWorkerArgs &a)
{
    PreviewSetup s;
    s.modulePath = a.module;
    s.folder = a.folder;
    // The size arrives as one WxH text and is split for the setup: 640x480 gives width 640 and
    // height 480.
    ImageSize size = readSizeOption(a.size);
    s.width = size.width;
    s.height = size.height;
    s.fps = a.fps;
    s.sequenceStart = a.start;
    // The scene and the input are optional for the worker; without the option the setup's field
    // stays unset rather than becoming an empty path.
    if (optionGiven(worker, "--scene"))
        s.scene = a.scene;
    if (optionGiven(worker, "--in"))
        s.in = a.in;
    // Has to run before the first use of the standard streams. From here on C++ streams and C
    // stdio buffer separately, so output mixed through printf and std::cout could come out in the
    // wrong order.
    std::ios::sync_with_stdio(false);
    runPreviewWorker(s, std::cin, std::cout);
}

} // namespace standin
