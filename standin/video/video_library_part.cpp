// The video part's side of video_library.h: the reader's and the writer's
// classes behind the interface the rest of hud sees.
#include "standin/video/video_library.h"

#include "standin/video/libav_probe.h"
#include "standin/video/video_frames.h"
#include "standin/video/video_writer.h"

namespace standin {

namespace {

// Forwards to a VideoFrameSource, and to that source's reader for damage and times, so that
// callers need only the abstract class.
class LoadedVideoSource final : public VideoSource {
public:
    LoadedVideoSource(const std::filesystem::path &path, const VideoStream &stream,
                      VideoRange range, bool allowDamage)
        : source_(path, stream, range, allowDamage)
    {
    }
    std::unique_ptr<Fetched> fetch(int32_t number) override { return source_.fetch(number); }
    Frame decode(Fetched &fetched) override { return source_.decode(fetched); }
    std::optional<int64_t> firstNumber() const override { return source_.firstNumber(); }
    void timeByNumber() override { source_.timeByNumber(); }
    std::string damage() const override { return source_.reader().damage(); }
    double firstTime() const override { return source_.reader().firstTime(); }
    double endTime() const override { return source_.reader().endTime(); }
    // openSink() needs the concrete source, because the sink takes its frame times and tells it
    // which pixel format to keep.
    VideoFrameSource &inner() { return source_; }

private:
    VideoFrameSource source_;
};

// Forwards to a VideoFrameSink. What commit() is given must come from prepare() of this class,
// since the inner sink casts it to its own type without a check.
class LoadedVideoSink final : public VideoSink {
public:
    LoadedVideoSink(VideoOutput output, VideoFrameSource *source)
        : sink_(std::move(output), source)
    {
    }
    std::unique_ptr<Prepared> prepare(int32_t number, const Frame &frame,
                                      SourceSamples *samples) override
    {
        return sink_.prepare(number, frame, samples);
    }
    void commit(int32_t number, std::unique_ptr<Prepared> prepared) override
    {
        sink_.commit(number, std::move(prepared));
    }
    void finish(std::optional<double> cutAt) override { sink_.finish(cutAt); }
    void abort() override { sink_.abort(); }
    bool hasAudio() const override { return sink_.hasAudio(); }

private:
    VideoFrameSink sink_;
};

// Holds no state of its own, so one const object can serve all callers; what it opens belongs to
// the caller.
class LibavVideoLibrary final : public VideoLibrary {
public:
    std::optional<VideoStream> probe(const std::filesystem::path &path) const override
    {
        return probeWithLibav(path);
    }
    std::unique_ptr<VideoSource> openSource(const std::filesystem::path &path,
                                            const VideoStream &stream, VideoRange range,
                                            bool allowDamage) const override
    {
        return std::make_unique<LoadedVideoSource>(path, stream, range, allowDamage);
    }
    std::unique_ptr<VideoSink> openSink(VideoOutput output, VideoSource *source) const override
    {
        // Every VideoSource is one of ours, made by openSource.
        return std::make_unique<LoadedVideoSink>(
            std::move(output), source ? &static_cast<LoadedVideoSource &>(*source).inner() : nullptr);
    }
    std::optional<Frame> frameAt(const std::filesystem::path &path, const VideoStream &stream,
                                 int64_t number) const override
    {
        VideoRange range;
        // Both ends are inclusive, so this range holds one frame. For 120 the reader decodes from
        // an earlier keyframe, or from the start at an uneven rate, drops what comes before 120
        // and ends at the first picture after it.
        range.first = number;
        range.last = number;
        VideoFrameSource source(path, stream, range);
        // The source ignores the number asked for and gives its next picture, so 0 does not mean
        // the video's first frame.
        return source.read(0);
    }
    std::string describeEncoding(const VideoOutput &output) const override
    {
        // Qualified, because the bare name would find this member and call itself without end.
        return standin::describeEncoding(output);
    }
};

} // namespace

} // namespace standin

// C linkage keeps the symbol's name plain, as videoLibrary() looks it up by string.
extern "C" const standin::VideoLibrary *kelvra_hud_video_library(int version)
{
    // Built on the first call and kept until the process ends; the caller gets a pointer it must
    // not delete. Another version gets null, which the loader reports as a library that is not
    // this hud's.
    static const standin::LibavVideoLibrary library;
    return version == standin::kVideoLibraryVersion ? &library : nullptr;
}
