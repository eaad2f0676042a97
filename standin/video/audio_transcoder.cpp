/*
 * Decodes the packets of one audio stream, keeps the samples between start and end, converts them
 * to what the encoder takes and writes the result to the output. A packet goes from send to take,
 * which trims and resamples it into fifo_, then to encode, which cuts the queue into frames, and
 * on to writePackets. nextPts_ carries the output time as a running sample count, and done_ says
 * that the end was reached. The last call has to be send(nullptr), or samples still held along the
 * way are lost.
 */
#include "standin/video/audio_transcoder.h"

#include <algorithm>
#include <cmath>

#include "standin/core/host_error.h"

namespace standin {

namespace {

// Picks the wanted rate if the codec lists it or has no list, else the highest listed: with 48000,
// 24000 and 16000 on offer, 44100 becomes 48000. A 0 ends the list.
int sampleRateFor(const AVCodec &codec, int wanted)
{
    if (!codec.supported_samplerates)
        return wanted;
    int best = 0;
    for (const int *r = codec.supported_samplerates; *r; ++r) {
        if (*r == wanted)
            return wanted;
        best = std::max(best, *r);
    }
    return best;
}

} // namespace

AudioTranscoder::AudioTranscoder(const AVStream &in, AVFormatContext &out, const char *encoder,
                                 double start, std::optional<double> end)
    : in_(in), out_(out), start_(start), end_(end)
{
    const AVCodec *dec = avcodec_find_decoder(in.codecpar->codec_id);
    const AVCodec *enc = avcodec_find_encoder_by_name(encoder);
    if (!dec || !enc)
        throw HostError(std::string("no audio ") + (dec ? "encoder " + std::string(encoder)
                                                        : std::string("decoder")));
    decoder_.reset(avcodec_alloc_context3(dec));
    avcodec_parameters_to_context(decoder_.get(), in.codecpar);
    decoder_->pkt_timebase = in.time_base;
    if (int err = avcodec_open2(decoder_.get(), dec, nullptr); err < 0)
        fail(err);

    encoder_.reset(avcodec_alloc_context3(enc));
    AVCodecContext &e = *encoder_;
    e.sample_rate = sampleRateFor(*enc, decoder_->sample_rate);
    e.sample_fmt = enc->sample_fmts ? enc->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    // A stream may state only its number of channels. The default layout for that number is used
    // then, as the encoder needs a definite one.
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&e.ch_layout, decoder_->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&e.ch_layout, &decoder_->ch_layout);
    e.time_base = {1, e.sample_rate};
    // Such containers keep the codec's header apart from the packets. The flag has to be set
    // before avcodec_open2 to have an effect.
    if (out.oformat->flags & AVFMT_GLOBALHEADER)
        e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int err = avcodec_open2(&e, enc, nullptr); err < 0)
        fail(err);

    stream_ = avformat_new_stream(&out, nullptr);
    if (!stream_)
        throw HostError("out of memory");
    avcodec_parameters_from_context(stream_->codecpar, &e);
    stream_->time_base = e.time_base;
    av_dict_copy(&stream_->metadata, in.metadata, 0);

    AVChannelLayout from = {};
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&from, decoder_->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&from, &decoder_->ch_layout);
    const int made = swr_alloc_set_opts2(&resampler_, &e.ch_layout, e.sample_fmt, e.sample_rate,
                                         &from, decoder_->sample_fmt, decoder_->sample_rate, 0,
                                         nullptr);
    av_channel_layout_uninit(&from);
    if (made < 0)
        fail(made);
    if (int err = swr_init(resampler_); err < 0)
        fail(err);
    // One sample is only the starting size; av_audio_fifo_write grows the queue as needed.
    fifo_ = av_audio_fifo_alloc(e.sample_fmt, e.ch_layout.nb_channels, 1);
    if (!fifo_)
        throw HostError("out of memory");
}

AudioTranscoder::~AudioTranscoder()
{
    if (fifo_)
        av_audio_fifo_free(fifo_);
    swr_free(&resampler_);
}

void AudioTranscoder::fail(int code) const
{
    throw HostError("audio: " + libavReason(code));
}

void AudioTranscoder::send(const AVPacket *packet)
{
    // Packets after the end are ignored, but nullptr still goes through, because the flush is
    // needed after a cut too.
    if (done_ && packet)
        return;
    // A packet that does not decode is left out, as a player skips it.
    avcodec_send_packet(decoder_.get(), packet);
    while (avcodec_receive_frame(decoder_.get(), decoded_.get()) >= 0) {
        take(*decoded_);
        av_frame_unref(decoded_.get());
    }
    if (!packet) {
        // The resampler's last samples, then the encoder's.
        const int room = swr_get_out_samples(resampler_, 0);
        if (room > 0) {
            uint8_t **converted = nullptr;
            if (av_samples_alloc_array_and_samples(&converted, nullptr,
                                                   encoder_->ch_layout.nb_channels, room,
                                                   encoder_->sample_fmt, 0) < 0)
                throw HostError("out of memory");
            // Null input asks the resampler for what it still holds; after a cut that tail is not
            // queued.
            const int got = swr_convert(resampler_, converted, room, nullptr, 0);
            if (got > 0 && !done_)
                av_audio_fifo_write(fifo_, reinterpret_cast<void **>(converted), got);
            // The first pointer owns the samples of all channels, so it is freed before the array
            // that holds it.
            av_freep(&converted[0]);
            av_freep(&converted);
        }
        encode(true);
    }
}

