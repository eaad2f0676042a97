#include "standin/video/video_probe.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>

#include "standin/core/frame.h"
#include "standin/core/host_error.h"
#include "standin/files/atomic_file.h"
#include "standin/process/child_process.h"
#include "standin/video/ffmpeg_text.h"

namespace standin {

namespace {

using nlohmann::json;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "30000/1001"; nothing for "0/0" and other rates that are not one.
std::optional<FrameRate> parseRate(const json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string text = value.get<std::string>();
    FrameRate rate;
    try {
        const size_t slash = text.find('/');
        rate.num = std::stoll(text.substr(0, slash));
        rate.den = slash == std::string::npos ? 1 : std::stoll(text.substr(slash + 1));
    } catch (...) {
        return std::nullopt;
    }
    if (rate.num <= 0 || rate.den <= 0)
        return std::nullopt;
    return rate;
}

// ffmpeg's demuxers for still images: "image2" and the "png_pipe" kind.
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
    // ffprobe would wait on a FIFO or read a device for ever; the image
    // reader refuses them with its own message.
    if (notPlainFile(path))
        return std::nullopt;
    // Without ffprobe a name that does not look like a video is left to the
    // image library.
    std::optional<ChildProcess> started;
    try {
        started.emplace(std::vector<std::string>{"ffprobe", "-v", "error", "-of", "json", "-show_entries",
                        "format=format_name:stream=codec_type,codec_name,width,height,"
                        "avg_frame_rate,r_frame_rate:stream_tags=alpha_mode",
                        ffmpegFileArgument(path)},
                        ChildProcess::Pipe::fromStdout);
    } catch (const HostError &) {
        if (!hasVideoExtension(path))
            return std::nullopt;
        throw;
    }
    ChildProcess &probe = *started;
    std::string text;
    std::array<std::byte, 8192> chunk;
    for (size_t n; (n = probe.read(chunk)) > 0;)
        text.append(reinterpret_cast<const char *>(chunk.data()), n);
    if (probe.wait() != 0) {
        if (!hasVideoExtension(path))
            return std::nullopt;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            throw HostError("cannot read video " + name + ": no such file");
        throw HostError("cannot read video " + name + ": " +
                        ffmpegReason(probe.output(), {{name, name}}));
    }

    const json doc = json::parse(text, nullptr, false);
    const std::string format = doc.is_object() && doc.contains("format")
                                   ? doc["format"].value("format_name", "")
                                   : "";
    if (isImageFormat(format))
        return std::nullopt;

    std::optional<VideoStream> video;
    std::string audio;
    if (doc.is_object() && doc.contains("streams") && doc["streams"].is_array()) {
        for (const json &s : doc["streams"]) {
            const std::string type = s.value("codec_type", "");
            if (type == "audio" && audio.empty())
                audio = s.value("codec_name", "unknown");
            if (type != "video" || video)
                continue;
            VideoStream v;
            v.width = s.value("width", 0);
            v.height = s.value("height", 0);
            v.codec = s.value("codec_name", "");
            const std::optional<FrameRate> rate = parseRate(s.value("avg_frame_rate", json()));
            if (const auto r = rate ? rate : parseRate(s.value("r_frame_rate", json())))
                v.rate = *r;
            v.alpha = s.contains("tags") && s["tags"].is_object() &&
                      s["tags"].value("alpha_mode", "0") == "1";
            video = v;
        }
    }
    if (!video)
        throw HostError("cannot read video " + name + ": it has no video stream");
    if (video->width < 1 || video->height < 1 || video->width > kMaxFrameSide ||
        video->height > kMaxFrameSide)
        throw HostError("cannot use video " + name + ": its size " +
                        std::to_string(video->width) + "x" + std::to_string(video->height) +
                        " is outside 1..65535");
    video->audioCodec = audio;
    return video;
}

} // namespace standin
