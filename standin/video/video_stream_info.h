// A demuxed video stream described as the rest of hud sees it, and the
// facts about it that the reader and the writer both need.
#ifndef STANDIN_VIDEO_VIDEO_STREAM_INFO_H
#define STANDIN_VIDEO_VIDEO_STREAM_INFO_H

#include "standin/video/libav.h"
#include "standin/video/video_probe.h"

namespace standin {

VideoStream describeVideoStream(const AVFormatContext &file, const AVStream &stream);

// Degrees clockwise from the stream's display matrix: 0, 90, 180 or 270.
int streamRotation(const AVStream &stream);

// Whether the stream is VP8 or VP9 with an alpha plane, which only the
// libvpx decoders give.
bool hasVpxAlpha(const AVStream &stream);

// Seconds for a time in the stream's time base.
double streamSeconds(const AVStream &stream, int64_t ts);

// The stream's first time: its start time, or 0 when it has none.
int64_t streamStart(const AVStream &stream);

} // namespace standin

#endif
