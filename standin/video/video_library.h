// hud's video part: the reader, the writer and the probe, which link libav,
// live in a shared object of ours (kelvra_hud_video.so, beside the module)
// loaded the first time a command asks for video, so that commands that
// read and write none never map libav and the dozens of codec libraries it
// brings. What the rest of hud sees of them is this interface; the part is
// built with the same compiler and runtime, so C++ objects and HostError
// cross it.
#ifndef STANDIN_VIDEO_VIDEO_LIBRARY_H
#define STANDIN_VIDEO_VIDEO_LIBRARY_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "standin/core/frame.h"
#include "standin/core/render_loop.h"
#include "standin/video/video_probe.h"
#include "standin/video/video_settings.h"

namespace standin {

// A video as the render's frame source: its frames in order, whatever
// number is asked for (the caller numbers them from firstNumber()).
class VideoSource : public StagedFrameSource {
public:
    // The first frame's number in the video; nothing when the range holds
    // no frame.
    virtual std::optional<int64_t> firstNumber() const = 0;
    // Frames timed by number (--fps given for a video); the output still
    // keeps the video's own times.
    virtual void timeByNumber() = 0;
    // What is wrong with the video ("frames 40-57 are damaged"), or empty.
    virtual std::string damage() const = 0;
    // Seconds from the file's start to the first frame given, and to the
    // end of the last.
    virtual double firstTime() const = 0;
    virtual double endTime() const = 0;
};

// Frames into one video in the order written. finish() completes the file;
// without it, nothing is left under the target's name.
class VideoSink : public StagedFrameSink {
public:
    // With cutAt, the streams carried from the input end that many seconds
    // after the first frame.
    virtual void finish(std::optional<double> cutAt = std::nullopt) = 0;
    virtual void abort() = 0;
    // Whether the input's audio goes along.
    virtual bool hasAudio() const = 0;
};

class VideoLibrary {
public:
    virtual ~VideoLibrary() = default;
    // See probeVideo(): the file's first video stream, found by libav.
    virtual std::optional<VideoStream> probe(const std::filesystem::path &path) const = 0;
    // Decodes up to the range's first frame, so that its number is known.
    virtual std::unique_ptr<VideoSource> openSource(const std::filesystem::path &path,
                                                    const VideoStream &stream, VideoRange range,
                                                    bool allowDamage) const = 0;
    // Opens the encoder and writes the file's header. With the source the
    // frames come from (one of openSource's), the output keeps its frame
    // times, and its decoded samples wherever the module changed nothing.
    virtual std::unique_ptr<VideoSink> openSink(VideoOutput output,
                                                VideoSource *source) const = 0;
    // One frame, found from the keyframe before it, as the frame is shown
    // (rotation applied); nothing past the end.
    virtual std::optional<Frame> frameAt(const std::filesystem::path &path,
                                         const VideoStream &stream, int64_t number) const = 0;
    // The codec and pixel format an output gets ("libx264 yuv420p").
    virtual std::string describeEncoding(const VideoOutput &output) const = 0;
};

// Bumped whenever VideoLibrary or the records it takes change, so that a
// stale part is refused rather than called.
inline constexpr int kVideoLibraryVersion = 1;

// Where the part is looked for: beside the program, in the installed
// tree's lib/kelvra-hud/, or in the build tree, as the module is.
std::string videoLibraryPath();

// The part, loaded on first use and kept to the end. HostError
// "cannot load the video library (libav): why" when it is missing or stale.
const VideoLibrary &videoLibrary();

} // namespace standin

// What the shared object exports: its library, or null for another version.
extern "C" const standin::VideoLibrary *kelvra_hud_video_library(int version);

#endif
