#include "standin/video/video_writer.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "standin/core/host_error.h"
#include "standin/core/usage_error.h"
#include "standin/files/atomic_file.h"
#include "standin/process/child_process.h"
#include "standin/video/ffmpeg_text.h"

namespace standin {

namespace {

struct Container {
    const char *extension;
    const char *muxer; // the temporary name has no extension to go by
    const char *codec, *pixelFormat;
    std::vector<std::string> tuning; // the default codec's, only with it
    const char *crf;                 // the default codec's, unless --crf; null: its own
    std::vector<std::string> audioCopied; // empty: every codec
    const char *audioEncoder;
};

const std::array<Container, 4> &containers()
{
    static const std::array<Container, 4> table = {{
        {".mp4", "mp4", "libx264", "yuv420p", {}, nullptr,
         {"aac", "mp3", "ac3", "eac3", "opus", "flac", "alac"}, "aac"},
        {".mkv", "matroska", "libx264", "yuv420p", {}, nullptr, {}, "aac"},
        {".mov", "mov", "prores_ks", "yuva444p10le", {"-profile:v", "4444"}, nullptr,
         {"aac", "mp3", "ac3", "alac", "pcm_s16le", "pcm_s24le", "pcm_s16be", "pcm_s24be"},
         "aac"},
        // Constant quality (-b:v 0 with -crf) and row threads, which VP9
        // needs to use more than a core or two.
        {".webm", "webm", "libvpx-vp9", "yuva420p", {"-b:v", "0", "-row-mt", "1"}, "31",
         {"opus", "vorbis"}, "libopus"},
    }};
    return table;
}

const Container &containerOf(const std::filesystem::path &target)
{
    std::string ext = target.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Container &c : containers())
        if (ext == c.extension)
            return c;
    throw UsageError("--out " + target.string() + ": a video name ends in .mp4, .mov, .mkv or "
                     ".webm");
}

} // namespace

std::string describeEncoding(const VideoOutput &output)
{
    const Container &c = containerOf(output.target);
    const VideoEncoding &e = output.encoding;
    std::string codec = e.codec.value_or(c.codec);
    if (e.pixelFormat)
        return codec + " " + *e.pixelFormat;
    return e.codec ? codec : codec + " " + c.pixelFormat;
}

std::vector<std::string> encoderArguments(const VideoOutput &output,
                                          const std::filesystem::path &file)
{
    const Container &c = containerOf(output.target);
    const VideoEncoding &e = output.encoding;
    std::vector<std::string> args = {
        // -y: the temporary file is ours and already made, empty.
        "-hide_banner", "-nostdin", "-y", "-loglevel", "error",
        "-f", "rawvideo", "-pix_fmt", "rgba",
        "-video_size", std::to_string(output.width) + "x" + std::to_string(output.height),
        "-framerate", output.rate.text(), "-i", "pipe:0"};
    if (output.audio) {
        // A time limit on the input rather than -shortest, which cuts the
        // video too when the encoder holds frames back.
        if (output.audio->start > 0)
            args.insert(args.end(), {"-ss", std::to_string(output.audio->start)});
        if (output.audio->duration)
            args.insert(args.end(), {"-t", std::to_string(*output.audio->duration)});
        args.insert(args.end(), {"-i", ffmpegFileArgument(output.audio->file)});
    }
    args.insert(args.end(), {"-map", "0:v:0"});
    if (output.audio) {
        // A copy can only start at a packet, and some muxers (Matroska) then
        // keep the packets before the start and shift the video late: audio
        // that starts inside the file is decoded and encoded again instead.
        const auto &copied = c.audioCopied;
        const bool copy = output.audio->start == 0 &&
                          (copied.empty() || std::find(copied.begin(), copied.end(),
                                                       output.audio->codec) != copied.end());
        args.insert(args.end(), {"-map", "1:a?", "-c:a", copy ? "copy" : c.audioEncoder});
    }
    args.insert(args.end(), {"-c:v", e.codec.value_or(c.codec)});
    if (!e.codec)
        args.insert(args.end(), c.tuning.begin(), c.tuning.end());
    if (e.pixelFormat || !e.codec)
        args.insert(args.end(), {"-pix_fmt", e.pixelFormat.value_or(c.pixelFormat)});
    if (e.crf)
        args.insert(args.end(), {"-crf", *e.crf});
    else if (!e.codec && c.crf)
        args.insert(args.end(), {"-crf", c.crf});
    args.insert(args.end(), {"-f", c.muxer, ffmpegFileArgument(file)});
    return args;
}

VideoWriter::VideoWriter(VideoOutput output) : output_(std::move(output))
{
    containerOf(output_.target); // the name's mistake before any folder is made
    file_ = std::make_unique<PendingFile>(output_.target);
    std::vector<std::string> argv = encoderArguments(output_, file_->temporary());
    argv.insert(argv.begin(), "ffmpeg");
    encoder_ = std::make_unique<ChildProcess>(std::move(argv), ChildProcess::Pipe::toStdin);
}

VideoWriter::~VideoWriter() = default; // the encoder stops before its file is removed

void VideoWriter::write(std::span<const uint8_t> rgba)
{
    if (!encoder_)
        throw HostError("cannot write video " + output_.target.string() + ": it is closed");
    if (!encoder_->write(std::as_bytes(rgba))) {
        encoder_->wait();
        fail();
    }
}

void VideoWriter::finish()
{
    if (!encoder_)
        throw HostError("cannot write video " + output_.target.string() + ": it is closed");
    if (encoder_->wait() != 0)
        fail();
    encoder_.reset();
    file_->commit();
}

void VideoWriter::abort()
{
    encoder_.reset();
    file_.reset();
}

void VideoWriter::fail()
{
    const std::string target = output_.target.string();
    std::string reason = ffmpegReason(encoder_->output(),
                                      {{file_->temporary().string(), target}});
    abort();
    throw HostError("cannot write video " + target + ": " +
                    (reason.empty() ? "ffmpeg failed" : reason));
}

} // namespace standin
