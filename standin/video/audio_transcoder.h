// One audio stream decoded, cut to a stretch of time, resampled and
// encoded again for a container that cannot take it as it is, or for a
// range that does not start on one of its packets.
#ifndef STANDIN_VIDEO_AUDIO_TRANSCODER_H
#define STANDIN_VIDEO_AUDIO_TRANSCODER_H

#include <optional>

#include "standin/video/libav.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace standin {

class AudioTranscoder {
public:
    // Adds the output stream to out. The stretch kept is from start to end
    // (seconds in the input), shown from 0 in the output. HostError with
    // libav's reason when the decoder or the encoder cannot be opened.
    AudioTranscoder(const AVStream &in, AVFormatContext &out, const char *encoder, double start,
                    std::optional<double> end);
    ~AudioTranscoder();
    AudioTranscoder(const AudioTranscoder &) = delete;
    AudioTranscoder &operator=(const AudioTranscoder &) = delete;

    // A packet of the input stream; nullptr at the end, which writes what
    // the encoder still holds.
    void send(const AVPacket *packet);
    // A new end of the stretch (seconds in the input), before the last
    // packets are sent.
    void cutAt(double end) { end_ = end; }

private:
    void take(const AVFrame &decoded);
    void encode(bool flush);
    void writePackets();
    [[noreturn]] void fail(int code) const;

    const AVStream &in_;
    AVFormatContext &out_;
    AVStream *stream_ = nullptr;
    CodecContext decoder_, encoder_;
    SwrContext *resampler_ = nullptr;
    AVAudioFifo *fifo_ = nullptr;
    AvFrame decoded_ = newFrame();
    AvPacket packet_ = newPacket();
    double start_;
    std::optional<double> end_;
    std::optional<int64_t> nextPts_; // in samples of the output rate
    bool done_ = false;
};

} // namespace standin

#endif
