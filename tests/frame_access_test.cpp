// The frame-access record over real frames: rows, writes and the order
// check, driven directly as the module would drive them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "standin/core/standin.h"

using standin::CallLog;
using standin::Frame;
using standin::FrameBinding;
using standin::HostError;
using standin::Rgba;

namespace {

// Every pixel different in every channel, so a swapped plane, row or
// column shows at once.
Frame asymmetric(int32_t width, int32_t height)
{
    // Each channel follows its own formula, so pixel (2, 1) becomes {12, 102, 201, 2}. Red repeats
    // once a frame is wider than 10, as (10, 0) and (0, 1) would both give 10; the tests here stay
    // at 4 or less.
    Frame frame(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            frame.setPixel(x, y,
                           {static_cast<uint8_t>(10 * y + x), static_cast<uint8_t>(100 + x),
                            static_cast<uint8_t>(200 + y), static_cast<uint8_t>(x * y)});
    return frame;
}

// The frame calls behave the same with the call log on and off; only the
// counts are the log's.
const struct {
    CallLog log;
    const char *name;
} logModes[] = {{CallLog::On, "call log on"}, {CallLog::Off, "call log off"}};

int64_t counted(CallLog log, int64_t calls)
{
    // With the log off a count is expected to stay 0 however many calls were made, so one
    // expectation serves both modes.
    return log == CallLog::On ? calls : 0;
}

} // namespace

TEST(HostFrame, NewFramesAreBlackAndTransparent)
{
    Frame frame(3, 2);
    EXPECT_EQ(frame.pixel(2, 1), (Rgba{0, 0, 0, 0}));
    // 3 x 2 pixels of 4 bytes give the 24 zeros.
    EXPECT_EQ(frame.toRgba8(), std::vector<uint8_t>(24, 0));
    // 65535 is the longest side accepted and 65536 the first refused. A negative side is refused
    // too, but a side of 0 is allowed.
    EXPECT_THROW(Frame(65536, 1), HostError);
    EXPECT_THROW(Frame(1, -1), HostError);
    EXPECT_NO_THROW(Frame(65535, 0));
}

TEST(HostFrame, CopiesAreDeepAndAMovedFrameIsEmpty)
{
    Frame original = asymmetric(3, 2);
    Frame copy = original;
    EXPECT_EQ(copy, original);
    // A write to the copy must leave the original alone. If the two shared their planes, both
    // inequality checks below would fail.
    copy.setPixel(2, 1, {1, 2, 3, 4});
    EXPECT_NE(copy, original);
    EXPECT_NE(original.pixel(2, 1), (Rgba{1, 2, 3, 4}));
    // Assignment undoes the write above, so the frame moved from next is known to equal the
    // original.
    copy = original;
    EXPECT_EQ(copy, original);

    Frame moved = std::move(copy);
    EXPECT_EQ(moved, original);
    EXPECT_EQ(copy.width(), 0); // NOLINT(bugprone-use-after-move): what is left
    EXPECT_EQ(copy.height(), 0);
    // The emptied frame must still be usable as a source: copying it gives a 0 x 0 frame.
    EXPECT_EQ(Frame(copy), Frame(0, 0));
    EXPECT_NE(copy, original);

    // Same size check as a cleared frame; the bytes are the caller's to write.
    EXPECT_THROW(Frame::unwritten(65536, 1), HostError);
    Frame unwritten = Frame::unwritten(3, 2);
    EXPECT_EQ(unwritten.width(), 3);
    EXPECT_EQ(unwritten.height(), 2);
    // Only the size and the plane's presence are checked. No pixel value is compared, because none
    // has been written yet.
    EXPECT_NE(unwritten.plane(FRAME_ALPHA), nullptr);
}

TEST(HostFrame, InterleavedRoundTripKeepsChannelOrder)
{
    Frame frame = asymmetric(3, 2);
    std::vector<uint8_t> bytes = frame.toRgba8();
    // This has to stop the test on failure, since the slice below reads bytes 16 to 19: four whole
    // pixels of 4 bytes come before the fifth.
    ASSERT_EQ(bytes.size(), 24u);
    // pixel (1, 1) is the fifth: r = 11, g = 101, b = 201, a = 1
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 20),
              (std::vector<uint8_t>{11, 101, 201, 1}));
    EXPECT_EQ(Frame::fromRgba8(3, 2, bytes.data()), frame);
}

