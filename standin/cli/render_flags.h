// `hud render`'s flags: declared on the command line parser, and read into
// the options of one render once the line is parsed.
#ifndef STANDIN_CLI_RENDER_FLAGS_H
#define STANDIN_CLI_RENDER_FLAGS_H

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "standin/cli/render_command.h"

namespace standin {

// The flags' text as CLI11 leaves it, before it is checked.
struct RenderArgs {
    RenderOptions options;
    TelemetryArgs telemetry;
    std::string size, frames, sequenceStart, fps, scene, in, out, module, saveScene, jobs,
        pngCompression, start, duration;
    std::string codec, crf, pixelFormat;
    std::vector<std::string> encoderOptions, muxerOptions;
};

CLI::App *addRenderCommand(CLI::App &app, RenderArgs &args);

// UsageError for a flag's value that is not what it takes.
RenderOptions renderOptions(const CLI::App &render, const RenderArgs &args);

// Seconds written as S, S.s, M:SS(.s) or H:MM:SS(.s); nothing otherwise.
std::optional<double> readTimeText(std::string_view text);

} // namespace standin

#endif
