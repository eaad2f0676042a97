#include "standin/video/video_probe.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "standin/core/frame.h"
#include "standin/core/host_error.h"
#include "standin/files/atomic_file.h"
#include "standin/video/libav.h"
#include "standin/video/video_stream_info.h"

namespace standin {

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// libav's demuxers for still images: "image2" and the "png_pipe" kind.
bool isImageFormat(const std::string &formatName)
{
    return formatName == "image2" ||
           (formatName.size() > 5 && formatName.compare(formatName.size() - 5, 5, "_pipe") == 0);
}

} // namespace

bool hasVideoExtension(const std::filesystem::path &path)
{
    static const std::array<std::string, 4> extensions = {".mp4", ".mov", ".mkv", ".webm"};
    const std::string ext = lower(path.extension().string());
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

std::optional<VideoStream> probeVideo(const std::filesystem::path &path)
{
    const std::string name = path.string();
    // libav would wait on a FIFO or read a device for ever; the image
    // reader refuses them with its own message.
    if (notPlainFile(path))
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (!hasVideoExtension(path))
            return std::nullopt;
        throw HostError("cannot read video " + name + ": no such file");
    }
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
    if (video.width < 1 || video.height < 1 || video.width > kMaxFrameSide ||
        video.height > kMaxFrameSide)
        throw HostError("cannot use video " + name + ": its size " +
                        std::to_string(video.width) + "x" + std::to_string(video.height) +
                        " is outside 1..65535");
    return video;
}

} // namespace standin
