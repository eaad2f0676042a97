// A video as the render loop's frame source and frame sink, in two stages
// each: decoding and encoding stay in frame order (with the codecs' own
// threads), while the conversion between libav's pictures and the host's
// frames runs on the render lanes.
#ifndef STANDIN_VIDEO_VIDEO_FRAMES_H
#define STANDIN_VIDEO_VIDEO_FRAMES_H

#include <memory>
#include <string>

#include "standin/core/render_loop.h"
#include "standin/video/video_reader.h"
#include "standin/video/video_writer.h"

namespace standin {

// The video's frames in order, whatever number is asked for: the caller
// numbers them from firstNumber(). Nothing once the video has ended, or
// the range has. Each frame carries its own time; times() hands them on to
// a video sink.
class VideoFrameSource : public StagedFrameSource {
public:
    // Decodes up to the range's first frame, so that its number is known.
    VideoFrameSource(const std::filesystem::path &path, const VideoStream &stream,
                     VideoRange range = {}, bool allowDamage = false);
    std::unique_ptr<Fetched> fetch(int32_t number) override;
    Frame decode(Fetched &fetched) override;

    // The first frame's number in the video; nothing when the range holds
    // no frame.
    std::optional<int64_t> firstNumber() const;
    const std::shared_ptr<FrameTimes> &times() const { return times_; }
    // Frames without a time of their own: the render times them by number
    // (--fps given for a video), while the output keeps the video's.
    void timeByNumber() { timeByNumber_ = true; }
    const VideoReader &reader() const { return reader_; }
    // Each frame's decoded picture goes along with it to the sink, as
    // SourceSamples, when it is in this format and lies where the frame's
    // pixels do.
    void keepSamplesIn(AVPixelFormat format) { keptFormat_ = format; }

private:
    VideoReader reader_;
    std::optional<DecodedPicture> ahead_;
    std::shared_ptr<FrameTimes> times_;
    bool timeByNumber_ = false;
    AVPixelFormat keptFormat_ = AV_PIX_FMT_NONE;
};

// Frames into one video in the order written. finish() completes the file;
// without it, nothing is left under the target's name. With the video
// source the frames come from, the output keeps its frame times, and its
// decoded samples wherever the module changed nothing.
class VideoFrameSink : public StagedFrameSink {
public:
    explicit VideoFrameSink(VideoOutput output, VideoFrameSource *source = nullptr);
    std::unique_ptr<Prepared> prepare(int32_t number, const Frame &frame,
                                      SourceSamples *samples) override;
    void commit(int32_t number, std::unique_ptr<Prepared> prepared) override;
    void finish(std::optional<double> cutAt = std::nullopt) { writer_.finish(cutAt); }
    void abort() { writer_.abort(); }
    const VideoOutput &output() const { return writer_.output(); }
    bool hasAudio() const { return writer_.hasAudio(); }

private:
    VideoWriter writer_;
};

} // namespace standin

#endif
