// Raw frames on a stream: width * height * 4 bytes each, RGBA 8-bit
// interleaved, row 0 first, no header; what ffmpeg reads and writes as
// "-f rawvideo -pix_fmt rgba".
#ifndef STANDIN_FILES_RAW_FRAMES_H
#define STANDIN_FILES_RAW_FRAMES_H

#include <cstdio>
#include <istream>
#include <ostream>

#include "standin/core/render_loop.h"

namespace standin {

// Puts a standard stream into binary mode (a no-op but on Windows).
void setBinaryMode(std::FILE *stream);

class RawFrameReader : public FrameSource {
public:
    RawFrameReader(std::istream &in, int32_t width, int32_t height,
                   std::string name = "standard input");
    // Nothing at a clean end between frames; HostError for a partial frame.
    std::optional<Frame> read(int32_t number) override;

private:
    std::istream &in_;
    int32_t width_, height_;
    std::string name_;
    int64_t framesRead_ = 0;
};

class RawFrameWriter : public FrameSink {
public:
    explicit RawFrameWriter(std::ostream &out, std::string name = "standard output");
    void write(int32_t number, const Frame &frame) override;

private:
    std::ostream &out_;
    std::string name_;
};

} // namespace standin

#endif
