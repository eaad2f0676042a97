// The video part's side of probeVideo(): what libavformat finds in a file.
#ifndef STANDIN_VIDEO_LIBAV_PROBE_H
#define STANDIN_VIDEO_LIBAV_PROBE_H

#include <filesystem>
#include <optional>

#include "standin/video/video_probe.h"

namespace standin {

// The file's first video stream, or nothing when libav reads it as a still
// image or (without a video extension) cannot read it at all. HostError as
// probeVideo() says.
std::optional<VideoStream> probeWithLibav(const std::filesystem::path &path);

} // namespace standin

#endif
