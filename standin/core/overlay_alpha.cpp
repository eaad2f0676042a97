/*
 * Compares a render over black with one over white, pixel by pixel, to get back the painted
 * layer's alpha and colour. renderOverlay produces the two frames by running one stack of
 * instances over each, then picks straight or premultiplied output. Both forms share one loop and
 * differ only in the small function that turns a channel and its alpha into the stored colour.
 */
#include "standin/core/overlay_alpha.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/lw_plugin.h"
#include "standin/core/host_error.h"

namespace standin {

namespace {

// What one pixel's two renders give: its alpha and its premultiplied colour.
struct Recovered {
    uint8_t alpha;
    uint8_t premultiplied[3];
};

Recovered recover(const uint8_t black[3], const uint8_t white[3])
{
    // A blend's truncation can leave white a step below black; the pixel is
    // then opaque in that channel.
    int low = 255, high = 0;
    for (int c = 0; c < 3; ++c) {
        const int through = std::clamp(white[c] - black[c], 0, 255);
        low = std::min(low, through);
        high = std::max(high, through);
    }
    Recovered r{};
    // The middle of the smallest and largest difference: 127, 128 and 130 give (127 + 130) / 2 =
    // 128, so alpha is 127.
    r.alpha = static_cast<uint8_t>(255 - (low + high) / 2);
    for (int c = 0; c < 3; ++c)
        r.premultiplied[c] = black[c];
    return r;
}

template <typename Write>
Frame overlayOf(const Frame &overBlack, const Frame &overWhite, Write write)
{
    if (overBlack.width() != overWhite.width() || overBlack.height() != overWhite.height())
        throw HostError("the renders over black and over white differ in size");
    Frame out(overBlack.width(), overBlack.height());
    const uint8_t *b[3], *w[3];
    uint8_t *o[4];
    for (int c = 0; c < 3; ++c) {
        // Adding c to FRAME_RED relies on the red, green, blue and alpha codes being consecutive.
        b[c] = overBlack.plane(FRAME_RED + c);
        w[c] = overWhite.plane(FRAME_RED + c);
    }
    for (int c = 0; c < 4; ++c)
        o[c] = out.plane(FRAME_RED + c);
    // Widened before multiplying, so that a large frame does not overflow 32-bit arithmetic.
    const std::size_t count =
        static_cast<std::size_t>(out.width()) * static_cast<std::size_t>(out.height());
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t black[3] = {b[0][i], b[1][i], b[2][i]};
        const uint8_t white[3] = {w[0][i], w[1][i], w[2][i]};
        const Recovered r = recover(black, white);
        o[3][i] = r.alpha;
        for (int c = 0; c < 3; ++c)
            o[c][i] = write(r.premultiplied[c], r.alpha);
    }
    return out;
}

} // namespace

Frame overlayFromRenders(const Frame &overBlack, const Frame &overWhite)
{
    return overlayOf(overBlack, overWhite, [](int premultiplied, int alpha) -> uint8_t {
        if (alpha == 0)
            return 0;
        // Adding alpha / 2 rounds to nearest: colour 50 at alpha 100 gives 12800 / 100 = 128, not
        // 127. The cap is needed because a channel can exceed the shared alpha: 130 at alpha 127
        // would give 261 and wrap in 8 bits.
        return static_cast<uint8_t>(std::min(255, (255 * premultiplied + alpha / 2) / alpha));
    });
}

Frame premultipliedOverlayFromRenders(const Frame &overBlack, const Frame &overWhite)
{
    return overlayOf(overBlack, overWhite, [](int premultiplied, int alpha) -> uint8_t {
        // Colour above its alpha is no premultiplied colour.
        return static_cast<uint8_t>(std::min(premultiplied, alpha));
    });
}

Frame renderOverlay(std::vector<FilterInstance> &overBlack, std::vector<FilterInstance> &overWhite,
                    ImageSize size, int32_t number, double time, bool premultiplied)
{
    Frame black(size.width, size.height);
    Frame white(size.width, size.height);
    white.fill({255, 255, 255, 255});
    // Each instance works on what the one before it left, so the vector's order is the painting
    // order. Both stacks get the same number and time.
    for (FilterInstance &instance : overBlack)
        instance.process(black, number, time);
    for (FilterInstance &instance : overWhite)
        instance.process(white, number, time);
    return premultiplied ? premultipliedOverlayFromRenders(black, white)
                         : overlayFromRenders(black, white);
}

} // namespace standin
