/*
 * Encodes rendered frames into a video file and muxes them with the streams carried over from an
 * input. The constructor opens everything up to the header; then each picture goes from convert()
 * to write(), which sets its time, sends it to the encoder and lets drain() mux whatever packets
 * are ready. finish() flushes the encoder, writes the trailer and commits the pending file to its
 * target. An error from libav goes through fail(), which drops the muxer and the pending file
 * before throwing, so later calls find the writer closed.
 */
#include "standin/video/video_writer.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cctype>

#include "standin/core/host_error.h"
#include "standin/core/usage_error.h"
#include "standin/files/atomic_file.h"
#include "standin/video/carried_streams.h"
#include "standin/video/picture_convert.h"
#include "standin/video/source_samples.h"
#include "standin/video/video_stream_info.h"

namespace standin {

// What a container is written with unless the options say otherwise.
struct ContainerDefaults {
    const char *extension;
    const char *muxer; // the temporary name has no extension to go by
    const char *codec, *pixelFormat;
    const char *deepPixelFormat; // for input of more than 8 bits, when the codec takes it
    OptionList tuning;           // the default codec's, only with it
    const char *crf;             // the default codec's, unless --crf; null: its own
};

namespace {

// The table is built once and lives as long as the program, so references to its rows can be kept
// and passed around freely.
const std::array<ContainerDefaults, 4> &containers()
{
    static const std::array<ContainerDefaults, 4> table = {{
        {".mp4", "mp4", "libx264", "yuv420p", "yuv420p10le", {}, nullptr},
        {".mkv", "matroska", "libx264", "yuv420p", "yuv420p10le", {}, nullptr},
        {".mov", "mov", "prores_ks", "yuva444p10le", "yuva444p10le", {{"profile", "4444"}},
         nullptr},
        // Constant quality (no bit rate with a crf) and row threads, which
        // VP9 needs to use more than a core or two; 10-bit VP9 has no alpha.
        {".webm", "webm", "libvpx-vp9", "yuva420p", "yuva420p", {{"b", "0"}, {"row-mt", "1"}},
         "31"},
    }};
    return table;
}

const ContainerDefaults &containerOf(const std::filesystem::path &target)
{
    // Lower-cased first, so "CLIP.MP4" matches ".mp4". The unsigned char parameter matters:
    // std::tolower is undefined for negative char values.
    std::string ext = target.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const ContainerDefaults &c : containers())
        if (ext == c.extension)
            return c;
    throw UsageError("--out " + target.string() + ": a video name ends in .mp4, .mov, .mkv or "
                     ".webm");
}

bool takesFormat(const AVCodec *codec, AVPixelFormat format)
{
    // An encoder without a list does not say what it takes, so the format is let through and
    // opening the encoder decides.
    if (!codec->pix_fmts)
        return true;
    for (const AVPixelFormat *f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

// Chooses in order: the format given, then one suited to a codec given, then the container's
// default. With no codec given, 10-bit input to .mp4 yields yuv420p10le if the encoder lists it,
// and 8-bit input yields yuv420p. The codec may be null, which describeEncoding() relies on for an
// unknown name.
std::string pixelFormatOf(const VideoOutput &output, const AVCodec *codec)
{
    const ContainerDefaults &c = containerOf(output.target);
    const VideoEncoding &e = output.encoding;
    if (e.pixelFormat)
        return *e.pixelFormat;
    if (e.codec) {
        // The input's format when the encoder takes it, else the encoder's
        // first choice.
        const AVPixelFormat input = av_get_pix_fmt(output.pixelFormat.c_str());
        // takesFormat() also accepts an encoder with no list, so the list is tested separately
        // here: the input's format is kept only when it is really named.
        if (codec && input != AV_PIX_FMT_NONE && codec->pix_fmts && takesFormat(codec, input))
            return output.pixelFormat;
        if (codec && codec->pix_fmts)
            return av_get_pix_fmt_name(codec->pix_fmts[0]);
        return "";
    }
    if (output.bitDepth > 8 && codec &&
        takesFormat(codec, av_get_pix_fmt(c.deepPixelFormat)))
        return c.deepPixelFormat;
    return c.pixelFormat;
}

// Lets a unique_ptr own what libav leaves in a dictionary, so that it is freed when fail() throws.
struct DictionaryFreer {
    void operator()(AVDictionary *d) const { av_dict_free(&d); }
};

// The options left over once libav took what it knows.
std::string unknownOptions(AVDictionary *left)
{
    std::string names;
    // Passing the previous entry back in makes av_dict_get continue from there, until it returns
    // null.
    for (const AVDictionaryEntry *e = nullptr; (e = av_dict_get(left, "", e, AV_DICT_IGNORE_SUFFIX));)
        names += (names.empty() ? "" : ", ") + std::string(e->key);
    return names;
}

} // namespace

// Times leave in the order they came, one for each picture written, so they must be pushed in the
// order the pictures will be written. The lock lets pushing and popping happen on different
// threads.
void FrameTimes::push(int64_t pts)
{
    std::lock_guard lock(mutex_);
    times_.push_back(pts);
}

std::optional<int64_t> FrameTimes::pop()
{
    std::lock_guard lock(mutex_);
    if (times_.empty())
        return std::nullopt;
    const int64_t pts = times_.front();
    times_.pop_front();
    return pts;
}

// Uses the same choices as openEncoder() but opens nothing and does not fail on an unknown
// encoder; it then gives the codec's name, with a pixel format only if one is known.
std::string describeEncoding(const VideoOutput &output)
{
    const ContainerDefaults &c = containerOf(output.target);
    const std::string codec = output.encoding.codec.value_or(c.codec);
    const std::string format =
        pixelFormatOf(output, avcodec_find_encoder_by_name(codec.c_str()));
    return format.empty() ? codec : codec + " " + format;
}

// Owns all libav state of one output, so that resetting a single pointer closes the writer.
struct VideoWriter::Muxer {
    AVFormatContext *file = nullptr;
    CodecContext encoder;
    AVStream *stream = nullptr;
    AvPacket packet = newPacket();
    std::unique_ptr<CarriedStreams> carried;
    ~Muxer()
    {
        // The carried streams were built on a reference to this file's context, so they go before
        // it is freed. The I/O handle is closed separately, because freeing the context does not
        // close it.
        carried.reset();
        if (file) {
            if (file->pb)
                avio_closep(&file->pb);
            avformat_free_context(file);
        }
    }
};

VideoWriter::VideoWriter(VideoOutput output, std::shared_ptr<FrameTimes> times)
    : output_(std::move(output)), times_(std::move(times))
{
    const ContainerDefaults &c = containerOf(output_.target); // the name's mistake before any folder
    takeLibavComplaints();
    file_ = std::make_unique<PendingFile>(output_.target);
    muxer_ = std::make_unique<Muxer>();
    const std::string temporary = libavFileName(file_->temporary());
    if (int err = avformat_alloc_output_context2(&muxer_->file, nullptr, c.muxer,
                                                 temporary.c_str());
        err < 0)
        fail(libavReason(err));
    // The order from here is fixed: the encoder's flags depend on the muxer, the stream's
    // parameters are copied from the opened encoder, and every stream has to exist before the
    // header is written.
    const std::optional<std::string> tag = openEncoder(c);
    addVideoStream(tag);
    if (output_.carried)
        muxer_->carried =
            std::make_unique<CarriedStreams>(*output_.carried, *muxer_->file, output_.target);
    hasAudio_ = muxer_->carried && muxer_->carried->hasAudio();
    writeHeader(c, temporary);
}

// The encoder opened with the container's tuning and the options given;
// the stream's tag when one is given among them.
std::optional<std::string> VideoWriter::openEncoder(const ContainerDefaults &c)
{
    const VideoEncoding &e = output_.encoding;
    const std::string codecName = e.codec.value_or(c.codec);
    const AVCodec *codec = avcodec_find_encoder_by_name(codecName.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
        fail("unknown encoder '" + codecName + "'");
    const std::string formatName = pixelFormatOf(output_, codec);
    const AVPixelFormat format = av_get_pix_fmt(formatName.c_str());
    if (format == AV_PIX_FMT_NONE)
        fail("unknown pixel format '" + formatName + "'");
    if (!takesFormat(codec, format))
        fail(codecName + " does not take pixel format " + formatName);

    muxer_->encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext &enc = *muxer_->encoder;
    enc.width = output_.width;
    enc.height = output_.height;
    enc.pix_fmt = format;
    enc.framerate = {static_cast<int>(output_.rate.num), static_cast<int>(output_.rate.den)};
    // With source times, pictures keep the source's ticks. Without them a tick is one frame: a
    // rate of 30000/1001 gives 1001/30000 s, and write() simply counts 0, 1, 2.
    enc.time_base = times_ ? times_->timeBase() : av_inv_q(enc.framerate);
    enc.colorspace = static_cast<AVColorSpace>(output_.colour.space);
    enc.color_range = static_cast<AVColorRange>(output_.colour.range);
    enc.color_primaries = static_cast<AVColorPrimaries>(output_.colour.primaries);
    enc.color_trc = static_cast<AVColorTransferCharacteristic>(output_.colour.transfer);
    enc.thread_count = 0; // as many as the cores the process may use
    // Such containers store the codec's headers once, in their own header, rather than in the
    // packets. The encoder has to know this before it is opened.
    if (muxer_->file->oformat->flags & AVFMT_GLOBALHEADER)
        enc.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // A later av_dict_set replaces an earlier value for the same key, so options rank tuning, then
    // crf, then the encoder options given. For .webm by default crf is 31; --crf 20 makes it 20,
    // and a crf among the encoder options overrides both.
    AVDictionary *raw = nullptr;
    if (!e.codec)
        for (const auto &[key, value] : c.tuning)
            av_dict_set(&raw, key.c_str(), value.c_str(), 0);
    if (e.crf)
        av_dict_set(&raw, "crf", e.crf->c_str(), 0);
    else if (!e.codec && c.crf)
        av_dict_set(&raw, "crf", c.crf, 0);
    std::optional<std::string> tag;
    for (const auto &[key, value] : e.encoderOptions) {
        // The tag belongs to the stream, not the encoder, which would report it as an unknown
        // option; addVideoStream() applies it.
        if (key == "tag")
            tag = value;
        else
            av_dict_set(&raw, key.c_str(), value.c_str(), 0);
    }
    const int opened = avcodec_open2(&enc, codec, &raw);
    // avcodec_open2 takes out the options it recognised and leaves the rest in raw, null when none
    // remain. Ownership is taken before either check, as both can throw.
    std::unique_ptr<AVDictionary, DictionaryFreer> left(raw);
    if (opened < 0)
        fail(libavReason(opened));
    if (left)
        fail(codecName + " has no option " + unknownOptions(left.get()));
    return tag;
}

void VideoWriter::addVideoStream(const std::optional<std::string> &tag)
{
    Muxer &m = *muxer_;
    m.stream = avformat_new_stream(m.file, nullptr);
    if (!m.stream)
        fail("out of memory");
    avcodec_parameters_from_context(m.stream->codecpar, m.encoder.get());
    // Only a proposal: the muxer may pick another time base when the header is written, which is
    // why drain() rescales every packet.
    m.stream->time_base = m.encoder->time_base;
    m.stream->avg_frame_rate = m.encoder->framerate;
    if (tag) {
        if (tag->size() != 4)
            fail("tag " + *tag + ": a tag has four letters");
        // Set after the encoder's parameters are copied, since that copy would overwrite it. The
        // characters keep their order in the file, so "hvc1" is stored as h, v, c, 1.
        m.stream->codecpar->codec_tag = MKTAG((*tag)[0], (*tag)[1], (*tag)[2], (*tag)[3]);
    }
}

void VideoWriter::writeHeader(const ContainerDefaults &c, const std::string &temporary)
{
    Muxer &m = *muxer_;
    if (int err = avio_open(&m.file->pb, temporary.c_str(), AVIO_FLAG_WRITE); err < 0)
        fail(libavReason(err));
    AVDictionary *raw = nullptr;
    for (const auto &[key, value] : output_.encoding.muxerOptions)
        av_dict_set(&raw, key.c_str(), value.c_str(), 0);
    // As with the encoder, options the muxer did not recognise stay in the dictionary and are
    // treated as an error.
    const int written = avformat_write_header(m.file, &raw);
    std::unique_ptr<AVDictionary, DictionaryFreer> left(raw);
    if (written < 0)
        fail(libavReason(written));
    if (left)
        fail(std::string("the ") + c.muxer + " muxer has no option " + unknownOptions(left.get()));
}

// Defined here, where Muxer is a complete type, as deleting it through its pointer requires.
VideoWriter::~VideoWriter() = default;

AVPixelFormat VideoWriter::pixelFormat() const
{
    return muxer_ ? muxer_->encoder->pix_fmt : AV_PIX_FMT_NONE;
}

// Changes nothing in the writer, but reads the open encoder's settings, so it must not overlap
// with finish() or abort(), which destroy it.
AvFrame VideoWriter::convert(const Frame &frame, const SourceSamples *samples) const
{
    if (!muxer_)
        throw HostError("cannot write video " + output_.target.string() + ": it is closed");
    if (frame.width() != output_.width || frame.height() != output_.height)
        throw HostError("cannot write video " + output_.target.string() + ": a frame is " +
                        std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                        ", not " + std::to_string(output_.width) + "x" +
                        std::to_string(output_.height));
    const AVCodecContext &enc = *muxer_->encoder;
    auto converted = [&] {
        return frameToPicture(frame, enc.pix_fmt, enc.colorspace, enc.color_range);
    };
    // Source samples can be merged only when they are laid out in the encoder's own pixel format;
    // otherwise the whole frame is converted.
    if (!samples || samples->picture->format != enc.pix_fmt)
        return converted();
    // The conversion is handed over as a callable and has not run at this point.
    AvFrame picture =
        mergeWithSource(frame, *samples, enc.colorspace, enc.color_range, converted);
    picture->colorspace = enc.colorspace;
    picture->color_range = enc.color_range;
    return picture;
}

void VideoWriter::write(AvFrame picture)
{
    if (!muxer_)
        throw HostError("cannot write video " + output_.target.string() + ": it is closed");
    int64_t pts = written_;
    if (times_) {
        // Times start at the first frame's, so a range starts at 0.
        const std::optional<int64_t> t = times_->pop();
        if (t) {
            if (!firstPts_)
                firstPts_ = *t;
            // Source times 9000, 12000, 12000, 15000 become 0, 3000, 3000, 6000 here, and the
            // check below turns the repeated 3000 into 3001.
            pts = *t - *firstPts_;
        }
    }
    // An encoder takes rising times only; a stream that repeats or goes
    // back (joined files) is kept in order by a tick.
    if (lastPts_ && pts <= *lastPts_)
        pts = *lastPts_ + 1;
    lastPts_ = pts;
    picture->pts = pts;
    ++written_;
    if (int err = avcodec_send_frame(muxer_->encoder.get(), picture.get()); err < 0)
        fail(libavReason(err));
    // Emptying the encoder after every picture keeps its output from filling up, which would make
    // it refuse the next one.
    drain();
}

void VideoWriter::drain()
{
    Muxer &m = *muxer_;
    for (;;) {
        const int got = avcodec_receive_packet(m.encoder.get(), m.packet.get());
        // EAGAIN means the encoder wants more pictures first; EOF comes once finish() has flushed
        // it. Both are normal ends.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        if (got < 0)
            fail(libavReason(got));
        av_packet_rescale_ts(m.packet.get(), m.encoder->time_base, m.stream->time_base);
        m.packet->stream_index = m.stream->index;
        if (m.carried) {
            // Decode time is what orders packets in the file; with B-frames it differs from the
            // presentation time, which serves only when there is none.
            const int64_t dts = m.packet->dts == AV_NOPTS_VALUE ? m.packet->pts : m.packet->dts;
            // Other streams are brought up to this moment before the video packet goes in, so the
            // file stays interleaved. The packet must already be rescaled, since the seconds are
            // reckoned in the stream's time base.
            m.carried->writeUntil(streamSeconds(*m.stream, dts));
        }
        // The muxer takes over the packet's data and leaves it blank, so the same packet serves
        // the next round.
        if (int err = av_interleaved_write_frame(m.file, m.packet.get()); err < 0)
            fail(libavReason(err));
    }
}

void VideoWriter::finish(std::optional<double> cutAt)
{
    if (!muxer_)
        throw HostError("cannot write video " + output_.target.string() + ": it is closed");
    Muxer &m = *muxer_;
    // A null picture tells the encoder that no more will come, so drain() then gets the packets it
    // was holding back.
    if (int err = avcodec_send_frame(m.encoder.get(), nullptr); err < 0)
        fail(libavReason(err));
    drain();
    // The cut has to be set before writeRest(), which writes what remains of the carried streams.
    if (m.carried && cutAt)
        m.carried->cutAt(*cutAt);
    if (m.carried)
        m.carried->writeRest();
    if (int err = av_write_trailer(m.file); err < 0)
        fail(libavReason(err));
    // Closing flushes the last buffered bytes, so a write error may show only here. The pointer is
    // cleared as well, so ~Muxer does not close it again.
    if (int err = avio_closep(&m.file->pb); err < 0)
        fail(libavReason(err));
    muxer_.reset();
    // Committed last, once the trailer is written and the file closed, so a libav failure before
    // this never reaches the target.
    file_->commit();
}

void VideoWriter::abort()
{
    // The muxer goes first so that the output is closed before its pending file is let go. Calling
    // this again is harmless, as both pointers are then empty.
    muxer_.reset();
    file_.reset();
}

void VideoWriter::fail(const std::string &reason)
{
    std::string text = reason;
    // Read before abort() drops the pending file. libav's reason may mention the temporary name,
    // which is replaced by the name the user gave.
    const std::string temporary = file_ ? file_->temporary().string() : "";
    if (!temporary.empty())
        for (size_t at; (at = text.find(temporary)) != std::string::npos;)
            text.replace(at, temporary.size(), output_.target.string());
    abort();
    throw HostError("cannot write video " + output_.target.string() + ": " + text);
}

} // namespace standin
