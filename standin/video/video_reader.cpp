#include "standin/video/video_reader.h"

#include "standin/core/host_error.h"
#include "standin/process/child_process.h"
#include "standin/video/ffmpeg_text.h"

namespace standin {

VideoReader::VideoReader(const std::filesystem::path &path, const VideoStream &stream,
                         VideoRange range)
    : path_(path), stream_(stream)
{
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error",
                                     "-noautorotate"};
    // ffmpeg's own VP9 and VP8 decoders drop the alpha plane.
    if (stream.alpha)
        argv.insert(argv.end(), {"-c:v", stream.codec == "vp8" ? "libvpx" : "libvpx-vp9"});
    argv.insert(argv.end(), {"-i", ffmpegFileArgument(path), "-map", "0:v:0", "-an", "-sn",
                             "-dn", "-fps_mode", "passthrough"});
    // The numbers are ours, so nothing in the filter text comes from outside.
    if (range.first > 0)
        argv.insert(argv.end(), {"-vf", "select=gte(n\\," + std::to_string(range.first) + ")"});
    if (range.last)
        argv.insert(argv.end(),
                    {"-frames:v", std::to_string(*range.last - range.first + 1)});
    argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"});
    decoder_ = std::make_unique<ChildProcess>(std::move(argv), ChildProcess::Pipe::fromStdout);
}

VideoReader::~VideoReader() = default;

size_t VideoReader::frameBytes() const
{
    return static_cast<size_t>(stream_.width) * static_cast<size_t>(stream_.height) * 4;
}

bool VideoReader::next(std::span<uint8_t> rgba)
{
    if (rgba.size() != frameBytes())
        throw HostError("a frame of video " + path_.string() + " needs " +
                        std::to_string(frameBytes()) + " bytes");
    if (ended_)
        return false;
    const size_t got = decoder_->read(std::as_writable_bytes(rgba));
    if (got == rgba.size()) {
        ++framesRead_;
        return true;
    }
    ended_ = true;
    const std::string name = path_.string();
    if (decoder_->wait() != 0) {
        const std::string reason = ffmpegReason(decoder_->output(), {{name, name}});
        throw HostError("cannot read video " + name + ": " +
                        (reason.empty() ? "ffmpeg failed" : reason));
    }
    if (got != 0)
        throw HostError("video " + name + " ended inside frame " +
                        std::to_string(framesRead_ + 1));
    return false;
}

} // namespace standin
