// Decoded frames of a video, in order, as RGBA 8-bit (straight alpha; a
// stream without alpha is opaque), through an `ffmpeg` child process that
// decodes every frame exactly once (no frame dropped or repeated for a
// constant rate).
#ifndef STANDIN_VIDEO_VIDEO_READER_H
#define STANDIN_VIDEO_VIDEO_READER_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "standin/video/video_probe.h"

namespace standin {

class ChildProcess;

struct VideoRange {
    int64_t first = 0;                // frames before it are decoded and dropped by ffmpeg
    std::optional<int64_t> last;      // inclusive; to the end without it
};

class VideoReader {
public:
    // Starts decoding the stream probeVideo found in the file. HostError
    // when ffmpeg cannot be started.
    VideoReader(const std::filesystem::path &path, const VideoStream &stream,
                VideoRange range = {});
    ~VideoReader();
    VideoReader(const VideoReader &) = delete;
    VideoReader &operator=(const VideoReader &) = delete;

    const VideoStream &stream() const { return stream_; }
    // width * height * 4
    size_t frameBytes() const;

    // The next frame into rgba (frameBytes() long); false once the video (or
    // the range) has ended. HostError with ffmpeg's reason when decoding
    // fails, or when the stream ends inside a frame.
    bool next(std::span<uint8_t> rgba);
    // Frames delivered by next so far.
    int64_t framesRead() const { return framesRead_; }

private:
    std::filesystem::path path_;
    VideoStream stream_;
    std::unique_ptr<ChildProcess> decoder_;
    int64_t framesRead_ = 0;
    bool ended_ = false;
};

} // namespace standin

#endif
