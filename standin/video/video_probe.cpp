#include "standin/video/video_probe.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>

#include "standin/core/host_error.h"
#include "standin/files/atomic_file.h"
#include "standin/video/video_library.h"

namespace standin {

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

uint32_t bigEndian32(const unsigned char *b)
{
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

// A PNG that is one still picture: its signature, then chunks up to the
// first image data without the animation chunk that makes it an APNG
// (which libav reads as a video). Known without libav, so that a render of
// PNG frames never loads it; anything unclear is left to libav.
bool isStillPng(const std::filesystem::path &path)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::ifstream file(path, std::ios::binary);
    unsigned char head[8];
    if (!file.read(reinterpret_cast<char *>(head), sizeof head) ||
        std::memcmp(head, signature, sizeof head) != 0)
        return false;
    for (int chunks = 0; chunks < 1000; ++chunks) {
        if (!file.read(reinterpret_cast<char *>(head), sizeof head))
            return false;
        if (std::memcmp(head + 4, "IDAT", 4) == 0)
            return true;
        if (std::memcmp(head + 4, "acTL", 4) == 0)
            return false;
        // The chunk's data and its CRC.
        if (!file.seekg(std::streamoff{bigEndian32(head)} + 4, std::ios::cur))
            return false;
    }
    return false;
}

} // namespace

bool hasVideoExtension(const std::filesystem::path &path)
{
    static const std::array<std::string, 4> extensions = {".mp4", ".mov", ".mkv", ".webm"};
    const std::string ext = lower(path.extension().string());
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

std::optional<VideoStream> probeVideo(const std::filesystem::path &path)
{
    // libav would wait on a FIFO or read a device for ever; the image
    // reader refuses them with its own message.
    if (notPlainFile(path))
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (!hasVideoExtension(path))
            return std::nullopt;
        throw HostError("cannot read video " + path.string() + ": no such file");
    }
    if (isStillPng(path))
        return std::nullopt;
    return videoLibrary().probe(path);
}

} // namespace standin
