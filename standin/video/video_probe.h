// What ffprobe says about a file: whether it is a video (rather than a still
// image, which the image library reads), and its first video stream.
#ifndef STANDIN_VIDEO_VIDEO_PROBE_H
#define STANDIN_VIDEO_VIDEO_PROBE_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace standin {

// A frame rate as ffmpeg keeps it: 30000/1001 stays exact.
struct FrameRate {
    int64_t num = 30, den = 1;
    double value() const { return static_cast<double>(num) / static_cast<double>(den); }
    std::string text() const { return std::to_string(num) + "/" + std::to_string(den); }
};

struct VideoStream {
    int32_t width = 0, height = 0;
    FrameRate rate;
    std::string codec;       // "h264", "vp9", ...
    bool alpha = false;      // VP9 or VP8 with an alpha channel, which only libvpx decodes
    std::string audioCodec;  // the first audio stream's, "" without one
};

// Whether the name ends in one of the video extensions hud writes: .mp4,
// .mov, .mkv or .webm (in any case).
bool hasVideoExtension(const std::filesystem::path &path);

// The file's first video stream, or nothing when the file is a still image
// (ffmpeg's image readers), not a plain file (a FIFO or a device, which is
// never read), or something ffprobe cannot read at all while its name has
// no video extension. HostError with ffprobe's reason for a file
// with a video extension that it cannot read, or a video it reads without a
// usable video stream.
std::optional<VideoStream> probeVideo(const std::filesystem::path &path);

} // namespace standin

#endif
