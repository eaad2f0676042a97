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
    const size_t count = planes_[0].size();
    std::vector<uint8_t> out(count * 4);
    const uint8_t *r = planes_[0].data(), *g = planes_[1].data();
    const uint8_t *b = planes_[2].data(), *a = planes_[3].data();
    uint8_t *o = out.data();
    for (size_t i = 0; i < count; ++i) {
        o[4 * i] = r[i];
        o[4 * i + 1] = g[i];
        o[4 * i + 2] = b[i];
        o[4 * i + 3] = a[i];
    }
    return out;
}

Frame Frame::fromRgba8(int32_t width, int32_t height, const uint8_t *data)
{
    Frame frame(width, height);
    const size_t count = frame.planes_[0].size();
    uint8_t *r = frame.planes_[0].data(), *g = frame.planes_[1].data();
    uint8_t *b = frame.planes_[2].data(), *a = frame.planes_[3].data();
    for (size_t i = 0; i < count; ++i) {
        r[i] = data[4 * i];
        g[i] = data[4 * i + 1];
        b[i] = data[4 * i + 2];
        a[i] = data[4 * i + 3];
    }
    return frame;
}

} // namespace standin
