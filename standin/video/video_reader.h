// Decoded pictures of a video's first video stream, in order, through
// libavcodec with the decoder's own threads. A range by frame or by time
// starts from the keyframe before it when the frames come at an even rate
// (a frame's number is then its time); footage at uneven rates is decoded
// from its start so that frames keep their numbers.
//
// Damage (a picture that does not decode, frames missing in the middle or
// at the end, a picture of another size) stops the reading with one line
// that names the file and the frames, unless it is allowed; then it is
// described by damage() and the frames that decode go on.
#ifndef STANDIN_VIDEO_VIDEO_READER_H
#define STANDIN_VIDEO_VIDEO_READER_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "standin/video/libav.h"
#include "standin/video/video_probe.h"
#include "standin/video/video_settings.h"

namespace standin {

// One picture as the decoder gave it.
struct DecodedPicture {
    AvFrame frame;
    int64_t number = 0; // in the video, from 0
    double time = 0;    // seconds from the video's first frame
    int64_t pts = 0;    // in the stream's time base
};

class VideoReader {
public:
    // HostError with libav's reason when the file cannot be opened or has
    // no decoder for its video.
    VideoReader(const std::filesystem::path &path, const VideoStream &stream,
                VideoRange range = {}, bool allowDamage = false);
    ~VideoReader();
    VideoReader(const VideoReader &) = delete;
    VideoReader &operator=(const VideoReader &) = delete;

    const VideoStream &stream() const { return stream_; }
    AVRational timeBase() const { return input_->streams[index_]->time_base; }

    // The next picture of the range; nothing once it (or the video) has
    // ended. HostError for damage not allowed.
    std::optional<DecodedPicture> next();
    // What was wrong with the video, as a phrase ("frames 40-57 are
    // damaged"); empty while nothing is.
    std::string damage() const;
    // Seconds from the file's start to the first frame given, and to the
    // end of the last: what the rest of the streams is cut to.
    double firstTime() const { return firstTime_; }
    double endTime() const { return endTime_; }

private:
    struct Damage {
        std::vector<std::string> what; // "damaged", "missing", ...
        int64_t first = 0, last = 0;
        bool endsEarly = false; // the file ends inside the stretch
    };
    std::optional<DecodedPicture> decodeNext();
    bool feedDecoder();
    void seekToStart();
    bool inRange(const DecodedPicture &p) const;
    bool pastRange(const DecodedPicture &p) const;
    void noteDamage(const std::string &what, int64_t first, int64_t last);
    void checkEnd();
    [[noreturn]] void failDamaged() const;
    [[noreturn]] void fail(const std::string &reason) const;

    std::filesystem::path path_;
    VideoStream stream_;
    VideoRange range_;
    bool allowDamage_;
    FormatInput input_;
    CodecContext decoder_;
    AvPacket packet_;
    int index_ = -1;
    int codedWidth_ = 0, codedHeight_ = 0;
    bool seeked_ = false;
    bool draining_ = false, ended_ = false;
    int64_t counted_ = 0;          // pictures decoded since the start, without a seek
    int64_t lastNumber_ = -1;      // the last picture's number
    int64_t badPackets_ = 0;       // packets the decoder refused since the last picture
    int64_t framesRead_ = 0;
    double firstTime_ = 0, endTime_ = 0;
    std::vector<Damage> damage_;
};

} // namespace standin

#endif