// The decoded samples inside the stretch, resampled into the queue.
void AudioTranscoder::take(const AVFrame &decoded)
{
    const double rate = decoder_->sample_rate;
    const int64_t pts = decoded.best_effort_timestamp;
    // A frame without a timestamp counts as lying at start_, so nothing is skipped from it.
    const double time =
        pts == AV_NOPTS_VALUE ? start_ : static_cast<double>(pts) * av_q2d(in_.time_base);
    int skip = 0, count = decoded.nb_samples;
    // With start_ 1.0, a frame at 0.99 and 48000 Hz, the first 480 samples are skipped.
    if (time < start_)
        skip = std::min(count, static_cast<int>(std::llround((start_ - time) * rate)));
    if (end_) {
        const double endOfKept = *end_;
        // Counted from the frame's first sample, not from skip, so count becomes an end index:
        // with an end of 2.0, a frame at 1.99 keeps its first 480 samples at 48000 Hz.
        const int64_t keep = std::llround((endOfKept - time) * rate);
        if (keep <= 0) {
            done_ = true;
            return;
        }
        if (keep < count) {
            count = static_cast<int>(keep);
            done_ = true;
        }
    }
    if (skip >= count)
        return;
    // Set once, from the first kept sample: audio that begins 0.02 s after start_ gets 960 at
    // 48000 Hz and so keeps its delay. From then on encode counts it up.
    if (!nextPts_) {
        const double first = std::max(0.0, time + skip / rate - start_);
        nextPts_ = std::llround(first * encoder_->sample_rate);
    }
    const AVChannelLayout &layout = encoder_->ch_layout;
    const int room = swr_get_out_samples(resampler_, count - skip);
    uint8_t **converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, layout.nb_channels, room,
                                           encoder_->sample_fmt, 0) < 0)
        throw HostError("out of memory");
    const int bytesPerSample = av_get_bytes_per_sample(decoder_->sample_fmt);
    const bool planar = av_sample_fmt_is_planar(decoder_->sample_fmt);
    const int channels = decoder_->ch_layout.nb_channels;
    const uint8_t *from[AV_NUM_DATA_POINTERS] = {};
    // Planar formats have a pointer for each channel. Interleaved ones have a single pointer whose
    // step spans all channels: skipping 480 samples of 16-bit stereo moves it by 1920 bytes.
    for (int c = 0; c < (planar ? channels : 1) && c < AV_NUM_DATA_POINTERS; ++c)
        from[c] = decoded.extended_data[c] + static_cast<ptrdiff_t>(skip) * bytesPerSample *
                                                 (planar ? 1 : channels);
    const int got = swr_convert(resampler_, converted, room, from, count - skip);
    if (got > 0)
        av_audio_fifo_write(fifo_, reinterpret_cast<void **>(converted), got);
    // Released before got is checked, since fail throws.
    av_freep(&converted[0]);
    av_freep(&converted);
    if (got < 0)
        fail(got);
    encode(false);
}

void AudioTranscoder::encode(bool flush)
{
    AVCodecContext &e = *encoder_;
    const int frameSize = e.frame_size > 0 ? e.frame_size : 1024;
    // Encoders with a fixed frame size take a shorter frame only as the last one, so a remainder
    // waits in the queue until the flush.
    while (av_audio_fifo_size(fifo_) >= frameSize || (flush && av_audio_fifo_size(fifo_) > 0)) {
        AvFrame frame = newFrame();
        frame->nb_samples = std::min(frameSize, av_audio_fifo_size(fifo_));
        frame->format = e.sample_fmt;
        frame->sample_rate = e.sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &e.ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            throw HostError("out of memory");
        av_audio_fifo_read(fifo_, reinterpret_cast<void **>(frame->data), frame->nb_samples);
        frame->pts = nextPts_.value_or(0);
        nextPts_ = frame->pts + frame->nb_samples;
        if (int err = avcodec_send_frame(&e, frame.get()); err < 0)
            fail(err);
        writePackets();
    }
    if (flush) {
        // A null frame starts draining, and the packets the encoder held back then come out in
        // writePackets.
        avcodec_send_frame(&e, nullptr);
        writePackets();
    }
}

void AudioTranscoder::writePackets()
{
    while (avcodec_receive_packet(encoder_.get(), packet_.get()) >= 0) {
        // The muxer may have replaced the stream's time base when the header was written.
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // The muxer takes over the packet's data and leaves packet_ blank for the next round.
        if (int err = av_interleaved_write_frame(&out_, packet_.get()); err < 0)
            fail(err);
    }
}

} // namespace standin
