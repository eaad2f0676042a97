// The render loop over a stack of instances, and catching instances up to
// a later first frame.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/hud_settings.h"
#include "standin/core/render_loop.h"
#include "standin/core/standin.h"
#include "standin/files/raw_frames.h"
#include "tests/frame_bytes.h"
#include "tests/test_support.h"

using namespace standin;

using testsupport::quietHost;
using testsupport::rawFrames;
using testsupport::settingsOf;
using testsupport::solid;

namespace {

// Keeps a copy of each frame with its number, in the order of arrival, so a test can check the
// sequence after the loop has ended, or after it has thrown.
struct RecordingSink : FrameSink {
    std::vector<int32_t> numbers;
    std::vector<Frame> frames;
    void write(int32_t number, const Frame &frame) override
    {
        numbers.push_back(number);
        frames.push_back(frame);
    }
};

// Blinkers of rates 1, 2, 3 and 5: after any run of frames their phases
// tell how many multiples of each rate were processed.
void blinkers(HudSettings &s)
{
    // One rate per item, so HUD_ITEMS must not exceed the four entries. A phase has only two
    // states and shows whether a count is odd or even, not the count itself; several rates
    // together make a wrong run of frames more likely to show.
    const int32_t rates[4] = {1, 2, 3, 5};
    for (int i = 0; i < HUD_ITEMS; ++i) {
        s.blinkerOn[i] = 1;
        s.blinker[i] = {4 * i, 0, 2, rates[i]};
    }
}

// One character per blinker, '+' for a phase above 0 and '-' otherwise. An instance that has
// processed nothing reads "----".
std::string phases(const FilterInstance &instance)
{
    std::string text;
    for (int i = 0; i < HUD_ITEMS; ++i)
        text += settingsOf(instance).blinkPhase[i] > 0 ? "+" : "-";
    return text;
}

} // namespace

