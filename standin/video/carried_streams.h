// What goes along from the input video into the output beside the rendered
// pictures: its audio, subtitle and data streams, its metadata and its
// chapters, cut to the frames rendered and shifted with them.
#ifndef STANDIN_VIDEO_CARRIED_STREAMS_H
#define STANDIN_VIDEO_CARRIED_STREAMS_H

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "standin/video/libav.h"
#include "standin/video/video_writer.h"

namespace standin {

class AudioTranscoder;
class SubtitleConverter;

class CarriedStreams {
public:
    // Adds the streams to out, whose first stream is the rendered video,
    // before its header is written. HostError naming the input.
    CarriedStreams(const CarriedInput &input, AVFormatContext &out,
                   const std::filesystem::path &target);
    ~CarriedStreams();
    CarriedStreams(const CarriedStreams &) = delete;
    CarriedStreams &operator=(const CarriedStreams &) = delete;

    bool hasAudio() const { return hasAudio_; }
    // Writes the input's packets up to a time in the output (seconds), so
    // that the file stays interleaved.
    void writeUntil(double seconds);
    // Writes everything left of the stretch.
    void writeRest();
    // Ends the stretch this many seconds after the first rendered frame,
    // before the rest is written: the streams stay with frames that ended
    // early.
    void cutAt(double seconds);

private:
    struct Carried {
        AVStream *out = nullptr;
        std::unique_ptr<AudioTranscoder> transcoder;
        std::unique_ptr<SubtitleConverter> subtitles; // when the container takes another codec
    };
    void copyChapters();
    bool readNext();
    // Seconds in the output of the packet read ahead.
    double pendingTime() const;
    void writePending();

    CarriedInput input_;
    AVFormatContext &out_;
    std::filesystem::path target_;
    FormatInput in_;
    double videoStart_ = 0; // the input video's first time, in seconds
    std::vector<std::optional<Carried>> streams_; // by input stream
    AvPacket pending_ = newPacket();
    bool havePending_ = false, ended_ = false, hasAudio_ = false;
};

} // namespace standin

#endif