TEST(HostFrame, ReadLineHandsOutRowsOfTheInputPlanes)
{
    for (const auto &mode : logModes) {
        SCOPED_TRACE(mode.name);
        const Frame input = asymmetric(4, 3);
        // The binding takes two separate frames of one size, and a copy of the input is the
        // simplest way to get the second.
        Frame output = input;
        FrameBinding binding(input, output, 17, 0.5, mode.log);
        const FrameAccess *a = binding.access();
        EXPECT_EQ(a->width, 4);
        EXPECT_EQ(a->height, 3);
        EXPECT_EQ(a->frame, 17);
        EXPECT_EQ(a->time, 0.5);
        // The expected first and last bytes follow from asymmetric(). Blue depends on y alone, so
        // row 2 holds 202 at both ends, while alpha is x * y and runs from 0 to 3 * 2 = 6.
        struct Row {
            int32_t code;
            int32_t row;
            uint8_t first, last;
        } rows[] = {
            {FRAME_RED, 0, 0, 3},      {FRAME_RED, 2, 20, 23}, {FRAME_GREEN, 1, 100, 103},
            {FRAME_BLUE, 2, 202, 202}, {FRAME_ALPHA, 2, 0, 6},
        };
        for (const Row &r : rows) {
            SCOPED_TRACE("code " + std::to_string(r.code) + " row " + std::to_string(r.row));
            const uint8_t *line = a->readLine(r.code, r.row);
            EXPECT_EQ(line[0], r.first);
            EXPECT_EQ(line[3], r.last);
        }
        // One readLine call for each of the five rows above. A new row in the table needs this
        // number raised.
        EXPECT_EQ(binding.counts().readLineCalls, counted(mode.log, 5));
        EXPECT_EQ(binding.counts().badCalls, 0);
    }
}

TEST(HostFrame, RowsStayValidWhilePixelsAreWritten)
{
    for (const auto &mode : logModes) {
        SCOPED_TRACE(mode.name);
        const Frame input = asymmetric(2, 2);
        Frame output = input;
        FrameBinding binding(input, output, 0, 0.0, mode.log);
        const FrameAccess *a = binding.access();
        // Both rows are fetched before any write and must outlive all of them, so these pointers
        // are deliberately not refreshed in the loop.
        const uint8_t *red0 = a->readLine(FRAME_RED, 0);
        const uint8_t *alpha1 = a->readLine(FRAME_ALPHA, 1);
        const uint8_t white[3] = {255, 255, 255};
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x) {
                // Colour first, then alpha, pixel by pixel along each row: this is the sequence
                // that keeps writesInOrder true below.
                a->setRgb(x, y, white);
                a->setAlpha(x, y, 77);
            }
        EXPECT_EQ(red0, a->readLine(FRAME_RED, 0)) << "the same row, still there";
        // Red at (1, 0) is 10 * 0 + 1 = 1 in the input. The writes put 255 there in the output, so
        // seeing 1 proves that reads come from the input's planes.
        EXPECT_EQ(red0[1], 1) << "reads see the frame as it was";
        EXPECT_EQ(alpha1[1], 1);
        EXPECT_EQ(output.pixel(1, 1), (Rgba{255, 255, 255, 77}));
        EXPECT_EQ(binding.counts().setRgbCalls, counted(mode.log, 4));
        EXPECT_EQ(binding.counts().setAlphaCalls, counted(mode.log, 4));
        EXPECT_TRUE(binding.counts().writesInOrder);
    }
}

TEST(HostFrame, BadCallsAreCountedAndHarmless)
{
    for (const auto &mode : logModes) {
        SCOPED_TRACE(mode.name);
        const Frame input = asymmetric(3, 2);
        Frame output = input;
        FrameBinding binding(input, output, 0, 0.0, mode.log);
        const FrameAccess *a = binding.access();
        // Two codes that are no channel, then the rows just before and just after a frame of
        // height 2.
        for (auto [code, row] : {std::pair{31, 0}, {36, 0}, {FRAME_RED, -1}, {FRAME_BLUE, 2}}) {
            SCOPED_TRACE("code " + std::to_string(code) + " row " + std::to_string(row));
            const uint8_t *line = a->readLine(code, row);
            // A bad read still has to return a row, and the next check reads through the pointer,
            // so a null must end the test here.
            ASSERT_NE(line, nullptr);
            // The three bytes cover the full width of 3; the OR is 0 only if all of them are.
            EXPECT_EQ(line[0] | line[1] | line[2], 0) << "a row of zeros";
        }
        const uint8_t red[3] = {255, 0, 0};
        // In a plane stored row after row, x = 3 at width 3 would be the first pixel of row 1.
        // This call and the one with x = -1 would show such wrapping.
        a->setRgb(3, 0, red);
        a->setRgb(0, -1, red);
        // The position is valid here; the missing colour alone makes it a bad call.
        a->setRgb(0, 0, nullptr);
        a->setAlpha(0, 2, 9);
        a->setAlpha(-1, 1, 9);
        // Four reads, three setRgb and two setAlpha calls make 9.
        EXPECT_EQ(binding.counts().badCalls, counted(mode.log, 9));
        // With the log on, these calls break the write order. With it off, order is not tracked
        // and the flag keeps its initial true.
        EXPECT_EQ(binding.counts().writesInOrder, mode.log == CallLog::Off);
        EXPECT_EQ(output, input) << "nothing lands outside the frame or wraps into it";
    }
}

