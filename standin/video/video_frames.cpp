#include "standin/video/video_frames.h"

#include "standin/core/host_error.h"

namespace standin {

VideoFrameSource::VideoFrameSource(const std::filesystem::path &path, const VideoStream &stream,
                                   VideoRange range)
    : path_(path), range_(range), reader_(path, stream, range), buffer_(reader_.frameBytes())
{
}

std::optional<Frame> VideoFrameSource::read(int32_t)
{
    if (!reader_.next(buffer_)) {
        const int64_t frames = range_.first + reader_.framesRead();
        if (range_.last && frames <= *range_.last)
            throw HostError("video " + path_.string() + " has " + std::to_string(frames) +
                            (frames == 1 ? " frame" : " frames") + ", not the " +
                            std::to_string(*range_.last + 1) + " that frame " +
                            std::to_string(*range_.last) + " needs");
        return std::nullopt;
    }
    return Frame::fromRgba8(reader_.stream().width, reader_.stream().height, buffer_.data());
}

void VideoFrameSink::write(int32_t, const Frame &frame)
{
    const VideoOutput &o = writer_.output();
    if (frame.width() != o.width || frame.height() != o.height)
        throw HostError("cannot write video " + o.target.string() + ": a frame is " +
                        std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                        ", not " + std::to_string(o.width) + "x" + std::to_string(o.height));
    writer_.write(frame.toRgba8());
}

} // namespace standin
