// Frames encoded into a video file in-process, through libavcodec (with
// the encoder's own threads) and libavformat. The container comes from the
// name's extension, and with it the default encoding:
//
//   .mp4, .mkv  H.264 (libx264) in yuv420p, which every player plays; no
//               alpha (yuv420p10le for 10-bit input)
//   .mov        ProRes 4444 (prores_ks) in yuva444p10le, which keeps alpha
//   .webm       VP9 (libvpx-vp9) in yuva420p, which keeps alpha
//
// The file is written under a hidden temporary name in the target's folder
// and renamed over the target by finish(); abort(), or destroying the writer
// without finish(), leaves the target as it was.
#ifndef STANDIN_VIDEO_VIDEO_WRITER_H
#define STANDIN_VIDEO_VIDEO_WRITER_H

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/core/frame.h"
#include "standin/video/libav.h"
#include "standin/video/video_probe.h"
#include "standin/video/video_settings.h"

namespace standin {

class PendingFile;
class CarriedStreams;
struct SourceSamples;
struct ContainerDefaults;

// Each frame's time as a video source found it, in the source's time base,
// handed to the sink in the same order: the output keeps the input's
// timing, uneven rates included.
class FrameTimes {
public:
    explicit FrameTimes(AVRational timeBase) : timeBase_(timeBase) {}
    AVRational timeBase() const { return timeBase_; }
    void push(int64_t pts);
    std::optional<int64_t> pop();

private:
    AVRational timeBase_;
    std::mutex mutex_;
    std::deque<int64_t> times_;
};

// The codec and pixel format that an output gets, given or by default, as
// libav names them ("libx264 yuv420p").
std::string describeEncoding(const VideoOutput &output);

class VideoWriter {
public:
    // Opens the encoder and writes the file's header. UsageError for a name
    // without a video extension, HostError with libav's reason when the
    // encoder or the muxer refuses the settings or the file cannot be made.
    explicit VideoWriter(VideoOutput output, std::shared_ptr<FrameTimes> times = nullptr);
    ~VideoWriter();
    VideoWriter(const VideoWriter &) = delete;
    VideoWriter &operator=(const VideoWriter &) = delete;

    const VideoOutput &output() const { return output_; }
    // Whether the input's audio goes along.
    bool hasAudio() const { return hasAudio_; }

    // The encoder's pixel format.
    AVPixelFormat pixelFormat() const;
    // The frame in the encoder's pixel format: on any thread, several at
    // once. With the source's samples of the frame, in that format, they
    // are what the picture carries wherever the frame is as it was given.
    AvFrame convert(const Frame &frame, const SourceSamples *samples = nullptr) const;
    // The next picture into the video, in order. HostError with libav's
    // reason when the encoder or the file fails.
    void write(AvFrame picture);
    void write(const Frame &frame) { write(convert(frame)); }
    // Ends the video and renames the file over the target. With cutAt,
    // the streams carried from the input end that many seconds after the
    // first frame.
    void finish(std::optional<double> cutAt = std::nullopt);
    // Removes what was written.
    void abort();

private:
    struct Muxer;
    std::optional<std::string> openEncoder(const ContainerDefaults &container);
    void addVideoStream(const std::optional<std::string> &tag);
    void writeHeader(const ContainerDefaults &container, const std::string &temporary);
    void drain();
    [[noreturn]] void fail(const std::string &reason);

    VideoOutput output_;
    std::shared_ptr<FrameTimes> times_;
    std::unique_ptr<PendingFile> file_;
    std::unique_ptr<Muxer> muxer_;
    bool hasAudio_ = false;
    int64_t written_ = 0;
    std::optional<int64_t> firstPts_, lastPts_;
};

} // namespace standin

#endif