TEST(HostFrame, WriteOrderCheck)
{
    struct Call {
        // The first number in each brace below: 1 calls setAlpha, 0 calls setRgb.
        bool alpha;
        int32_t x, y;
    };
    // The accepted row steps from (1, 0) to (0, 1), so order runs along a row and then down. It
    // also ends on a colour without its alpha, so stopping early is not a fault. The skipped case
    // jumps from (0, 0) to (0, 1), leaving (1, 0) out.
    struct Row {
        const char *name;
        std::vector<Call> calls;
        bool inOrder;
    } rows[] = {
        {"one pixel pair at a time", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}}, true},
        {"alpha first", {{1, 0, 0}, {0, 0, 0}}, false},
        {"a pixel skipped", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, false},
        {"a pixel twice", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false},
        {"two rgb in a row", {{0, 0, 0}, {0, 1, 0}}, false},
        {"alpha elsewhere", {{0, 0, 0}, {1, 1, 0}}, false},
    };
    const uint8_t rgb[3] = {1, 2, 3};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Frame input(2, 2);
        Frame output(2, 2);
        // No log mode is passed. The rows expecting false rely on the default recording calls, as
        // with the log off the flag would stay true.
        FrameBinding binding(input, output, 0, 0.0);
        for (const Call &c : row.calls) {
            if (c.alpha)
                binding.access()->setAlpha(c.x, c.y, 5);
            else
                binding.access()->setRgb(c.x, c.y, rgb);
        }
        EXPECT_EQ(binding.counts().writesInOrder, row.inOrder);
    }
}

TEST(HostFrame, BindingsNeedTwoDistinctFramesOfOneSize)
{
    const Frame input(2, 2);
    Frame output(2, 2), wide(3, 2);
    // The frames differ in width only, 2 against 3, which is enough to be refused.
    EXPECT_THROW(FrameBinding(input, wide, 0, 0.0), HostError);
    EXPECT_THROW(FrameBinding(output, output, 0, 0.0), HostError);
}

TEST(HostFrame, BindingsAtOnceEachWriteTheirOwnFrame)
{
    for (const auto &mode : logModes) {
        SCOPED_TRACE(mode.name);
        const Frame input = asymmetric(2, 1);
        // One output for each slot, so the loop below uses them all up. The frames are declared
        // before the bindings and therefore outlive them.
        std::vector<Frame> outputs(standin::kFrameBindingSlots, Frame(2, 1));
        std::vector<std::unique_ptr<FrameBinding>> bindings;
        for (Frame &output : outputs)
            bindings.push_back(std::make_unique<FrameBinding>(input, output, 0, 0.0, mode.log));
        // This output has the right size and is not the input, so the lack of a slot is what is
        // left to refuse it.
        EXPECT_THROW(FrameBinding(input, outputs[0], 0, 0.0, mode.log), HostError)
            << "every slot is taken";
        for (size_t i = 0; i < bindings.size(); ++i) {
            const uint8_t rgb[3] = {static_cast<uint8_t>(i), 1, 2};
            // The index goes into red and, plus 100, into alpha, so a write that reached another
            // binding's frame would show in either channel.
            bindings[i]->access()->setRgb(1, 0, rgb);
            bindings[i]->access()->setAlpha(1, 0, static_cast<uint8_t>(i + 100));
        }
        for (size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(outputs[i].pixel(1, 0),
                      (Rgba{static_cast<uint8_t>(i), 1, 2, static_cast<uint8_t>(i + 100)}));
            // The input holds {0, 100, 200, 0} here. Zeros in the output show that binding does
            // not copy the input across.
            EXPECT_EQ(outputs[i].pixel(0, 0), (Rgba{0, 0, 0, 0}));
        }
        // Destroying a binding gives its slot back. The temporary on the next line takes that slot
        // and releases it again at the end of the statement.
        bindings.pop_back();
        EXPECT_NO_THROW(FrameBinding(input, outputs[0], 0, 0.0, mode.log)) << "a freed slot";
    }
}
