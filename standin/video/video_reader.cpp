/*
 * Decodes one video's pictures in order, gives each a number and a time, and returns those inside
 * the asked range. next() takes pictures from decodeNext(), which calls feedDecoder() for another
 * packet whenever the decoder runs dry. The numbering carries over from picture to picture, and
 * failed packets are counted until a later picture shows which frames they cost. Damage is
 * gathered as stretches of frames; unless it is allowed, next() throws once a stretch is over or
 * the video ends.
 */
#include "standin/video/video_reader.h"

#include <algorithm>
#include <cmath>

#include "standin/core/host_error.h"
#include "standin/video/video_stream_info.h"

namespace standin {

namespace {

// Good frames that may come between two damaged ones of one stretch.
constexpr int64_t kDamageGap = 12;

std::string framesText(int64_t first, int64_t last)
{
    return first == last ? "frame " + std::to_string(first)
                         : "frames " + std::to_string(first) + "-" + std::to_string(last);
}

const AVCodec *decoderFor(const AVStream &stream)
{
    // libav's own VP9 and VP8 decoders drop the alpha plane.
    if (hasVpxAlpha(stream)) {
        const bool vp8 = stream.codecpar->codec_id == AV_CODEC_ID_VP8;
        if (const AVCodec *c = avcodec_find_decoder_by_name(vp8 ? "libvpx" : "libvpx-vp9"))
            return c;
    }
    // Also reached for a video with alpha when this libav was built without libvpx.
    return avcodec_find_decoder(stream.codecpar->codec_id);
}

} // namespace

VideoReader::VideoReader(const std::filesystem::path &path, const VideoStream &stream,
                         VideoRange range, bool allowDamage)
    : path_(path), stream_(stream), range_(range), allowDamage_(allowDamage),
      input_(openVideoFile(path)), packet_(newPacket())
{
    index_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index_ < 0)
        fail("it has no video stream");
    // Lets the demuxer skip the other streams' packets. feedDecoder() still checks the index, as a
    // demuxer may hand some out.
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (static_cast<int>(i) != index_)
            input_->streams[i]->discard = AVDISCARD_ALL;
    const AVStream &s = *input_->streams[index_];
    const AVCodec *codec = decoderFor(s);
    if (!codec)
        fail("no decoder for " + std::string(avcodec_get_name(s.codecpar->codec_id)));
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_)
        fail("out of memory");
    avcodec_parameters_to_context(decoder_.get(), s.codecpar);
    decoder_->pkt_timebase = s.time_base;
    decoder_->thread_count = 0; // as many as the cores the process may use
    decoder_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    takeLibavComplaints();
    if (int err = avcodec_open2(decoder_.get(), codec, nullptr); err < 0)
        fail(libavReason(err));
    // The container's size is what each picture is later compared with, to notice a change of size
    // midway.
    codedWidth_ = s.codecpar->width;
    codedHeight_ = s.codecpar->height;
    seekToStart();
}

VideoReader::~VideoReader() = default;

void VideoReader::fail(const std::string &reason) const
{
    throw HostError("cannot read video " + path_.string() + ": " + reason);
}

// A frame's number is its time at an even rate, so a range can start at
// the keyframe before it; at an uneven rate only counting from the start
// gives the numbers.
void VideoReader::seekToStart()
{
    if (stream_.variableRate)
        return;
    // A start in seconds wins over a first frame number.
    const double start = range_.start ? *range_.start : static_cast<double>(range_.first) / stream_.rate.value();
    if (start <= 0)
        return;
    const AVStream &s = *input_->streams[index_];
    // At 16 frames a second, frame 160 starts at 10 s, which in a time base of 1/16384 is 163840
    // ticks after the stream's own start.
    const int64_t target = streamStart(s) + static_cast<int64_t>(std::floor(start / av_q2d(s.time_base)));
    // With the target as upper limit too, the seek lands on it or before it. If it fails, decoding
    // goes on from the start and inRange() drops the pictures that come too early.
    if (avformat_seek_file(input_.get(), index_, INT64_MIN, target, target, 0) >= 0) {
        avcodec_flush_buffers(decoder_.get());
        seeked_ = true;
    }
}

