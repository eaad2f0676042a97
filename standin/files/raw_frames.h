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

class RawFrameReader : public StagedFrameSource {
public:
    RawFrameReader(std::istream &in, int32_t width, int32_t height,
                   std::string name = "standard input");
    // The frame's bytes off the stream. Nothing at a clean end between
    // frames; HostError naming the frame number for a partial frame.
    std::unique_ptr<Fetched> fetch(int32_t number) override;
    // The bytes into the host's planes.
    Frame decode(Fetched &fetched) override;

private:
    std::istream &in_;
    int32_t width_, height_;
    std::string name_;
};

class RawFrameWriter : public StagedFrameSink {
public:
    explicit RawFrameWriter(std::ostream &out, std::string name = "standard output");
    // The interleaving; then the bytes onto the stream, flushed at once.
    std::unique_ptr<Prepared> prepare(int32_t number, const Frame &frame,
                                      SourceSamples *samples) override;
    void commit(int32_t number, std::unique_ptr<Prepared> prepared) override;

private:
    std::ostream &out_;
    std::string name_;
};

} // namespace standin

#endif
