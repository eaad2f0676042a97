/*
 * Works out what the --in text names and opens it. Both probeFootage() and previewFootage() ask
 * probeVideo() first and take what it does not recognise as a file name pattern, so the size and
 * frames reported belong to the same kind of footage that is later read. A sequence's span comes
 * from listing its folder, a video's from its frame count or duration.
 */
#include "standin/studio/preview_footage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "standin/core/host_error.h"
#include "standin/demo/demo_design.h"
#include "standin/demo/demo_footage.h"
#include "standin/files/frame_pattern.h"
#include "standin/video/video_library.h"
#include "standin/video/video_probe.h"

namespace fs = std::filesystem;

namespace standin {

namespace {

// The slider goes anywhere, so each frame is sought on its own: the reader
// starts from the keyframe before it.
class VideoSeekSource : public FrameSource {
public:
    VideoSeekSource(fs::path path, VideoStream stream) : path_(std::move(path)), stream_(std::move(stream)) {}

    std::optional<Frame> read(int32_t number) override
    {
        if (number < 0)
            return std::nullopt;
        return videoLibrary().frameAt(path_, stream_, number);
    }
    // No state passes from one read to the next, so the slider may also go backwards.
    Stages stages() const override { return Stages::anyOrder; }

private:
    fs::path path_;
    VideoStream stream_;
};

// The numbers of a sequence's files in its folder, lowest to highest.
std::optional<FrameSpan> sequenceFrames(const FramePattern &pattern)
{
    if (!pattern.isSequence() || !pattern.numberInFileName())
        return std::nullopt;
    // Number 0 serves just to find the folder; no such file need exist.
    fs::path folder = fs::path(pattern.name(0)).parent_path();
    std::error_code error;
    std::optional<int32_t> low, high;
    // With the error code given, a folder that cannot be opened yields no entries and ends in the
    // HostError below.
    for (const auto &entry : fs::directory_iterator(folder.empty() ? "." : folder, error)) {
        if (auto n = pattern.frameOfFileName(entry.path().filename().string())) {
            // Files 7, 3 and 12 give 3 to 12; gaps are not noticed.
            low = std::min(low.value_or(*n), *n);
            high = std::max(high.value_or(*n), *n);
        }
    }
    if (!low)
        throw HostError("--in " + pattern.text() + " names no file in " +
                        (folder.empty() ? std::string(".") : folder.string()));
    return FrameSpan{*low, *high};
}

} // namespace

Footage probeFootage(const std::string &in)
{
    if (std::optional<VideoStream> video = probeVideo(in)) {
        Footage f;
        f.size = {video->width, video->height};
        // Without a stored count, 10.01 s at 29.97 rounds to 300 frames, numbered 0 to 299.
        int64_t count = video->frameCount > 0 ? video->frameCount
                                              : static_cast<int64_t>(video->duration * video->rate.value() + 0.5);
        if (count > 0)
            f.frames = FrameSpan{0, static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX) - 1)};
        f.fps = video->rate.value();
        return f;
    }
    FramePattern pattern(in);
    Footage f;
    f.frames = sequenceFrames(pattern);
    // A sequence starting at 101 has no file 0, so its first file gives the size.
    f.size = readImageSize(pattern.name(f.frames ? f.frames->first : 0));
    return f;
}

std::unique_ptr<FrameSource> previewFootage(const std::optional<std::string> &in, const Scene &scene,
                                            ImageSize size, double fps)
{
    if (!in)
        return std::make_unique<demo::DemoFrameSource>(scene, demo::kPlane, size.width, size.height, fps);
    if (std::optional<VideoStream> video = probeVideo(*in))
        return std::make_unique<VideoSeekSource>(*in, *video);
    return std::make_unique<ImageFrameSource>(FramePattern(*in), size);
}

} // namespace standin
