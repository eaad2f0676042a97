// A frame as the host keeps it: four separate 8-bit planes (red, green,
// blue, alpha), row 0 first, pixel (x, y) at y * width + x. Rows handed to
// the module through readLine point straight into these planes.
#ifndef STANDIN_CORE_FRAME_H
#define STANDIN_CORE_FRAME_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace standin {

struct Rgba {
    uint8_t r, g, b, a;
    friend bool operator==(const Rgba &, const Rgba &) = default;
};

// Largest frame side the host makes or accepts.
constexpr int32_t kMaxFrameSide = 65535;

struct ImageSize {
    int32_t width, height;
};

class Frame {
public:
    Frame() = default;
    // Black (0, 0, 0) with alpha 0. Throws HostError for a side outside
    // 0..kMaxFrameSide.
    Frame(int32_t width, int32_t height);
    // The same size check, with planes whose bytes are not set: for a
    // caller that writes every byte of every plane (a decoded picture),
    // which would otherwise clear 8 MB of a 1080p frame for nothing.
    static Frame unwritten(int32_t width, int32_t height);

    Frame(const Frame &other);
    Frame &operator=(const Frame &other);
    // A frame moved from is empty (0 x 0).
    Frame(Frame &&other) noexcept;
    Frame &operator=(Frame &&other) noexcept;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // The plane for a buffer code (FRAME_RED ... FRAME_ALPHA), or null for
    // any other code.
    uint8_t *plane(int32_t code);
    const uint8_t *plane(int32_t code) const;

    // x, y must lie inside the frame.
    Rgba pixel(int32_t x, int32_t y) const;
    void setPixel(int32_t x, int32_t y, Rgba value);
    void fill(Rgba value);

    // Interleaved RGBA8, row 0 first: the raw frame format.
    std::vector<uint8_t> toRgba8() const;
    // data holds width * height * 4 bytes.
    static Frame fromRgba8(int32_t width, int32_t height, const uint8_t *data);

    friend bool operator==(const Frame &a, const Frame &b);

private:
    enum class Bytes { zero, unset };
    Frame(int32_t width, int32_t height, Bytes bytes);
    std::size_t index(int32_t x, int32_t y) const;
    std::size_t count() const;

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::array<std::unique_ptr<uint8_t[]>, 4> planes_; // red, green, blue, alpha
};

} // namespace standin

#endif
