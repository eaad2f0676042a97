// How file names go to ffmpeg and ffprobe, and how what they print comes
// back as one line of a message.
#ifndef STANDIN_VIDEO_FFMPEG_TEXT_H
#define STANDIN_VIDEO_FFMPEG_TEXT_H

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// The argument that names a file to ffmpeg as a file whatever its name:
// never an option ("-x.mp4"), a protocol ("http:...") or standard input ("-").
std::string ffmpegFileArgument(const std::filesystem::path &path);

// ffmpeg's own reason, from what it printed with "-loglevel error": its
// first three distinct lines joined with "; " ("; ..." when there were
// more), without the summaries that follow the reason
// ("Conversion failed!", "Error initializing output stream ...") and with
// "[libx264 @ 0x55d0c8] x" shortened to "libx264: x". Each (from, to) pair
// renames a file in the text (a temporary name to the target's), and
// "file:NAME" is NAME. Empty when it printed nothing.
std::string ffmpegReason(const std::string &printed,
                         const std::vector<std::pair<std::string, std::string>> &renames = {});

} // namespace standin

#endif
