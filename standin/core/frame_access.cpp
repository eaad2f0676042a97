#include "standin/core/frame_access.h"

#include <atomic>

#include "standin/core/host_error.h"

namespace standin {

namespace {
std::atomic<FrameBinding *> currentBinding{nullptr};
} // namespace

FrameBinding::FrameBinding(const Frame &input, Frame &output, int32_t number, double time)
    : input_(input), output_(output),
      width_(input.width()), height_(input.height()),
      zeroRow_(static_cast<size_t>(input.width() > 0 ? input.width() : 1), 0)
{
    if (input.width() != output.width() || input.height() != output.height() ||
        &input == &output)
        throw HostError("a frame binding needs two distinct frames of one size");
    FrameBinding *expected = nullptr;
    if (!currentBinding.compare_exchange_strong(expected, this))
        throw HostError("a frame is already being processed");
    for (int32_t c = 0; c < 4; ++c)
        out_[c] = output.plane(FRAME_RED + c);
    access_.width = input.width();
    access_.height = input.height();
    access_.frame = number;
    access_.time = time;
    access_.readLine = &FrameBinding::readLine;
    access_.setRgb = &FrameBinding::setRgb;
    access_.setAlpha = &FrameBinding::setAlpha;
}

FrameBinding::~FrameBinding()
{
    currentBinding.store(nullptr);
}

bool FrameBinding::inside(int32_t x, int32_t y) const
{
    return x >= 0 && y >= 0 && x < width_ && y < height_;
}

void FrameBinding::checkOrder(int32_t x, int32_t y, bool alpha)
{
    int64_t pixel = static_cast<int64_t>(y) * width_ + x;
    if (pixel != nextPixel_ || alpha != expectAlpha_)
        counts_.writesInOrder = false;
    if (alpha)
        ++nextPixel_;
    expectAlpha_ = !alpha;
}

uint8_t *FrameBinding::readLine(int32_t code, int32_t row)
{
    FrameBinding *b = currentBinding.load();
    if (!b)
        return nullptr;
    ++b->counts_.readLineCalls;
    // The module's row pointers are not const; it never writes through them.
    uint8_t *plane = const_cast<uint8_t *>(b->input_.plane(code));
    if (!plane || row < 0 || row >= b->input_.height()) {
        ++b->counts_.badCalls;
        return b->zeroRow_.data();
    }
    return plane + static_cast<size_t>(row) * static_cast<size_t>(b->input_.width());
}

void FrameBinding::setRgb(int32_t x, int32_t y, const uint8_t rgb[3])
{
    FrameBinding *b = currentBinding.load();
    if (!b)
        return;
    ++b->counts_.setRgbCalls;
    if (!rgb || !b->inside(x, y)) {
        ++b->counts_.badCalls;
        b->counts_.writesInOrder = false;
        return;
    }
    b->checkOrder(x, y, false);
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(b->width_) +
                     static_cast<size_t>(x);
    b->out_[0][i] = rgb[0];
    b->out_[1][i] = rgb[1];
    b->out_[2][i] = rgb[2];
}

void FrameBinding::setAlpha(int32_t x, int32_t y, uint8_t alpha)
{
    FrameBinding *b = currentBinding.load();
    if (!b)
        return;
    ++b->counts_.setAlphaCalls;
    if (!b->inside(x, y)) {
        ++b->counts_.badCalls;
        b->counts_.writesInOrder = false;
        return;
    }
    b->checkOrder(x, y, true);
    b->out_[3][static_cast<size_t>(y) * static_cast<size_t>(b->width_) +
               static_cast<size_t>(x)] = alpha;
}

} // namespace standin
