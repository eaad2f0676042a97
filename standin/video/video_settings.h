// What the rest of hud asks of the video part, in plain records that need
// no libav: which frames of an input video, and how an output is encoded
// and what goes along with it.
#ifndef STANDIN_VIDEO_VIDEO_SETTINGS_H
#define STANDIN_VIDEO_VIDEO_SETTINGS_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/video/video_probe.h"

namespace standin {

struct VideoRange {
    // Frames by number from 0, last included; to the end without it...
    int64_t first = 0;
    std::optional<int64_t> last;
    // ...or by time in seconds from the first frame: the frames shown at or
    // after start and before start + duration. Either replaces first/last.
    std::optional<double> start, duration;
};

using OptionList = std::vector<std::pair<std::string, std::string>>;

// Given on the command line; a codec or a pixel format given replaces the
// default's (and its tuning) entirely.
struct VideoEncoding {
    std::optional<std::string> codec;
    std::optional<std::string> pixelFormat;
    std::optional<std::string> crf;
    // libav's own options, by name: the encoder's (with its private ones,
    // such as x264-params; "tag" sets the stream's four-letter tag) and the
    // muxer's (movflags=+faststart).
    OptionList encoderOptions, muxerOptions;
};

// The input video whose other streams go along: its audio (copied when it
// starts at the file's start and the container takes its codec, else
// encoded in the container's usual one, AAC or Opus in WebM), its subtitle
// and data streams that the container takes (text subtitles converted to
// a codec it takes), its metadata and chapters.
struct CarriedInput {
    std::filesystem::path file;
    double start = 0; // seconds from the video's first frame to the first rendered
    // Seconds to take, when the frames end before the file does.
    std::optional<double> duration;
};

struct VideoOutput {
    std::filesystem::path target;
    int32_t width = 0, height = 0;
    FrameRate rate;
    VideoEncoding encoding;
    std::optional<CarriedInput> carried;
    // The input's, kept: its bit depth where the codec allows (a codec
    // given alone keeps the input's pixel format when it takes it), its
    // colours.
    int bitDepth = 8;
    std::string pixelFormat;
    VideoColour colour;
};

} // namespace standin

#endif
