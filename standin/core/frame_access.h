// The frame-access record over a real frame, for one process call.
//
// readLine hands out rows of the input frame, which nothing changes during
// the call, so every row pointer stays valid to the end of the call;
// setRgb and setAlpha write the output frame. The record's callbacks take
// no context, so each binding claims one of kFrameBindingSlots slots, each
// with its own callbacks; bindings on different threads work at once.
//
// With the call log off the callbacks only store what they are given (and
// drop what lies outside the frame): rendering's path. With it on they also
// count the calls and check their order, for tests and call logs.
#ifndef STANDIN_CORE_FRAME_ACCESS_H
#define STANDIN_CORE_FRAME_ACCESS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/lw_plugin.h"
#include "standin/core/frame.h"

namespace standin {

// Bindings that can exist at once in a process.
constexpr std::size_t kFrameBindingSlots = 64;

enum class CallLog { Off, On };

struct FrameCounts {
    int64_t readLineCalls = 0;
    int64_t setRgbCalls = 0;
    int64_t setAlphaCalls = 0;
    // Calls with an unknown buffer code, a row or a pixel outside the frame;
    // rows asked for so are rows of zeros, writes so are dropped.
    int64_t badCalls = 0;
    // True while the writes made so far follow the one order the render
    // pass promises: setRgb then setAlpha for each pixel, row by row, left
    // to right. With setRgbCalls == width * height, every pixel was written
    // exactly once in that order.
    bool writesInOrder = true;
};

class FrameBinding {
public:
    // input and output have the same size and outlive the binding; they may
    // not be the same frame. HostError when every slot is taken. counts()
    // stays all zero with the log off.
    FrameBinding(const Frame &input, Frame &output, int32_t number, double time,
                 CallLog log = CallLog::On);
    ~FrameBinding();
    FrameBinding(const FrameBinding &) = delete;
    FrameBinding &operator=(const FrameBinding &) = delete;

    const FrameAccess *access() const { return &access_; }
    const FrameCounts &counts() const { return counts_; }

    // The logged callbacks' work, reached through the binding's slot.
    uint8_t *loggedReadLine(int32_t code, int32_t row);
    void loggedSetRgb(int32_t x, int32_t y, const uint8_t rgb[3]);
    void loggedSetAlpha(int32_t x, int32_t y, uint8_t alpha);

private:
    bool inside(int32_t x, int32_t y) const;
    void checkOrder(int32_t x, int32_t y, bool alpha);

    int32_t width_, height_;
    std::size_t slot_;
    FrameAccess access_{};
    FrameCounts counts_;
    int64_t nextPixel_ = 0;
    bool expectAlpha_ = false;
};

} // namespace standin

#endif
