// `hud render`: frames through a stack of filter instances, from black
// frames, images, a video or raw frames on standard input, to images, a
// video or raw frames on standard output.
#ifndef STANDIN_CLI_RENDER_COMMAND_H
#define STANDIN_CLI_RENDER_COMMAND_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/cli/telemetry_options.h"
#include "standin/images/image_frames.h"
#include "standin/settings/hud_families.h"
#include "standin/video/video_settings.h"

namespace standin {

struct RenderOptions {
    std::vector<std::string> designs; // each one instance, in this order
    std::optional<std::string> scene;
    std::optional<TelemetryRequest> telemetry; // items over the scene's, keyed in seconds
    std::optional<std::string> in;  // pattern, still image, video or "-"
    std::optional<std::string> out; // pattern, single file, video or "-"
    std::optional<ImageSize> size;
    std::optional<FrameSpan> frames;
    bool framesToEnd = false; // --frames A-: frames.last is the input's end
    // Seconds: the first frame shown at or after start, for duration.
    std::optional<double> start, duration;
    // As if rendering had started at this frame (no later than the first).
    std::optional<int32_t> sequenceStart;
    std::optional<double> fps; // above 0
    std::optional<std::string> module;
    std::vector<std::string> withheld; // services the host's lookup answers null for
    std::optional<std::string> saveScene;
    // --codec, --pix-fmt, --crf, --encoder-option, --muxer-option: only
    // with a video --out.
    VideoEncoding video;
    bool allowDamaged = false; // render what decodes of a damaged video
    // Frames rendered at once (default: the cores this process may run
    // on), 1 to kMaxJobs.
    std::optional<int32_t> jobs;
    ImageWriteSettings imageSettings;
    bool demo = false;  // the built-in demo design and scene as defaults
    bool quiet = false; // no progress line and no "wrote" lines: errors only
    bool force = false; // let an output write over one of the inputs
    // The HUD alone with its own alpha, from renders over black and over
    // white; what a render without --in makes unless overBlack.
    bool overlay = false;
    bool layers = false;    // one overlay per family the design draws
    bool overBlack = false; // without --in: the module's output over black, alpha 0
    std::optional<HudFamily> family; // one layer: every other family off
};

constexpr int32_t kMaxJobs = 32;

// An integer from low to high for the option named; UsageError otherwise.
int32_t readCountOption(std::string_view option, std::string_view text, int32_t low, int32_t high);

// Runs the render; HostError for what goes wrong, UsageError for options
// that do not fit together.
void runRender(RenderOptions options);

} // namespace standin

#endif