bool VideoReader::inRange(const DecodedPicture &p) const
{
    if (range_.start)
        return p.time >= *range_.start - 1e-6;
    return p.number >= range_.first;
}

// A duration excludes its end while a last number is included: from 2 s for 1 s at 25 frames a
// second gives frames 50 to 74. The microsecond of slack absorbs rounding in the times.
bool VideoReader::pastRange(const DecodedPicture &p) const
{
    if (range_.start && range_.duration)
        return p.time >= *range_.start + *range_.duration - 1e-6;
    if (!range_.start && range_.last)
        return p.number > *range_.last;
    return false;
}

// Sends the next packet of the stream, or the end; false once both went.
bool VideoReader::feedDecoder()
{
    if (draining_)
        return false;
    for (;;) {
        const int err = av_read_frame(input_.get(), packet_.get());
        if (err < 0) {
            // A read error is noted against the next expected frame and then handled as the end of
            // the file.
            if (err != AVERROR_EOF)
                noteDamage("unreadable (" + libavErrorText(err) + ")", lastNumber_ + 1,
                           lastNumber_ + 1);
            draining_ = true;
            // A null packet starts draining, which brings out the pictures the decoder still holds
            // for reordering or in its threads.
            avcodec_send_packet(decoder_.get(), nullptr);
            return true;
        }
        if (packet_->stream_index != index_) {
            av_packet_unref(packet_.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (sent < 0 && sent != AVERROR(EAGAIN))
            ++badPackets_;
        return true;
    }
}

std::optional<DecodedPicture> VideoReader::decodeNext()
{
    const AVStream &s = *input_->streams[index_];
    AvFrame frame = newFrame();
    for (;;) {
        const int64_t errorsBefore = libavErrorCount();
        const int got = avcodec_receive_frame(decoder_.get(), frame.get());
        if (got == AVERROR(EAGAIN)) {
            if (!feedDecoder())
                return std::nullopt;
            continue;
        }
        if (got == AVERROR_EOF)
            return std::nullopt;
        // No picture came out, so there is no number to blame yet; the count waits for the next
        // one.
        if (got < 0) {
            ++badPackets_;
            continue;
        }
        DecodedPicture p;
        const int64_t pts = frame->best_effort_timestamp;
        p.time = pts == AV_NOPTS_VALUE ? static_cast<double>(counted_) / stream_.rate.value()
                                       : streamSeconds(s, pts - streamStart(s));
        // A picture without a timestamp gets one worked back from its counted time, so that the
        // output has a pts for it.
        p.pts = pts == AV_NOPTS_VALUE
                    ? streamStart(s) + std::llround(p.time / av_q2d(s.time_base))
                    : pts;
        const bool byTime = !stream_.variableRate && pts != AV_NOPTS_VALUE;
        // At 30000/1001 a stored time of 0.033 s gives 0.989, which rounds to frame 1; its time
        // then becomes 0.033367 s. Without a usable time the number is the count of pictures so
        // far.
        p.number = byTime ? std::llround(p.time * stream_.rate.value()) : counted_;
        ++counted_;
        if (p.number <= lastNumber_) // a repeated time: the next number
            p.number = lastNumber_ + 1;
        // At an even rate the number says the time exactly, where the
        // container may have rounded it (Matroska keeps milliseconds).
        if (byTime)
            p.time = static_cast<double>(p.number) / stream_.rate.value();
        // After a seek the first pictures may not decode whole: those
        // before the range are dropped unseen.
        const bool damaged = (frame->flags & AV_FRAME_FLAG_CORRUPT) ||
                             frame->decode_error_flags != 0 ||
                             libavErrorCount() != errorsBefore;
        // Pictures before the range are free of damage notes only after a seek; when decoding
        // began at the start, their damage is noted too.
        const bool beforeRange = !inRange(p);
        if (!beforeRange || !seeked_) {
            // A jump from 41 to 45 marks 42 to 44, as damaged if packets failed on the way and as
            // missing if none did.
            if (p.number > lastNumber_ + 1 && lastNumber_ >= 0)
                noteDamage(badPackets_ > 0 ? "damaged" : "missing", lastNumber_ + 1,
                           p.number - 1);
            else if (badPackets_ > 0)
                noteDamage("damaged", p.number, p.number);
            if (damaged)
                noteDamage("damaged", p.number, p.number);
            if (frame->width != codedWidth_ || frame->height != codedHeight_)
                noteDamage("resized to " + std::to_string(frame->width) + "x" +
                               std::to_string(frame->height),
                           p.number, p.number);
        }
        // Done for dropped pictures as well, so that the gap check at the range's first frame
        // starts from its true predecessor.
        badPackets_ = 0;
        lastNumber_ = p.number;
        if (beforeRange)
            continue;
        // Moved out only when returned; a dropped picture's frame is used again, and
        // avcodec_receive_frame() releases its old contents first.
        p.frame = std::move(frame);
        return p;
    }
}

std::optional<DecodedPicture> VideoReader::next()
{
    if (ended_)
        return std::nullopt;
    std::optional<DecodedPicture> p = decodeNext();
    if (p && pastRange(*p))
        p.reset();
    if (!p) {
        ended_ = true;
        // With an end given, stopping early is expected, so only an open range is held against the
        // container's length.
        if (!range_.last && !range_.duration)
            checkEnd();
        if (!damage_.empty() && !allowDamage_)
            failDamaged();
        return std::nullopt;
    }
    // After damage up to frame 50, frame 62 is still returned and frame 63 throws, because later
    // damage can no longer join that stretch.
    if (!damage_.empty() && !allowDamage_) {
        // The whole stretch before the line that names it.
        if (damage_.back().last + kDamageGap < p->number)
            failDamaged();
    }
    const AVStream &s = *input_->streams[index_];
    const int64_t duration = p->frame->pkt_duration > 0 ? p->frame->pkt_duration : 0;
    if (framesRead_ == 0)
        firstTime_ = p->time;
    // A picture that does not state its duration counts as one frame at the average rate.
    endTime_ = p->time + (duration > 0 ? streamSeconds(s, duration) : 1 / stream_.rate.value());
    ++framesRead_;
    return p;
}

// A video that ends before its container says it does was cut short.
void VideoReader::checkEnd()
{
    // Zero means that the length is unknown and nothing is checked. The small addition keeps a
    // product such as 249.9999 from being cut down to 249.
    const int64_t expected =
        stream_.frameCount > 0
            ? stream_.frameCount
            : (stream_.variableRate || stream_.duration <= 0
                   ? 0
                   : static_cast<int64_t>(std::floor(stream_.duration * stream_.rate.value() +
                                                     1e-3)));
    // A frame's worth of slack: containers round their durations.
    if (expected > 0 && lastNumber_ + 2 < expected) {
        // With 300 frames expected, a last number of 298 passes, while 297 reports 298 to 299 as
        // missing.
        noteDamage("missing", lastNumber_ + 1, expected - 1);
        damage_.back().endsEarly = true;
    }
}

// Damage a few frames apart is one stretch: a decoder with threads gives
// a good picture here and there inside it.
void VideoReader::noteDamage(const std::string &what, int64_t first, int64_t last)
{
    // After a stretch ending at 45, damage starting at up to 58 joins it, which leaves at most 12
    // good frames between. Only the last stretch is looked at, so notes have to come in frame
    // order.
    if (!damage_.empty() && first <= damage_.back().last + 1 + kDamageGap) {
        Damage &d = damage_.back();
        d.last = std::max(d.last, last);
        if (std::find(d.what.begin(), d.what.end(), what) == d.what.end())
            d.what.push_back(what);
        return;
    }
    damage_.push_back({{what}, first, last, false});
}

// Gives text such as "frames 40-57 are damaged or missing; frame 90 is missing: the file ends
// early", and an empty string without damage.
std::string VideoReader::damage() const
{
    std::string text;
    for (const Damage &d : damage_) {
        std::string what;
        for (const std::string &w : d.what)
            what += (what.empty() ? "" : " or ") + w;
        text += (text.empty() ? "" : "; ") + framesText(d.first, d.last) +
                (d.first == d.last ? " is " : " are ") + what +
                (d.endsEarly ? ": the file ends early" : "");
    }
    return text;
}

void VideoReader::failDamaged() const
{
    throw HostError("video " + path_.string() + " is damaged: " + damage() +
                    " (--allow-damaged renders what decodes)");
}

} // namespace standin
