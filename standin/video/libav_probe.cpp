/*
 * Opens a file through libav and describes its best video stream, after ruling out still images
 * and sizes a frame cannot have. A failure to open is an exception only when the file name has a
 * video extension; otherwise the answer is empty.
 */
#include "standin/video/libav_probe.h"

#include "standin/core/frame.h"
#include "standin/core/host_error.h"
#include "standin/video/libav.h"
#include "standin/video/video_stream_info.h"

namespace standin {

namespace {

// libav's demuxers for still images: "image2" and the "png_pipe" kind.
bool isImageFormat(const std::string &formatName)
{
    // The length test keeps size() - 5 from wrapping below zero and wants something before the
    // suffix: "png_pipe" has 8 characters and is compared from position 3.
    return formatName == "image2" ||
           (formatName.size() > 5 && formatName.compare(formatName.size() - 5, 5, "_pipe") == 0);
}

} // namespace

std::optional<VideoStream> probeWithLibav(const std::filesystem::path &path)
{
    const std::string name = path.string();
    FormatInput input;
    try {
        input = openVideoFile(path);
    } catch (const HostError &) {
        if (!hasVideoExtension(path))
            return std::nullopt;
        throw;
    }
    if (isImageFormat(input->iformat->name))
        return std::nullopt;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        throw HostError("cannot read video " + name + ": it has no video stream");
    VideoStream video = describeVideoStream(*input, *input->streams[index]);
    // Checked here, before a frame of this size is asked for.
    if (video.width < 1 || video.height < 1 || video.width > kMaxFrameSide ||
        video.height > kMaxFrameSide)
        throw HostError("cannot use video " + name + ": its size " +
                        std::to_string(video.width) + "x" + std::to_string(video.height) +
                        " is outside 1..65535");
    return video;
}

} // namespace standin
