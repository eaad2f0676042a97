// RGBA 8-bit frames, in order, encoded into a video file by an `ffmpeg`
// child process. The container comes from the name's extension, and with
// it the default encoding:
//
//   .mp4, .mkv  H.264 (libx264) in yuv420p, which every player plays; no alpha
//   .mov        ProRes 4444 (prores_ks) in yuva444p10le, which keeps alpha
//   .webm       VP9 (libvpx-vp9) in yuva420p, which keeps alpha
//
// The file is written under a hidden temporary name in the target's folder
// and renamed over the target by finish(); abort(), or destroying the writer
// without finish(), leaves the target as it was.
#ifndef STANDIN_VIDEO_VIDEO_WRITER_H
#define STANDIN_VIDEO_VIDEO_WRITER_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "standin/video/video_probe.h"

namespace standin {

class ChildProcess;
class PendingFile;

// Given on the command line, each passed to ffmpeg as it is; a codec or a
// pixel format given replaces the default's (and its tuning) entirely.
struct VideoEncoding {
    std::optional<std::string> codec;
    std::optional<std::string> pixelFormat;
    std::optional<std::string> crf;
};

// The audio of the input video, copied when it starts at the file's start
// and the container takes its codec, and otherwise encoded in the
// container's usual one (AAC, or Opus in WebM).
struct AudioSource {
    std::filesystem::path file;
    std::string codec;  // as probeVideo names it
    double start = 0;   // seconds into the file where the first frame was
    // Seconds to take, when the frames end before the file does.
    std::optional<double> duration;
};

struct VideoOutput {
    std::filesystem::path target;
    int32_t width = 0, height = 0;
    FrameRate rate;
    VideoEncoding encoding;
    std::optional<AudioSource> audio;
};

// The codec and pixel format that an output gets, given or by default, as
// ffmpeg names them ("libx264 yuv420p"; a part left to ffmpeg is omitted).
std::string describeEncoding(const VideoOutput &output);

// ffmpeg's arguments for encoding raw frames from standard input into file
// (the temporary name), without the program name.
std::vector<std::string> encoderArguments(const VideoOutput &output,
                                          const std::filesystem::path &file);

class VideoWriter {
public:
    // Starts the encoder. UsageError for a name without a video extension,
    // HostError when ffmpeg cannot be started or the folder not be made.
    explicit VideoWriter(VideoOutput output);
    ~VideoWriter();
    VideoWriter(const VideoWriter &) = delete;
    VideoWriter &operator=(const VideoWriter &) = delete;

    const VideoOutput &output() const { return output_; }

    // One frame, width * height * 4 bytes. HostError with ffmpeg's reason
    // when the encoder has failed.
    void write(std::span<const uint8_t> rgba);
    // Ends the video, waits for the encoder and renames the file over the
    // target. HostError with ffmpeg's reason when it failed.
    void finish();
    // Stops the encoder and removes what it wrote.
    void abort();

private:
    [[noreturn]] void fail();

    VideoOutput output_;
    std::unique_ptr<PendingFile> file_;
    std::unique_ptr<ChildProcess> encoder_;
};

} // namespace standin

#endif
