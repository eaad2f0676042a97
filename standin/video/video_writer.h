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

namespace standin {

class PendingFile;
class CarriedStreams;
struct SourceSamples;
struct ContainerDefaults;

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
// and data streams that the container takes, its metadata and chapters.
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
