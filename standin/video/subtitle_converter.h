// Text subtitles encoded again for a container that cannot take their
// codec (mov_text into Matroska or WebM, SubRip into MP4), through
// libavcodec's subtitle decoder and the container's own text encoder: the
// words and their times are kept, and the styling as far as the target's
// format has it.
#ifndef STANDIN_VIDEO_SUBTITLE_CONVERTER_H
#define STANDIN_VIDEO_SUBTITLE_CONVERTER_H

#include <optional>
#include <vector>

#include "standin/video/libav.h"

namespace standin {

class SubtitleConverter {
public:
    // The codec the stream's subtitles become in out: the container's own
    // subtitle codec when the stream holds text and libav can decode it
    // and encode that; nothing otherwise (pictures of text, say).
    static std::optional<AVCodecID> targetFor(const AVStream &in, const AVFormatContext &out);

    // Opens the codecs and fills in the output stream's codec. HostError
    // with libav's reason.
    SubtitleConverter(const AVStream &in, AVStream &out, AVCodecID to);

    // The packet's subtitle in the output's codec, in place, its times
    // kept; false for a packet that shows nothing (one that clears the
    // screen, which the time of the one before already says).
    bool convert(AVPacket &packet);

private:
    [[noreturn]] void fail(int code) const;

    CodecContext decoder_, encoder_;
    std::vector<uint8_t> encoded_;
};

} // namespace standin

#endif
