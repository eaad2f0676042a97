// What libavformat says about a file: whether it is a video (rather than a
// still image, which the image library reads), and its first video stream.
#ifndef STANDIN_VIDEO_VIDEO_PROBE_H
#define STANDIN_VIDEO_VIDEO_PROBE_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace standin {

// A frame rate as libav keeps it: 30000/1001 stays exact.
struct FrameRate {
    int64_t num = 30, den = 1;
    double value() const { return static_cast<double>(num) / static_cast<double>(den); }
    std::string text() const { return std::to_string(num) + "/" + std::to_string(den); }
};

// How a picture's samples are meant, as libav numbers it (AVColorSpace
// and the rest); 2 is unspecified.
struct VideoColour {
    int space = 2, range = 0, primaries = 2, transfer = 2;
};

struct VideoStream {
    // As the picture is shown, after its rotation.
    int32_t width = 0, height = 0;
    FrameRate rate;          // the average; see variableRate
    std::string codec;       // "h264", "vp9", ...
    bool alpha = false;      // VP9 or VP8 with an alpha channel, which only libvpx decodes
    std::string audioCodec;  // the first audio stream's, "" without one
    // Degrees clockwise the stored picture turns to be shown: 0, 90, 180 or 270.
    int rotation = 0;
    // Seconds from the first frame to the end of the last, from the
    // container; 0 when it does not say.
    double duration = 0;
    // The container's creation_time tag, else the first stream's that has
    // one, as it stands ("2024-05-01T12:00:10.000000Z"); "" without one.
    std::string creationTime;
    // Frames in the stream when the container counts them, else 0.
    int64_t frameCount = 0;
    // Frames come at uneven times, so a frame number is not a time.
    bool variableRate = false;
    // Bits per sample of the decoded picture: 8, 10, 12...
    int bitDepth = 8;
    std::string pixelFormat; // as libav names it: "yuv420p10le"
    VideoColour colour;
};

// Whether the name ends in one of the video extensions hud writes: .mp4,
// .mov, .mkv or .webm (in any case).
bool hasVideoExtension(const std::filesystem::path &path);

// The file's first video stream, or nothing when the file is a still image
// (libav's image readers), not a plain file (a FIFO or a device, which is
// never read), or something libav cannot read at all while its name has
// no video extension. HostError with libav's reason for a file with a video
// extension that it cannot read, or a video without a usable video stream.
std::optional<VideoStream> probeVideo(const std::filesystem::path &path);

} // namespace standin

#endif
