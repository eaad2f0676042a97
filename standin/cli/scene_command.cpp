/*
 * Registers `hud scene import` with the parser and, once its arguments are parsed, turns telemetry
 * into scene text. The options bind straight to fields of one SceneArgs, so that object must
 * outlive parsing and be the one handed to the run. The run checks the request, then the paths,
 * then builds the whole text, and only then touches the output.
 */
#include "standin/cli/scene_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

#include "standin/cli/option_given.h"
#include "standin/core/host_error.h"
#include "standin/core/usage_error.h"
#include "standin/files/atomic_file.h"
#include "standin/files/scene_file.h"

namespace standin {

CLI::App *addSceneCommand(CLI::App &app, SceneArgs &a)
{
    CLI::App *scene = app.add_subcommand("scene", "Make scene files");
    // Exactly one subcommand must follow, so a bare `hud scene` is a parse error.
    scene->require_subcommand(1);
    CLI::App *import = scene->add_subcommand(
        "import", "Read telemetry and write a scene file of the items a mapping drives, keyed "
                  "in seconds");
    import->add_option("files", a.telemetry.files,
                       "telemetry: CSV or TSV, GPX, drone SRT, or what gpsbabel reads (FIT, TCX, "
                       "KML, ...); several for several vehicles")
        ->required()
        ->type_name("FILE");
    addTelemetryOptions(*import, a.telemetry, false);
    import->add_option("--out", a.out, "the scene file to write (- for standard output)")
        ->required()
        ->type_name("SCENE.json|-");
    import->add_option("--in", a.in, "the footage, whose creation_time --sync creation-time reads")
        ->type_name("VIDEO");
    import->add_flag("--quiet", a.quiet, "print nothing but errors");
    import->footer("Example:\n  hud scene import flight.csv --map drone.toml --offset 12.5 --out "
                   "flight.json");
    return import;
}

void runSceneImport(CLI::App &import, const SceneArgs &a)
{
    const std::optional<TelemetryRequest> request = telemetryRequest(import, a.telemetry);
    if (!request)
        throw UsageError("hud scene import needs --map FILE");
    std::error_code error;
    // The refusals come before any telemetry is read. equivalent() compares the files themselves,
    // so another spelling or a link to an input is caught too. With the error_code overload an
    // output that does not exist yet compares as false instead of throwing, which lets a new file
    // through.
    if (a.out != "-") {
        for (const std::filesystem::path &input : request->files)
            if (std::filesystem::equivalent(input, a.out, error))
                throw UsageError("--out " + a.out + " would write over the telemetry " + input.string());
        if (std::filesystem::equivalent(request->map, a.out, error))
            throw UsageError("--out " + a.out + " would write over the mapping " + request->map.string());
    }
    std::optional<std::filesystem::path> footage;
    if (optionGiven(import, "--in"))
        footage = a.in;
    const std::string text = telemetrySceneText(telemetryItems(*request, footage));
    if (a.out == "-") {
        // The flush belongs to the check: fwrite may only fill the buffer, and a full disk then
        // shows up at fflush.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            throw HostError("cannot write standard output");
        // Returning here keeps the confirmation below out of the scene text on standard output.
        return;
    }
    writeFileAtomically(a.out, text);
    // The file is already written, so its size is only a warning. The shift by 20 rounds down to
    // whole units of 1048576 bytes: 70000000 bytes print as 66 MB.
    if (text.size() > kMostSceneFileBytes)
        std::fprintf(stderr,
                     "hud: warning: %s is %zu MB, more than the %zu MB a scene file is read "
                     "at: render a log this long with --telemetry and --map instead\n",
                     a.out.c_str(), text.size() >> 20, kMostSceneFileBytes >> 20);
    if (!a.quiet)
        std::printf("hud: wrote %s\n", a.out.c_str());
}

} // namespace standin
