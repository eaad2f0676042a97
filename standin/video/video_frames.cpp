/*
 * Joins the video reader and writer to the render loop's staged interfaces. A picture goes from
 * fetch() to decode(), which makes the frame and may keep the decoder's samples beside it;
 * prepare() converts the rendered frame with those samples, and commit() writes it. Source and
 * sink share the queue of frame times, filled in fetch order.
 */
#include "standin/video/video_frames.h"

#include "standin/core/host_error.h"
#include "standin/video/picture_convert.h"
#include "standin/video/source_samples.h"

namespace standin {

namespace {

struct FetchedPicture : StagedFrameSource::Fetched {
    AvFrame picture;
    std::unique_ptr<SourceSamples> kept;
    SourceSamples *samples() override { return kept.get(); }
    const Frame *decoded() const override { return kept ? &kept->given : nullptr; }
};

struct PreparedPicture : StagedFrameSink::Prepared {
    AvFrame picture;
};

} // namespace

VideoFrameSource::VideoFrameSource(const std::filesystem::path &path, const VideoStream &stream,
                                   VideoRange range, bool allowDamage)
    : reader_(path, stream, range, allowDamage)
{
    // Decoding starts here, so a failure before the first frame throws from the constructor.
    ahead_ = reader_.next();
    times_ = std::make_shared<FrameTimes>(reader_.timeBase());
}

std::optional<int64_t> VideoFrameSource::firstNumber() const
{
    if (!ahead_)
        return std::nullopt;
    return ahead_->number;
}

std::unique_ptr<StagedFrameSource::Fetched> VideoFrameSource::fetch(int32_t)
{
    std::optional<DecodedPicture> p = ahead_ ? std::move(ahead_) : reader_.next();
    // Moving out of an optional leaves it engaged; without the reset the next call would take the
    // emptied picture again.
    ahead_.reset();
    if (!p)
        return nullptr;
    auto fetched = std::make_unique<FetchedPicture>();
    if (!timeByNumber_)
        fetched->time = p->time;
    // Pushed even when the render times frames by number, since the output still uses these.
    times_->push(p->pts);
    fetched->picture = std::move(p->frame);
    return fetched;
}

Frame VideoFrameSource::decode(Fetched &fetched)
{
    const VideoStream &s = reader_.stream();
    const bool sideways = s.rotation == 90 || s.rotation == 270;
    auto &own = static_cast<FetchedPicture &>(fetched);
    const AVFrame &picture = *own.picture;
    // The stream's size is the shown one, so a quarter turn swaps it back: 1080 x 1920 shown at 90
    // degrees is passed as 1920 x 1080.
    Frame frame = pictureToFrame(picture, sideways ? s.height : s.width,
                                 sideways ? s.width : s.height, s.rotation);
    // A picture turned or scaled on the way in has no sample where a pixel
    // of the frame lies: nothing is kept, and the sink converts the whole
    // frame back.
    if (picture.format == keptFormat_ && s.rotation == 0 && picture.width == frame.width() &&
        picture.height == frame.height() && keepsByBlock(keptFormat_))
        own.kept = keepSamples(std::move(own.picture), frame);
    own.picture.reset();
    return frame;
}

VideoFrameSink::VideoFrameSink(VideoOutput output, VideoFrameSource *source)
    : writer_(std::move(output), source ? source->times() : nullptr)
{
    // Has to happen before frames are decoded: until then the kept format is AV_PIX_FMT_NONE and
    // no samples are kept.
    if (source)
        source->keepSamplesIn(writer_.pixelFormat());
}

std::unique_ptr<StagedFrameSink::Prepared> VideoFrameSink::prepare(int32_t, const Frame &frame,
                                                                   SourceSamples *samples)
{
    auto prepared = std::make_unique<PreparedPicture>();
    prepared->picture = writer_.convert(frame, samples);
    return prepared;
}

void VideoFrameSink::commit(int32_t, std::unique_ptr<Prepared> prepared)
{
    writer_.write(std::move(static_cast<PreparedPicture &>(*prepared).picture));
}

} // namespace standin
