/*
 * Opens the input for itself and brings its audio, subtitles, data, tags and chapters into the
 * output, timed from the first rendered frame. The constructor settles for each input stream
 * whether it is copied, converted, encoded again or dropped, and records this in streams_. After
 * that writeUntil keeps pace with the pictures, reading one packet ahead into pending_, and
 * writeRest finishes. Times are moved by videoStart_ + input_.start, a sum that several methods
 * form for themselves and that has to stay the same in each. cutAt has to come before writeRest to
 * take effect.
 */
#include "standin/video/carried_streams.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "standin/core/host_error.h"
#include "standin/video/audio_transcoder.h"
#include "standin/video/subtitle_converter.h"
#include "standin/video/video_stream_info.h"

namespace standin {

namespace {

bool containerTakes(const AVFormatContext &out, AVCodecID codec)
{
    // The query answers 1 for yes, 0 for no and a negative number when it cannot tell, which
    // counts as no here.
    return avformat_query_codec(out.oformat, codec, FF_COMPLIANCE_NORMAL) == 1;
}

// Stream times in the output: the input's less the first rendered frame's.
int64_t shifted(int64_t ts, int64_t offset)
{
    // AV_NOPTS_VALUE marks a missing time and must not be calculated with.
    return ts == AV_NOPTS_VALUE ? ts : ts - offset;
}

// One line for subtitles that go nowhere (pictures of text, which no
// text format can hold), so that they are not lost without a word.
void warnLeftOut(const std::filesystem::path &input, unsigned index, const AVStream &s,
                 const std::filesystem::path &target)
{
    std::fprintf(stderr,
                 "hud: warning: stream %u of %s (%s subtitles) is left out: %s cannot hold them\n",
                 index, input.c_str(), avcodec_get_name(s.codecpar->codec_id), target.c_str());
}

} // namespace

CarriedStreams::CarriedStreams(const CarriedInput &input, AVFormatContext &out,
                               const std::filesystem::path &target)
    : input_(input), out_(out), target_(target), in_(openVideoFile(input.file))
{
    const int video = av_find_best_stream(in_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0)
        videoStart_ = streamSeconds(*in_->streams[video], streamStart(*in_->streams[video]));
    av_dict_copy(&out.metadata, in_->metadata, 0);
    if (video >= 0 && out.nb_streams > 0) {
        av_dict_copy(&out.streams[0]->metadata, in_->streams[video]->metadata, 0);
        // Said of the input's encoding, not of ours.
        av_dict_set(&out.streams[0]->metadata, "encoder", nullptr, 0);
        av_dict_set(&out.streams[0]->metadata, "alpha_mode", nullptr, 0);
    }
    const bool webm = std::string(out.oformat->name) == "webm";
    // An entry left empty marks a dropped stream, which readNext tests for.
    streams_.resize(in_->nb_streams);
    for (unsigned i = 0; i < in_->nb_streams; ++i) {
        AVStream &s = *in_->streams[i];
        const AVMediaType type = s.codecpar->codec_type;
        const bool other = type == AVMEDIA_TYPE_SUBTITLE || type == AVMEDIA_TYPE_DATA ||
                           type == AVMEDIA_TYPE_ATTACHMENT;
        if (static_cast<int>(i) == video || (type != AVMEDIA_TYPE_AUDIO && !other)) {
            s.discard = AVDISCARD_ALL;
            continue;
        }
        // Text subtitles in a codec the container does not take are
        // converted to one it does. Other subtitles it does not take are
        // left with a warning, data streams quietly: they are most often
        // timecode and chapter tracks, which go along as tags and chapters.
        std::optional<AVCodecID> convertTo;
        if (other && !containerTakes(out, s.codecpar->codec_id)) {
            if (type == AVMEDIA_TYPE_SUBTITLE)
                convertTo = SubtitleConverter::targetFor(s, out);
            if (!convertTo) {
                if (type == AVMEDIA_TYPE_SUBTITLE)
                    warnLeftOut(input.file, i, s, target);
                s.discard = AVDISCARD_ALL;
                continue;
            }
        }
        Carried c;
        if (type == AVMEDIA_TYPE_AUDIO) {
            hasAudio_ = true;
            // A copy can only start on a packet: audio from inside the file
            // is decoded and encoded again instead.
            if (input.start > 0 || !containerTakes(out, s.codecpar->codec_id)) {
                // The transcoder compares with the input's own timestamps, so the video's first
                // time is added: a video that begins at 0.5 with a start of 10 gives 10.5.
                const double from = videoStart_ + input.start;
                std::optional<double> to;
                if (input.duration)
                    to = from + *input.duration;
                try {
                    c.transcoder = std::make_unique<AudioTranscoder>(
                        s, out, webm ? "libopus" : "aac", from, to);
                } catch (const HostError &e) {
                    throw HostError("cannot write video " + target.string() + ": " + e.what());
                }
                streams_[i] = std::move(c);
                continue;
            }
        }
        c.out = avformat_new_stream(&out, nullptr);
        if (!c.out)
            throw HostError("out of memory");
        avcodec_parameters_copy(c.out->codecpar, s.codecpar);
        c.out->codecpar->codec_tag = 0; // the output container's own
        c.out->time_base = s.time_base;
        c.out->disposition = s.disposition;
        av_dict_copy(&c.out->metadata, s.metadata, 0);
        if (convertTo) {
            try {
                c.subtitles = std::make_unique<SubtitleConverter>(s, *c.out, *convertTo);
            } catch (const HostError &e) {
                throw HostError("cannot write video " + target.string() + ": " + e.what());
            }
        }
        streams_[i] = std::move(c);
    }
    copyChapters();
    const double from = videoStart_ + input.start;
    if (from > 0) {
        // ts is also the upper limit of the seek, so it may land before the stretch but not inside
        // it, where packets would be missed. With stream -1 the unit is AV_TIME_BASE: 10.5 s is
        // 10500000.
        const auto ts = static_cast<int64_t>(std::floor(from * AV_TIME_BASE));
        avformat_seek_file(in_.get(), -1, INT64_MIN, ts, ts, 0);
    }
}

// Defined here, where AudioTranscoder and SubtitleConverter are complete types; the header only
// declares them, and unique_ptr could not delete them there.
CarriedStreams::~CarriedStreams() = default;

// Keeps the chapters that overlap the stretch and clips them to it. With from at 10 s, a duration
// of 5 and a time base of 1/1000, a chapter from 8000 to 20000 becomes 0 to 5000.
void CarriedStreams::copyChapters()
{
    const double from = videoStart_ + input_.start;
    const double to = input_.duration ? from + *input_.duration
                                      : std::numeric_limits<double>::infinity();
    std::vector<AVChapter *> kept;
    for (unsigned i = 0; i < in_->nb_chapters; ++i) {
        const AVChapter &c = *in_->chapters[i];
        const double start = static_cast<double>(c.start) * av_q2d(c.time_base);
        const double end = static_cast<double>(c.end) * av_q2d(c.time_base);
        if (end <= from || start >= to)
            continue;
        // Comes from libav's allocator because the output context frees its chapters itself.
        auto *chapter = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
        if (!chapter)
            throw HostError("out of memory");
        chapter->id = c.id;
        chapter->time_base = c.time_base;
        const auto offset = static_cast<int64_t>(std::llround(from / av_q2d(c.time_base)));
        chapter->start = std::max<int64_t>(0, c.start - offset);
        int64_t last = c.end;
        if (input_.duration)
            last = std::min<int64_t>(last, std::llround(to / av_q2d(c.time_base)));
        chapter->end = last - offset;
        av_dict_copy(&chapter->metadata, c.metadata, 0);
        kept.push_back(chapter);
    }
    if (kept.empty())
        return;
    auto **list = static_cast<AVChapter **>(av_calloc(kept.size(), sizeof(AVChapter *)));
    if (!list)
        throw HostError("out of memory");
    for (size_t i = 0; i < kept.size(); ++i)
        list[i] = kept[i];
    out_.chapters = list;
    out_.nb_chapters = static_cast<unsigned>(kept.size());
}

// Leaves the next packet of a carried stream in pending_ and returns true. Once the input has
// ended it returns false on every later call.
bool CarriedStreams::readNext()
{
    while (!ended_) {
        if (av_read_frame(in_.get(), pending_.get()) < 0) {
            // What follows a read error is lost, as at the end.
            ended_ = true;
            return false;
        }
        if (streams_[static_cast<size_t>(pending_->stream_index)])
            return havePending_ = true;
        av_packet_unref(pending_.get());
    }
    return false;
}

double CarriedStreams::pendingTime() const
{
    const AVStream &s = *in_->streams[pending_->stream_index];
    // Interleaving follows decoding order, so dts is preferred to pts. A packet with neither
    // counts as time 0.
    const int64_t ts = pending_->dts != AV_NOPTS_VALUE ? pending_->dts : pending_->pts;
    return ts == AV_NOPTS_VALUE ? 0 : streamSeconds(s, ts) - videoStart_ - input_.start;
}

// Unless it throws, each path leaves pending_ blank for the next av_read_frame: by an unref, or by
// av_interleaved_write_frame, which takes over the data.
void CarriedStreams::writePending()
{
    havePending_ = false;
    const AVStream &s = *in_->streams[pending_->stream_index];
    Carried &c = *streams_[static_cast<size_t>(pending_->stream_index)];
    if (c.transcoder) {
        c.transcoder->send(pending_.get());
        av_packet_unref(pending_.get());
        return;
    }
    // Whether a packet belongs to the stretch depends on when it is shown, hence pts here and not
    // dts.
    const double time = pending_->pts == AV_NOPTS_VALUE
                            ? pendingTime()
                            : streamSeconds(s, pending_->pts) - videoStart_ - input_.start;
    // The slack of a microsecond absorbs rounding. With a start of 0 nothing is dropped as too
    // early. The end is exclusive: with a duration of 5, a packet at 5.0 is left out.
    const bool before = input_.start > 0 && time < -1e-6;
    const bool after = input_.duration && time >= *input_.duration - 1e-6;
    bool shown = !before && !after;
    try {
        if (shown && c.subtitles)
            shown = c.subtitles->convert(*pending_);
    } catch (const HostError &e) {
        throw HostError("cannot write video " + target_.string() + ": " + e.what());
    }
    if (!shown) {
        av_packet_unref(pending_.get());
        return;
    }
    // Rounded once in the stream's own time base and taken from both pts and dts, so their
    // distance stays the same: 10.5 s at 1/1000 is 10500.
    const auto offset =
        static_cast<int64_t>(std::llround((videoStart_ + input_.start) / av_q2d(s.time_base)));
    pending_->pts = shifted(pending_->pts, offset);
    pending_->dts = shifted(pending_->dts, offset);
    av_packet_rescale_ts(pending_.get(), s.time_base, c.out->time_base);
    pending_->stream_index = c.out->index;
    // The byte position in the input means nothing in the output; -1 stands for unknown.
    pending_->pos = -1;
    if (int err = av_interleaved_write_frame(&out_, pending_.get()); err < 0)
        throw HostError("cannot write video " + target_.string() + ": " + libavReason(err));
}

void CarriedStreams::writeUntil(double seconds)
{
    for (;;) {
        if (!havePending_ && !readNext())
            return;
        // The packet stays in pending_ with havePending_ set, and the next call begins with it.
        if (pendingTime() > seconds)
            return;
        writePending();
    }
}

void CarriedStreams::cutAt(double seconds)
{
    // writePending tests copied packets against this duration. The transcoders keep an end of
    // their own in input time: videoStart_ 0.5, a start of 10 and 3 seconds give 13.5.
    input_.duration = seconds;
    for (std::optional<Carried> &c : streams_)
        if (c && c->transcoder)
            c->transcoder->cutAt(videoStart_ + input_.start + seconds);
}

void CarriedStreams::writeRest()
{
    // No time is above infinity, so this reads to the end of the input. The transcoders are
    // flushed only after that, since no packet may follow the flush.
    writeUntil(std::numeric_limits<double>::infinity());
    for (std::optional<Carried> &c : streams_)
        if (c && c->transcoder)
            c->transcoder->send(nullptr);
}

} // namespace standin
