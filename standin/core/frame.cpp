/*
 * Stores a picture as four separately allocated planes and converts it to and from interleaved
 * RGBA bytes. All sized frames pass through one private constructor, which checks the sides before
 * it allocates. A default or moved-from frame is 0 x 0 with null planes, so copying, comparing and
 * filling allow for null. Pixel access does no bounds check and relies on the caller.
 */
#include "standin/core/frame.h"

#include <cstring>
#include <string>
#include <utility>

#include "host/lw_plugin.h"
#include "standin/core/host_error.h"

namespace standin {

Frame::Frame(int32_t width, int32_t height) : Frame(width, height, Bytes::zero) {}

Frame Frame::unwritten(int32_t width, int32_t height)
{
    return Frame(width, height, Bytes::unset);
}

Frame::Frame(int32_t width, int32_t height, Bytes bytes) : width_(width), height_(height)
{
    // Checked before allocating. The limit also keeps the pixel count within 32 bits: 65535 *
    // 65535 is 4294836225, just under 2^32, so count() does not wrap in a 32-bit build.
    if (width < 0 || height < 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        throw HostError("frame size " + std::to_string(width) + "x" + std::to_string(height) +
                        " is outside 0..65535");
    for (auto &p : planes_)
        p = bytes == Bytes::zero ? std::make_unique<uint8_t[]>(count())
                                 : std::make_unique_for_overwrite<uint8_t[]>(count());
}

Frame::Frame(const Frame &other) : width_(other.width_), height_(other.height_)
{
    for (size_t c = 0; c < planes_.size(); ++c) {
        planes_[c] = std::make_unique_for_overwrite<uint8_t[]>(count());
        // An empty source may have null planes, which memcpy must not be given even for zero
        // bytes.
        if (other.planes_[c])
            std::memcpy(planes_[c].get(), other.planes_[c].get(), count());
    }
}

// The sizes are reset along with the planes, so that the source does not claim pixels it no longer
// has.
Frame::Frame(Frame &&other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      planes_(std::move(other.planes_))
{
}

Frame &Frame::operator=(Frame &&other) noexcept
{
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    planes_ = std::move(other.planes_);
    return *this;
}

Frame &Frame::operator=(const Frame &other)
{
    // The copy is completed in a temporary and then moved in, so a failed allocation leaves this
    // frame as it was.
    if (this != &other)
        *this = Frame(other);
    return *this;
}

bool operator==(const Frame &a, const Frame &b)
{
    if (a.width_ != b.width_ || a.height_ != b.height_)
        return false;
    // Two empty frames are equal even if one has null planes and the other zero-length ones; the
    // count test keeps memcmp away from both.
    for (size_t c = 0; c < a.planes_.size(); ++c)
        if (a.count() != 0 && std::memcmp(a.planes_[c].get(), b.planes_[c].get(), a.count()) != 0)
            return false;
    return true;
}

size_t Frame::count() const
{
    // Widened before multiplying: 50000 * 50000 is 2500000000, too large for int32_t.
    return static_cast<size_t>(width_) * static_cast<size_t>(height_);
}

uint8_t *Frame::plane(int32_t code)
{
    // The subtraction below relies on the four codes being consecutive, in the order of planes_.
    if (code < FRAME_RED || code > FRAME_ALPHA)
        return nullptr;
    return planes_[static_cast<size_t>(code - FRAME_RED)].get();
}

const uint8_t *Frame::plane(int32_t code) const
{
    return const_cast<Frame *>(this)->plane(code);
}

size_t Frame::index(int32_t x, int32_t y) const
{
    // At width 640, pixel (3, 2) is at 2 * 640 + 3 = 1283.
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
        if (planes_[c])
            std::memset(planes_[c].get(), bytes[c], count());
}

std::vector<uint8_t> Frame::toRgba8() const
{
    const size_t n = count();
    // Four bytes a pixel, so pixel 2 fills bytes 8 to 11. The planes are read one byte each per
    // pixel, in red, green, blue, alpha order.
    std::vector<uint8_t> out(n * 4);
    const uint8_t *r = planes_[0].get(), *g = planes_[1].get();
    const uint8_t *b = planes_[2].get(), *a = planes_[3].get();
    uint8_t *o = out.data();
    for (size_t i = 0; i < n; ++i) {
        o[4 * i] = r[i];
        o[4 * i + 1] = g[i];
        o[4 * i + 2] = b[i];
        o[4 * i + 3] = a[i];
    }
    return out;
}

Frame Frame::fromRgba8(int32_t width, int32_t height, const uint8_t *data)
{
    // The planes may start unset because the loop below writes each of their bytes.
    Frame frame = unwritten(width, height);
    const size_t n = frame.count();
    uint8_t *r = frame.planes_[0].get(), *g = frame.planes_[1].get();
    uint8_t *b = frame.planes_[2].get(), *a = frame.planes_[3].get();
    for (size_t i = 0; i < n; ++i) {
        r[i] = data[4 * i];
        g[i] = data[4 * i + 1];
        b[i] = data[4 * i + 2];
        a[i] = data[4 * i + 3];
    }
    return frame;
}

} // namespace standin
