// The frame-access record over a real frame, for one process call.
//
// readLine hands out rows of the input frame, which nothing changes during
// the call, so every row pointer stays valid to the end of the call;
// setRgb and setAlpha write the output frame. The record's callbacks take
// no context, so one binding at a time exists per process (HostError for a
// second).
#ifndef STANDIN_CORE_FRAME_ACCESS_H
#define STANDIN_CORE_FRAME_ACCESS_H

#include <cstdint>
#include <vector>

#include "host/lw_plugin.h"
#include "standin/core/frame.h"

namespace standin {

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
    // not be the same frame.
    FrameBinding(const Frame &input, Frame &output, int32_t number, double time);
    ~FrameBinding();
    FrameBinding(const FrameBinding &) = delete;
    FrameBinding &operator=(const FrameBinding &) = delete;

    const FrameAccess *access() const { return &access_; }
    const FrameCounts &counts() const { return counts_; }

private:
    static uint8_t *readLine(int32_t code, int32_t row);
    static void setRgb(int32_t x, int32_t y, const uint8_t rgb[3]);
    static void setAlpha(int32_t x, int32_t y, uint8_t alpha);
    bool inside(int32_t x, int32_t y) const;
    void checkOrder(int32_t x, int32_t y, bool alpha);

    const Frame &input_;
    Frame &output_;
    uint8_t *out_[4]; // the output planes: red, green, blue, alpha
    int32_t width_, height_;
    FrameAccess access_{};
    FrameCounts counts_;
    std::vector<uint8_t> zeroRow_;
    int64_t nextPixel_ = 0;
    bool expectAlpha_ = false;
};

} // namespace standin

#endif
