/*
 * Declares the telemetry options several subcommands share, checks them into a TelemetryRequest,
 * and turns that request into scene items. The three steps run in that order: addTelemetryOptions
 * before parsing, telemetryRequest after it, and telemetryItems once the caller knows the footage.
 * Numbers are kept as text until telemetryRequest reads them, so a bad one is reported with the
 * option's name and the text as typed. Option problems surface as UsageError.
 */
#include "standin/cli/telemetry_options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>

#include "standin/cli/option_given.h"
#include "standin/core/typed_text.h"
#include "standin/core/usage_error.h"
#include "standin/telemetry/time_sync.h"
#include "standin/video/video_probe.h"

namespace standin {

// The option names are looked up again as strings in telemetryRequest, so renaming one here means
// changing it there too.
void addTelemetryOptions(CLI::App &command, TelemetryArgs &a, bool withFiles)
{
    if (withFiles)
        command
            .add_option("--telemetry", a.files,
                        "telemetry driving scene items through --map: CSV or TSV, GPX, drone SRT, "
                        "or what gpsbabel reads (FIT, TCX, KML, ...); several for several vehicles")
            ->type_name("FILE");
    command
        .add_option("--map", a.map,
                    "mapping file (TOML): which scene item each telemetry channel drives "
                    "(hud-telemetry(5))")
        ->type_name("FILE");
    command
        .add_option("--offset", a.offset,
                    "the telemetry time at the footage's start, in seconds (negative: the log "
                    "starts after the footage)")
        ->type_name("SECONDS");
    command
        .add_option("--sync", a.sync,
                    "creation-time: the footage starts at its video's creation_time on the "
                    "log's clock (--offset then fine-tunes)")
        ->type_name("creation-time");
    command
        .add_option("--speed", a.speed,
                    "telemetry seconds per footage second, for timelapse and timewarp (1)")
        ->type_name("N");
    command
        .add_option("--time-map", a.timeMap,
                    "pairs of footage time and telemetry time a line, linear between them, for "
                    "edited or variable-speed clips")
        ->type_name("FILE");
    command
        .add_option("--smooth", a.smooth,
                    "a centred moving average over this many seconds on every mapped channel")
        ->type_name("SECONDS");
    command
        .add_option("--gap", a.gap,
                    "a gap in the log longer than this holds the last value (5)")
        ->type_name("SECONDS");
}

namespace {

// The creation time of the video --in names, read by libav.
double footageCreationTime(const std::filesystem::path &footage)
{
    // An empty result means that the file is not a video, a still image for instance, and so has
    // no creation time to offer.
    const std::optional<VideoStream> video = probeVideo(footage);
    if (!video)
        throw UsageError("--sync creation-time reads a video's creation time, and " +
                         footage.string() + " is no video");
    return videoCreationTime(footage, video->creationTime);
}

// Reads a finite number; the option name serves the message only. With positive set, zero is
// refused as well: --gap 0 throws, while --offset -3.5 gives -3.5.
double seconds(const char *option, const std::string &text, bool positive)
{
    const std::optional<double> n = readDecimal(text);
    if (!n || !std::isfinite(*n) || (positive && !(*n > 0)))
        throw UsageError(std::string(option) + " " + text + ": expected a number of seconds" +
                         (positive ? " above 0" : ""));
    return *n;
}

} // namespace

// Works from which options were given, not from their values, so an unused option leaves the
// default in TelemetryOptions alone. The combinations are settled first, then each value is read.
std::optional<TelemetryRequest> telemetryRequest(const CLI::App &command, const TelemetryArgs &a)
{
    // A command registered with withFiles false has no --telemetry option at all. Its files are
    // positional arguments, so a list that is not empty stands for telemetry being given.
    const bool withFiles = command.get_option_no_throw("--telemetry") != nullptr;
    const bool files = withFiles ? optionGiven(command, "--telemetry") : !a.files.empty();
    const bool map = optionGiven(command, "--map");
    if (!files && !map) {
        // Timing options without telemetry would have no effect, so they are refused instead of
        // being ignored silently.
        for (const char *option : {"--offset", "--sync", "--speed", "--time-map", "--smooth", "--gap"})
            if (optionGiven(command, option))
                throw UsageError(std::string(option) + " goes with --telemetry FILE --map FILE");
        return std::nullopt;
    }
    if (!map)
        throw UsageError("telemetry needs a mapping: --map FILE (hud-telemetry(5))");
    if (!files)
        throw UsageError("--map goes with telemetry: --telemetry FILE");
    TelemetryRequest r;
    r.files.assign(a.files.begin(), a.files.end());
    r.map = a.map;
    TimeSync &sync = r.options.sync;
    if (optionGiven(command, "--offset"))
        sync.offset = seconds("--offset", a.offset, false);
    if (optionGiven(command, "--speed")) {
        const std::optional<double> n = readDecimal(a.speed);
        // Written as !(n > 0) rather than n <= 0 so that NaN, for which both comparisons are
        // false, is refused too. Infinity falls to the last test.
        if (!n || !(*n > 0) || !std::isfinite(*n))
            throw UsageError("--speed " + a.speed + ": expected a number above 0");
        sync.speed = *n;
    }
    // Only a flag is set here, because the footage is not known yet; telemetryItems looks up the
    // time.
    if (optionGiven(command, "--sync")) {
        if (a.sync != "creation-time")
            throw UsageError("--sync " + a.sync + ": the one form is creation-time");
        r.syncCreationTime = true;
    }
    if (optionGiven(command, "--time-map")) {
        // The time map replaces offset, speed and creation time, so any of them beside it would
        // contradict it. --smooth and --gap act on the values and remain allowed.
        for (const char *option : {"--offset", "--speed", "--sync"})
            if (optionGiven(command, option))
                throw UsageError(std::string("--time-map says the whole timing; it takes no ") + option);
        sync.points = readTimeMap(a.timeMap);
    }
    if (optionGiven(command, "--smooth")) {
        const std::optional<double> n = readDecimal(a.smooth);
        // Zero is accepted here, unlike for --gap.
        if (!n || !(*n >= 0) || !std::isfinite(*n))
            throw UsageError("--smooth " + a.smooth + ": expected a number of seconds, 0 or above");
        r.options.smooth = *n;
    }
    if (optionGiven(command, "--gap"))
        r.options.gap = seconds("--gap", a.gap, true);
    return r;
}

std::vector<SceneItem> telemetryItems(const TelemetryRequest &request,
                                      const std::optional<std::filesystem::path> &footage)
{
    // Checked here because only the caller knows whether there is footage; this also guards the
    // dereference of footage below.
    if (request.syncCreationTime && !footage)
        throw UsageError("--sync creation-time reads the footage's creation time: give the "
                         "video as --in");
    std::optional<double> footageStart;
    if (request.syncCreationTime)
        footageStart = footageCreationTime(*footage);
    TelemetryScene scene =
        importTelemetry(request.files, request.map, request.options, footageStart);
    // Warnings go to standard error because `hud scene import --out -` writes the scene itself to
    // standard output.
    for (const std::string &warning : scene.warnings)
        std::fprintf(stderr, "hud: warning: %s\n", warning.c_str());
    // A member of a local is not moved implicitly on return, so without std::move the whole item
    // list would be copied.
    return std::move(scene.items);
}

} // namespace standin
