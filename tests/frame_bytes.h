// Frames of one colour, and frames as the bytes of a raw RGBA stream.
#ifndef TESTS_FRAME_BYTES_H
#define TESTS_FRAME_BYTES_H

#include <string>
#include <vector>

#include "standin/core/standin.h"

namespace testsupport {

inline standin::Frame solid(int32_t w, int32_t h, standin::Rgba value)
{
    standin::Frame frame(w, h);
    frame.fill(value);
    return frame;
}

inline std::string rawFrames(const std::vector<standin::Frame> &frames)
{
    std::string bytes;
    for (const standin::Frame &f : frames) {
        std::vector<uint8_t> data = f.toRgba8();
        bytes.append(data.begin(), data.end());
    }
    return bytes;
}

} // namespace testsupport

#endif
