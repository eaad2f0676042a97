#include "standin/core/frame.h"

#include <string>

#include "host/lw_plugin.h"
#include "standin/core/host_error.h"

namespace standin {

Frame::Frame(int32_t width, int32_t height) : width_(width), height_(height)
{
    if (width < 0 || height < 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        throw HostError("frame size " + std::to_string(width) + "x" + std::to_string(height) +
                        " is outside 0..65535");
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (auto &p : planes_)
        p.assign(count, 0);
}

uint8_t *Frame::plane(int32_t code)
{
    if (code < FRAME_RED || code > FRAME_ALPHA)
        return nullptr;
    return planes_[static_cast<size_t>(code - FRAME_RED)].data();
}

const uint8_t *Frame::plane(int32_t code) const
{
    return const_cast<Frame *>(this)->plane(code);
}

size_t Frame::index(int32_t x, int32_t y) const
{
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
}

Rgba Frame::pixel(int32_t x, int32_t y) const
{
    size_t i = index(x, y);
    return {planes_[0][i], planes_[1][i], planes_[2][i], planes_[3][i]};
}

void Frame::setPixel(int32_t x, int32_t y, Rgba value)
{
    size_t i = index(x, y);
    planes_[0][i] = value.r;
    planes_[1][i] = value.g;
    planes_[2][i] = value.b;
    planes_[3][i] = value.a;
}

void Frame::fill(Rgba value)
{
    const uint8_t bytes[4] = {value.r, value.g, value.b, value.a};
    for (size_t c = 0; c < 4; ++c)
        planes_[c].assign(planes_[c].size(), bytes[c]);
}

std::vector<uint8_t> Frame::toRgba8() const
{
    size_t count = planes_[0].size();
    std::vector<uint8_t> out(count * 4);
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 4; ++c)
            out[i * 4 + c] = planes_[c][i];
    return out;
}

Frame Frame::fromRgba8(int32_t width, int32_t height, const uint8_t *data)
{
    Frame frame(width, height);
    size_t count = frame.planes_[0].size();
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 4; ++c)
            frame.planes_[c][i] = data[i * 4 + c];
    return frame;
}

} // namespace standin
