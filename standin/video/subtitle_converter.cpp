/*
 * Chooses a text codec the output container can hold, then turns the input stream's text subtitles
 * into that codec packet by packet. targetFor() makes the choice; the constructor opens a decoder
 * and an encoder for it, with the decoder opened first because the encoder needs its style header.
 * convert() then decodes a packet, encodes the result into a buffer reused from call to call, and
 * swaps the new bytes into the caller's packet. libav's error codes leave as HostError through
 * fail().
 */
#include "standin/video/subtitle_converter.h"

#include <cstring>

#include "standin/core/host_error.h"

namespace standin {

namespace {

// A text subtitle's encoding, for the largest cue there is.
constexpr size_t kMostEncodedBytes = size_t{1} << 20;

// avsubtitle_free() releases what a subtitle holds but not the struct itself, so this can own one
// that lives on the stack.
struct SubtitleFreer {
    void operator()(AVSubtitle *s) const { avsubtitle_free(s); }
};

} // namespace

std::optional<AVCodecID> SubtitleConverter::targetFor(const AVStream &in,
                                                      const AVFormatContext &out)
{
    const AVCodecDescriptor *from = avcodec_descriptor_get(in.codecpar->codec_id);
    if (!from || !(from->props & AV_CODEC_PROP_TEXT_SUB) || !avcodec_find_decoder(from->id))
        return std::nullopt;
    // The container's own choice first (ASS for Matroska, WebVTT for WebM);
    // MP4 and QuickTime name none but take mov_text.
    for (AVCodecID to : {out.oformat->subtitle_codec, AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_ASS,
                         AV_CODEC_ID_SUBRIP, AV_CODEC_ID_WEBVTT}) {
        // A container that names no subtitle codec gives AV_CODEC_ID_NONE, which has no descriptor
        // and is passed over. The query must answer exactly 1: 0 is a refusal and a negative value
        // means that libav does not know.
        const AVCodecDescriptor *target = avcodec_descriptor_get(to);
        if (target && (target->props & AV_CODEC_PROP_TEXT_SUB) &&
            avformat_query_codec(out.oformat, to, FF_COMPLIANCE_NORMAL) == 1 &&
            avcodec_find_encoder(to))
            return to;
    }
    return std::nullopt;
}

SubtitleConverter::SubtitleConverter(const AVStream &in, AVStream &out, AVCodecID to)
    : encoded_(kMostEncodedBytes)
{
    const AVCodec *dec = avcodec_find_decoder(in.codecpar->codec_id);
    const AVCodec *enc = avcodec_find_encoder(to);
    if (!dec || !enc)
        throw HostError(dec ? "no subtitle encoder" : "no subtitle decoder");
    decoder_.reset(avcodec_alloc_context3(dec));
    if (!decoder_)
        throw HostError("out of memory");
    avcodec_parameters_to_context(decoder_.get(), in.codecpar);
    // Lets the decoder turn packet times into the subtitle's own pts.
    decoder_->pkt_timebase = in.time_base;
    if (int err = avcodec_open2(decoder_.get(), dec, nullptr); err < 0)
        fail(err);

    encoder_.reset(avcodec_alloc_context3(enc));
    if (!encoder_)
        throw HostError("out of memory");
    encoder_->time_base = in.time_base;
    // The styles the decoder's events name (ASS keeps them in its header).
    if (decoder_->subtitle_header_size > 0) {
        const auto size = static_cast<size_t>(decoder_->subtitle_header_size);
        // Allocated with libav's allocator because the codec context frees it. The extra zeroed
        // byte ends the text and is left out of the size.
        encoder_->subtitle_header = static_cast<uint8_t *>(av_mallocz(size + 1));
        if (!encoder_->subtitle_header)
            throw HostError("out of memory");
        std::memcpy(encoder_->subtitle_header, decoder_->subtitle_header, size);
        encoder_->subtitle_header_size = decoder_->subtitle_header_size;
    }
    if (int err = avcodec_open2(encoder_.get(), enc, nullptr); err < 0)
        fail(err);
    // Read after the encoder is open, so that the extradata it made while opening reaches the
    // output stream.
    if (int err = avcodec_parameters_from_context(out.codecpar, encoder_.get()); err < 0)
        fail(err);
}

// When this returns false or throws, the caller's packet still holds its old contents: the new one
// is built apart and moved in last.
bool SubtitleConverter::convert(AVPacket &packet)
{
    AVSubtitle subtitle{};
    int got = 0;
    if (int err = avcodec_decode_subtitle2(decoder_.get(), &subtitle, &got, &packet); err < 0)
        fail(err);
    if (!got)
        return false;
    // Owned before the first early return, so that the rectangles are freed on the failing paths
    // too.
    std::unique_ptr<AVSubtitle, SubtitleFreer> owned(&subtitle);
    if (subtitle.num_rects == 0)
        return false;
    const int size = avcodec_encode_subtitle(encoder_.get(), encoded_.data(),
                                             static_cast<int>(encoded_.size()), &subtitle);
    if (size < 0)
        fail(size);
    if (size == 0)
        return false;
    // The times stay the packet's; only the bytes change.
    AvPacket bytes = newPacket();
    if (int err = av_new_packet(bytes.get(), size); err < 0)
        fail(err);
    std::memcpy(bytes->data, encoded_.data(), static_cast<size_t>(size));
    // Copies the times, flags and side data but neither data nor size, so the encoded bytes stay
    // in place.
    if (int err = av_packet_copy_props(bytes.get(), &packet); err < 0)
        fail(err);
    bytes->stream_index = packet.stream_index;
    // Moving a reference overwrites the target without releasing it, so the old bytes have to go
    // first, after the last read of them.
    av_packet_unref(&packet);
    av_packet_move_ref(&packet, bytes.get());
    return true;
}

void SubtitleConverter::fail(int code) const
{
    throw HostError("cannot convert subtitles: " + libavReason(code));
}

} // namespace standin
