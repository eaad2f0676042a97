// A video as the render loop's frame source and frame sink.
#ifndef STANDIN_VIDEO_VIDEO_FRAMES_H
#define STANDIN_VIDEO_VIDEO_FRAMES_H

#include <vector>

#include "standin/core/render_loop.h"
#include "standin/video/video_reader.h"
#include "standin/video/video_writer.h"

namespace standin {

// The video's frames in order, whatever number is asked for: the caller
// numbers them. Nothing once the video has ended without a range end, or
// once the range has; HostError when the video ends before the range does.
class VideoFrameSource : public FrameSource {
public:
    VideoFrameSource(const std::filesystem::path &path, const VideoStream &stream,
                     VideoRange range = {});
    std::optional<Frame> read(int32_t number) override;

private:
    std::filesystem::path path_;
    VideoRange range_;
    VideoReader reader_;
    std::vector<uint8_t> buffer_;
};

// Frames into one video in the order written. finish() completes the file;
// without it, nothing is left under the target's name.
class VideoFrameSink : public FrameSink {
public:
    explicit VideoFrameSink(VideoOutput output) : writer_(std::move(output)) {}
    void write(int32_t number, const Frame &frame) override;
    void finish() { writer_.finish(); }
    void abort() { writer_.abort(); }
    const VideoOutput &output() const { return writer_.output(); }

private:
    VideoWriter writer_;
};

} // namespace standin

#endif