// Checks the nesting of the loop: for each frame, from the first to the last, each instance in
// stack order, and one progress call once the frame is done.
TEST(RenderLoop, FramesInRisingOrderThroughTheStackInOrder)
{
    Host host(quietHost());
    std::vector<FilterInstance> stack;
    stack.emplace_back(host);
    stack.emplace_back(host);
    // Different items for the two instances, so a query shows which of them made it.
    static_cast<HudSettings *>(stack[0].raw())->horizonItem = 7;
    static_cast<HudSettings *>(stack[1].raw())->horizonItem = 9;
    // The bank is still queried, but no symbol is drawn: even a width that
    // scales to 0 would leave the centre pixel set.
    static_cast<HudSettings *>(stack[0].raw())->horizonType = 5;
    static_cast<HudSettings *>(stack[1].raw())->horizonType = 5;

    struct Seen {
        int32_t number;
        size_t instance;
        std::vector<ItemQuery> queries;
    };
    std::vector<Seen> seen;
    RenderHooks hooks;
    // The hooks hold references to seen and progress, so both must outlive the call to
    // renderFrames.
    hooks.processed = [&](int32_t n, size_t i, const ProcessReport &r) {
        seen.push_back({n, i, r.itemQueries});
    };
    std::vector<std::pair<int64_t, int64_t>> progress;
    hooks.progress = [&](int64_t done, int64_t total) { progress.emplace_back(done, total); };

    BlackSource source(4, 3);
    RecordingSink sink;
    // Frames -1 to 1 inclusive, stopping at the last number, at 10 frames per second. The range
    // crosses zero, so negative frame numbers and times are covered too.
    RenderPlan plan{-1, 1, false, 10};
    EXPECT_EQ(renderFrames(stack, source, sink, plan, hooks), 3);
    EXPECT_EQ(sink.numbers, (std::vector<int32_t>{-1, 0, 1}));
    EXPECT_EQ(sink.frames[0], Frame(4, 3)) << "black, alpha 0, and the HUD draws nothing here";
    // Three frames times two instances. The ASSERT also keeps a wrong count from flooding the
    // output with failures.
    ASSERT_EQ(seen.size(), 6u);
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE("call " + std::to_string(k));
        // Two calls per frame: k = 0 and 1 belong to frame -1, k = 4 and 5 to frame 1. The
        // remainder k % 2 is the instance, and the query time is the number over the rate, so
        // frame 1 asks at 0.1 seconds.
        int32_t number = static_cast<int32_t>(k / 2) - 1;
        EXPECT_EQ(seen[k].number, number);
        EXPECT_EQ(seen[k].instance, k % 2);
        ItemId item = k % 2 == 0 ? 7 : 9;
        EXPECT_EQ(seen[k].queries,
                  (std::vector<ItemQuery>{{ItemQuery::ItemParam, ITEM_PARAM_ROTATION, item,
                                           number / 10.0}}));
    }
    EXPECT_EQ(progress, (std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST(RenderLoop, EachInstanceSeesThePreviousOnesOutput)
{
    Host host(quietHost());
    std::vector<FilterInstance> stack;
    stack.emplace_back(host);
    static_cast<HudSettings *>(stack[0].raw())->hudToAlpha = 1;
    // Two pixels' worth of frames with equal alpha but different colour. With hudToAlpha set, the
    // red frame's alpha rises from 4 to 255, while the black one keeps 4.
    std::string input = rawFrames({solid(2, 1, {9, 0, 0, 4}), solid(2, 1, {0, 0, 0, 4})});
    std::istringstream in(input);
    RawFrameReader source(in, 2, 1);
    RecordingSink sink;
    // The third field is true, so the last number 0 does not end the run: both frames in the input
    // are rendered.
    EXPECT_EQ(renderFrames(stack, source, sink, {0, 0, true, 30}), 2) << "until the input ends";
    EXPECT_EQ(sink.frames[0], solid(2, 1, {9, 0, 0, 255}));
    EXPECT_EQ(sink.frames[1], solid(2, 1, {0, 0, 0, 4}));
}

// The input holds frame 5 only, while the plan asks for 5 to 7 and does not allow an early end.
TEST(RenderLoop, InputEndingEarlyIsAnError)
{
    std::vector<FilterInstance> stack; // no filters: the loop alone
    std::string input = rawFrames({Frame(2, 2)});
    std::istringstream in(input);
    RawFrameReader source(in, 2, 2);
    RecordingSink sink;
    try {
        renderFrames(stack, source, sink, {5, 7, false, 30});
        FAIL() << "no error";
    } catch (const HostError &e) {
        EXPECT_STREQ(e.what(), "the input ended before frame 6");
    }
    // The frame read before the shortage was already handed on, so the sink keeps it in spite of
    // the exception.
    EXPECT_EQ(sink.numbers, (std::vector<int32_t>{5}));
}

// Compares catchUpFrames with instances that really process each frame from start up to, but not
// including, first.
TEST(CatchUp, LeavesInstancesWhereARunFromTheStartWould)
{
    // Spans of 50, 11, 1 and 9 frames: a long run, one across zero, the shortest one, and one at
    // the lower end of the 32-bit range.
    struct Row {
        int32_t start, first;
    } rows[] = {{0, 50}, {-7, 4}, {3, 4}, {INT32_MIN, INT32_MIN + 9}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + " to " + std::to_string(row.first));
        standin::Host host(testsupport::quietHost());
        std::vector<FilterInstance> stack;
        stack.emplace_back(host);
        stack.emplace_back(host);
        blinkers(settingsOf(stack[0]));
        blinkers(settingsOf(stack[1]));
        // Makes the instances differ. From 0 to 49 there are 10 multiples of 5 but 13 multiples of
        // 4, even against odd, so mixing up the two instances would show.
        settingsOf(stack[1]).blinker[3].rate = 4;

        // The reference copies must be taken before catchUpFrames changes the stack, so that both
        // sides start from the same settings and phases.
        FilterInstance first(host), second(host);
        first.copyFrom(stack[0]);
        second.copyFrom(stack[1]);
        for (int64_t n = row.start; n < row.first; ++n) {
            Frame a(8, 2), b(8, 2);
            first.process(a, static_cast<int32_t>(n), 0.0);
            second.process(b, static_cast<int32_t>(n), 0.0);
        }

        std::vector<std::pair<int64_t, int64_t>> progress;
        standin::catchUpFrames(stack, row.start, row.first, 30.0,
                               [&](int64_t done, int64_t total) { progress.push_back({done, total}); });
        EXPECT_EQ(phases(stack[0]), phases(first));
        EXPECT_EQ(phases(stack[1]), phases(second));
        // Widened before the subtraction, so the difference cannot overflow 32 bits. From -7 to 4
        // it is 11, and progress is expected once per frame, not once per instance.
        const int64_t count = static_cast<int64_t>(row.first) - row.start;
        ASSERT_EQ(progress.size(), static_cast<size_t>(count));
        EXPECT_EQ(progress.back(), std::make_pair(count, count));
    }
}

// When start is at or past first there is nothing to make up: neither the phases nor the progress
// callback may be touched. The stack is shared by the three starts, so a change made by one would
// remain visible.
TEST(CatchUp, NothingHappensFromTheFirstFrameOrLater)
{
    standin::Host host(testsupport::quietHost());
    std::vector<FilterInstance> stack;
    stack.emplace_back(host);
    blinkers(settingsOf(stack[0]));
    int calls = 0;
    for (int32_t start : {10, 11, INT32_MAX}) {
        standin::catchUpFrames(stack, start, 10, 30.0, [&](int64_t, int64_t) { ++calls; });
        EXPECT_EQ(phases(stack[0]), "----") << "start " << start;
    }
    EXPECT_EQ(calls, 0);
}
