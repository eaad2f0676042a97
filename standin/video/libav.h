// What every part of the video room shares about libav: owners for its
// objects, its error codes as text, and its log, kept off the terminal and
// turned into the reason of a message.
#ifndef STANDIN_VIDEO_LIBAV_H
#define STANDIN_VIDEO_LIBAV_H

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

#include <filesystem>
#include <memory>
#include <cstdint>
#include <string>

namespace standin {

struct FormatInputCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecContextFreer {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ScaleContextFreer {
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};
using FormatInput = std::unique_ptr<AVFormatContext, FormatInputCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using AvFrame = std::unique_ptr<AVFrame, FrameFreer>;
using AvPacket = std::unique_ptr<AVPacket, PacketFreer>;
using ScaleContext = std::unique_ptr<SwsContext, ScaleContextFreer>;

AvFrame newFrame();
AvPacket newPacket();

// The name libav opens as that file whatever it is called: never a
// protocol ("http:...") or standard input ("-").
std::string libavFileName(const std::filesystem::path &path);

// "Invalid data found when processing input" for AVERROR_INVALIDDATA.
std::string libavErrorText(int code);

// libav's own complaints since the last call (from any thread), as one line:
// the first three distinct ones joined by "; " ("; ..." when there were
// more), each "libx264: width not divisible by 2" with the name of the
// part that said it. Routes libav's log away from the terminal on first use.
std::string takeLibavComplaints();

// Errors libav has logged since the program started, from any part: a
// decoder that conceals damage says so only there.
int64_t libavErrorCount();

// The reason for a failed call: libav's complaints when it made any, else
// the error code's text.
std::string libavReason(int code);

// Opens the file for reading with its streams found. HostError
// "cannot read video NAME: REASON".
FormatInput openVideoFile(const std::filesystem::path &path);

} // namespace standin

#endif
