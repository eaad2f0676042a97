/*
 * Fills one VideoStream record from libav's stream and container data, so that the rest of the
 * program needs no libav types. describeVideoStream does the assembly and asks the small helpers
 * for rotation, alpha, tags and time conversion. Rate, length and creation time fall back from one
 * source to the next, and a source that is absent leaves the record's default. Nothing here keeps
 * state or changes the stream.
 */
#include "standin/video/video_stream_info.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace standin {

int streamRotation(const AVStream &stream)
{
    const auto *matrix = reinterpret_cast<const int32_t *>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    // The matrix turns counter-clockwise; the picture is shown turned back.
    const double degrees = -av_display_rotation_get(matrix);
    // libav gives NaN for a matrix that cannot be inverted, and rounding NaN has no defined
    // result.
    if (std::isnan(degrees))
        return 0;
    // Rounds to the nearest quarter turn, then wraps it to 0..3, since % keeps the sign in C++: a
    // matrix angle of 90 gives degrees -90, quarter -1, (-1 + 4) % 4 = 3, so 270.
    const long quarter = std::lround(degrees / 90.0);
    return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

bool hasVpxAlpha(const AVStream &stream)
{
    const AVCodecID id = stream.codecpar->codec_id;
    if (id != AV_CODEC_ID_VP9 && id != AV_CODEC_ID_VP8)
        return false;
    // VP8 and VP9 carry alpha beside the main picture, so the codec parameters do not show it and
    // the container's tag has to.
    const AVDictionaryEntry *tag = av_dict_get(stream.metadata, "alpha_mode", nullptr, 0);
    return tag && std::strcmp(tag->value, "1") == 0;
}

namespace {

// Matroska keeps a track's length only as its "DURATION" tag,
// "HH:MM:SS.fraction", which libav passes on as it stands.
std::optional<double> durationTag(const AVStream &stream)
{
    const AVDictionaryEntry *tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0);
    if (!tag)
        return std::nullopt;
    unsigned hours = 0, minutes = 0;
    double seconds = 0;
    char end = 0;
    // The extra %c catches trailing text: a fourth match makes the count differ from 3.
    // "00:01:30.500" gives 90.5 seconds. The seconds test is written so that NaN fails it too.
    if (std::sscanf(tag->value, "%u:%u:%lf%c", &hours, &minutes, &seconds, &end) != 3 ||
        minutes >= 60 || !(seconds >= 0 && seconds < 60))
        return std::nullopt;
    const double total = hours * 3600.0 + minutes * 60.0 + seconds;
    return total > 0 ? std::optional<double>(total) : std::nullopt;
}

std::string creationTimeTag(const AVFormatContext &file)
{
    // The container's own tag wins; otherwise the first stream that has one supplies it.
    if (const AVDictionaryEntry *tag = av_dict_get(file.metadata, "creation_time", nullptr, 0))
        return tag->value;
    for (unsigned i = 0; i < file.nb_streams; ++i)
        if (const AVDictionaryEntry *tag =
                av_dict_get(file.streams[i]->metadata, "creation_time", nullptr, 0))
            return tag->value;
    return "";
}

} // namespace

double streamSeconds(const AVStream &stream, int64_t ts)
{
    return static_cast<double>(ts) * av_q2d(stream.time_base);
}

int64_t streamStart(const AVStream &stream)
{
    return stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
}

VideoStream describeVideoStream(const AVFormatContext &file, const AVStream &stream)
{
    const AVCodecParameters &par = *stream.codecpar;
    VideoStream v;
    v.rotation = streamRotation(stream);
    // A quarter turn swaps the sides, so width and height are those of the picture as shown:
    // 1920x1080 with rotation 90 becomes 1080x1920.
    const bool sideways = v.rotation == 90 || v.rotation == 270;
    v.width = sideways ? par.height : par.width;
    v.height = sideways ? par.width : par.height;
    v.codec = avcodec_get_name(par.codec_id);
    v.alpha = hasVpxAlpha(stream);
    AVRational rate = stream.avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream.r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        v.rate = {rate.num, rate.den};
    // The real base rate differs from the average when frames come unevenly.
    const AVRational base = stream.r_frame_rate;
    // More than one per cent apart counts as uneven: 30 against 30000/1001 is off by 0.1% and
    // stays even, while 60 against an average of 45 is off by 33%. When the average was unusable,
    // rate equals base and the result is false.
    v.variableRate = base.num > 0 && base.den > 0 && rate.num > 0 && av_cmp_q(base, rate) != 0 &&
                     std::abs(av_q2d(base) / av_q2d(rate) - 1) > 0.01;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        v.duration = streamSeconds(stream, stream.duration);
    } else if (const std::optional<double> tagged = durationTag(stream)) {
        v.duration = *tagged;
    } else if (file.duration > 0) {
        // The container's length comes last because it covers all streams, so a longer audio track
        // would stretch it. It is counted in AV_TIME_BASE units, not the stream's.
        v.duration = static_cast<double>(file.duration) / AV_TIME_BASE;
    }
    // 0 stands for a count the container does not give.
    v.frameCount = stream.nb_frames > 0 ? stream.nb_frames : 0;
    v.creationTime = creationTimeTag(file);
    if (const AVPixFmtDescriptor *d =
            av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par.format)))
    {
        v.bitDepth = d->comp[0].depth;
        v.pixelFormat = d->name;
    }
    v.colour = {par.color_space, par.color_range, par.color_primaries, par.color_trc};
    for (unsigned i = 0; i < file.nb_streams; ++i) {
        const AVCodecParameters &other = *file.streams[i]->codecpar;
        if (other.codec_type == AVMEDIA_TYPE_AUDIO) {
            v.audioCodec = avcodec_get_name(other.codec_id);
            break;
        }
    }
    return v;
}

} // namespace standin
