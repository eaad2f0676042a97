// Short clips made by ffmpeg in a test's own folder, and what ffprobe says
// about a video written by the host.
#ifndef TESTS_VIDEO_SUPPORT_H
#define TESTS_VIDEO_SUPPORT_H

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "standin/core/frame.h"
#include "standin/process/child_process.h"
#include "standin/video/video_frames.h"
#include "standin/video/video_probe.h"

// Runs a program to its end: its exit status and what it printed on
// standard output.
inline std::pair<int, std::string> runProgram(std::vector<std::string> argv)
{
    standin::ChildProcess child(std::move(argv), standin::ChildProcess::Pipe::fromStdout);
    std::string out;
    std::array<std::byte, 8192> chunk;
    for (size_t n; (n = child.read(chunk)) > 0;)
        out.append(reinterpret_cast<const char *>(chunk.data()), n);
    return {child.wait(), out};
}

// testsrc2 (frames that differ from one another) of the size, rate and
// length, with a sine tone as a second stream when audio is given (its
// codec), into path with the codec arguments given.
inline void makeClip(const std::filesystem::path &path, const std::string &size, int rate,
                     int frames, const std::vector<std::string> &codec,
                     const std::string &audio = "")
{
    std::vector<std::string> argv = {
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc2=size=" + size + ":rate=" + std::to_string(rate)};
    if (!audio.empty())
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440", "-c:a", audio});
    argv.insert(argv.end(), {"-frames:v", std::to_string(frames)});
    if (!audio.empty())
        argv.insert(argv.end(), {"-t", std::to_string(static_cast<double>(frames) / rate)});
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back("file:" + path.string());
    const auto [status, out] = runProgram(argv);
    ASSERT_EQ(status, 0) << "ffmpeg could not make " << path;
}

// Every frame of the range, decoded by the host's own reader.
inline std::vector<standin::Frame> decodeFrames(const std::filesystem::path &path,
                                                standin::VideoRange range = {})
{
    const auto stream = standin::probeVideo(path);
    EXPECT_TRUE(stream) << path << " is a video";
    std::vector<standin::Frame> frames;
    if (!stream)
        return frames;
    standin::VideoFrameSource source(path, *stream, range);
    while (std::optional<standin::Frame> f = source.read(0))
        frames.push_back(std::move(*f));
    EXPECT_FALSE(source.read(0)) << "the end stays the end";
    return frames;
}

struct Probed {
    std::string codec, pixelFormat, profile, alphaMode;
    int width = 0, height = 0;
    long frames = -1;
    std::string audioCodec; // "" without an audio stream
    double duration = 0;
};

// Counts the frames by decoding them all.
inline Probed probeOutput(const std::filesystem::path &path)
{
    const auto [status, out] = runProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-of", "json", "-show_entries",
         "format=duration:stream=codec_type,codec_name,pix_fmt,profile,width,height,"
         "nb_read_frames:stream_tags=alpha_mode",
         "file:" + path.string()});
    Probed p;
    EXPECT_EQ(status, 0) << "ffprobe cannot read " << path;
    if (status != 0)
        return p;
    const nlohmann::json doc = nlohmann::json::parse(out);
    p.duration = std::stod(doc["format"].value("duration", "0"));
    for (const auto &s : doc["streams"]) {
        if (s["codec_type"] == "audio" && p.audioCodec.empty())
            p.audioCodec = s["codec_name"];
        if (s["codec_type"] != "video" || !p.codec.empty())
            continue;
        p.codec = s.value("codec_name", "");
        p.pixelFormat = s.value("pix_fmt", "");
        p.profile = s.value("profile", "");
        p.width = s.value("width", 0);
        p.height = s.value("height", 0);
        p.frames = std::stol(s.value("nb_read_frames", "-1"));
        if (s.contains("tags"))
            p.alphaMode = s["tags"].value("alpha_mode", "");
    }
    return p;
}

// The clip with a display matrix that shows it turned clockwise by degrees,
// as a phone stores a portrait clip.
inline void remuxTurned(const std::filesystem::path &from, const std::filesystem::path &to, int degrees)
{
    AVFormatContext *in = nullptr;
    ASSERT_GE(avformat_open_input(&in, ("file:" + from.string()).c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(in, nullptr), 0);
    AVFormatContext *out = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, "mp4", nullptr), 0);
    AVStream *stream = avformat_new_stream(out, nullptr);
    avcodec_parameters_copy(stream->codecpar, in->streams[0]->codecpar);
    stream->codecpar->codec_tag = 0;
    stream->time_base = in->streams[0]->time_base;
    auto *matrix = reinterpret_cast<int32_t *>(
        av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    av_display_rotation_set(matrix, degrees);
    ASSERT_GE(avio_open(&out->pb, ("file:" + to.string()).c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out, nullptr), 0);
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(in, packet) >= 0) {
        av_packet_rescale_ts(packet, in->streams[0]->time_base, stream->time_base);
        packet->stream_index = 0;
        av_interleaved_write_frame(out, packet);
    }
    av_packet_free(&packet);
    av_write_trailer(out);
    avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
}

#endif
