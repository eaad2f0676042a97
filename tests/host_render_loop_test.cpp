// The render loop over a stack of instances, raw frame streams, frame-name
// patterns and whole-or-nothing output files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host_temp_dir.h"
#include "shell/hud_settings.h"
#include "standin/files/atomic_file.h"
#include "standin/files/design_file.h"
#include "standin/files/raw_frames.h"
#include "standin/files/frame_pattern.h"
#include "standin/core/render_loop.h"
#include "standin/core/standin.h"
#include "tests/test_support.h"

using namespace standin;

using testsupport::quietHost;

namespace {

struct RecordingSink : FrameSink {
    std::vector<int32_t> numbers;
    std::vector<Frame> frames;
    void write(int32_t number, const Frame &frame) override
    {
        numbers.push_back(number);
        // The frame is copied, so the recorded one does not depend on what the loop does with its
        // own after write() returns.
        frames.push_back(frame);
    }
};

std::string rawFrames(const std::vector<Frame> &frames)
{
    std::string bytes;
    for (const Frame &f : frames) {
        // Four bytes a pixel in r, g, b, a order, with nothing between frames, which is the layout
        // RawFrameReader takes in.
        std::vector<uint8_t> data = f.toRgba8();
        bytes.append(data.begin(), data.end());
    }
    return bytes;
}

Frame solid(int32_t w, int32_t h, Rgba value)
{
    Frame frame(w, h);
    frame.fill(value);
    return frame;
}

} // namespace

TEST(RenderLoop, FramesInRisingOrderThroughTheStackInOrder)
{
    Host host(quietHost());
    std::vector<FilterInstance> stack;
    stack.emplace_back(host);
    stack.emplace_back(host);
    // Different items tell the two instances apart in the recorded queries: 7 has to come from the
    // first and 9 from the second.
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
    // Called once for each instance on each frame. The queries are copied out of the report, and
    // seen is captured by reference, so it must outlive the render.
    hooks.processed = [&](int32_t n, size_t i, const ProcessReport &r) {
        seen.push_back({n, i, r.itemQueries});
    };
    std::vector<std::pair<int64_t, int64_t>> progress;
    hooks.progress = [&](int64_t done, int64_t total) { progress.emplace_back(done, total); };

    BlackSource source(4, 3);
    RecordingSink sink;
    // Frames -1 to 1, both ends included, at 10 frames a second. The negative start checks that
    // numbers and times may lie below 0.
    RenderPlan plan{-1, 1, false, 10};
    EXPECT_EQ(renderFrames(stack, source, sink, plan, hooks), 3);
    EXPECT_EQ(sink.numbers, (std::vector<int32_t>{-1, 0, 1}));
    EXPECT_EQ(sink.frames[0], Frame(4, 3)) << "black, alpha 0, and the HUD draws nothing here";
    // 3 frames through 2 instances make 6 calls. The loop below depends on that count to work out
    // frame and instance from k.
    ASSERT_EQ(seen.size(), 6u);
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE("call " + std::to_string(k));
        // Both instances finish a frame before the next one starts: calls 0 and 1 belong to frame
        // -1, 2 and 3 to frame 0, 4 and 5 to frame 1.
        int32_t number = static_cast<int32_t>(k / 2) - 1;
        EXPECT_EQ(seen[k].number, number);
        EXPECT_EQ(seen[k].instance, k % 2);
        ItemId item = k % 2 == 0 ? 7 : 9;
        // Exactly one query per call, at the frame's number divided by the rate: -0.1, 0 and 0.1
        // seconds.
        EXPECT_EQ(seen[k].queries,
                  (std::vector<ItemQuery>{{ItemQuery::ItemParam, ITEM_PARAM_ROTATION, item,
                                           number / 10.0}}));
    }
    // Progress is reported once per frame, not once per instance, and counts frames done from 1
    // even though numbering starts at -1.
    EXPECT_EQ(progress, (std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST(RenderLoop, EachInstanceSeesThePreviousOnesOutput)
{
    Host host(quietHost());
    std::vector<FilterInstance> stack;
    stack.emplace_back(host);
    // The setting makes the effect visible in alpha: the frame with red 9 gets alpha 255, while
    // the black one keeps its 4.
    static_cast<HudSettings *>(stack[0].raw())->hudToAlpha = 1;
    std::string input = rawFrames({solid(2, 1, {9, 0, 0, 4}), solid(2, 1, {0, 0, 0, 4})});
    std::istringstream in(input);
    RawFrameReader source(in, 2, 1);
    RecordingSink sink;
    // With the third value true the last frame number, 0 here, does not end the run. Both frames
    // of the input are rendered and the return value counts them.
    EXPECT_EQ(renderFrames(stack, source, sink, {0, 0, true, 30}), 2) << "until the input ends";
    EXPECT_EQ(sink.frames[0], solid(2, 1, {9, 0, 0, 255}));
    EXPECT_EQ(sink.frames[1], solid(2, 1, {0, 0, 0, 4}));
}

TEST(RenderLoop, InputEndingEarlyIsAnError)
{
    std::vector<FilterInstance> stack; // no filters: the loop alone
    // One frame only, while the plan below asks for 5, 6 and 7. Frame 5 uses it up and the read
    // for frame 6 finds nothing.
    std::string input = rawFrames({Frame(2, 2)});
    std::istringstream in(input);
    RawFrameReader source(in, 2, 2);
    RecordingSink sink;
    try {
        renderFrames(stack, source, sink, {5, 7, false, 30});
        // Reached only if nothing was thrown; without it the test would pass when the error is
        // missing.
        FAIL() << "no error";
    } catch (const HostError &e) {
        EXPECT_STREQ(e.what(), "the input ended before frame 6");
    }
    // Frames finished before the error have already gone to the sink and stay there.
    EXPECT_EQ(sink.numbers, (std::vector<int32_t>{5}));
}

TEST(RawFrames, PartialFrameIsReportedWithItsSize)
{
    // A 3 x 2 frame takes 24 bytes, so the first read succeeds and the second finds just 10.
    std::string input = rawFrames({Frame(3, 2)}) + std::string(10, '\x7f');
    std::istringstream in(input);
    RawFrameReader reader(in, 3, 2);
    ASSERT_TRUE(reader.read(0).has_value());
    try {
        reader.read(1);
        FAIL() << "no error";
    } catch (const HostError &e) {
        // The message counts frames from 1, so the read with index 1 is reported as frame 2.
        EXPECT_STREQ(e.what(),
                     "standard input ended inside frame 2 (10 of 24 bytes of a 3x2 RGBA frame)");
    }
}

TEST(RawFrames, WriterAndReaderAgreeByteForByte)
{
    Frame a(3, 2);
    // The last pixel of the frame, five pixels in, so its bytes start at 5 * 4 = 20 in the stream.
    a.setPixel(2, 1, {1, 2, 3, 4});
    a.setPixel(0, 0, {250, 251, 252, 253});
    std::ostringstream out;
    RawFrameWriter writer(out);
    writer.write(0, a);
    writer.write(1, solid(3, 2, {5, 6, 7, 8}));
    const std::string bytes = out.str();
    // Two frames of 24 bytes and nothing else: the stream has no header or separator.
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(bytes.substr(0, 4), "\xfa\xfb\xfc\xfd");
    EXPECT_EQ(bytes.substr(20, 4), std::string("\x01\x02\x03\x04", 4));
    std::istringstream in(bytes);
    RawFrameReader reader(in, 3, 2);
    EXPECT_EQ(reader.read(0), a);
    EXPECT_EQ(reader.read(1), solid(3, 2, {5, 6, 7, 8}));
    // Input that ends exactly between frames is a normal end and gives no frame; only a partial
    // frame is an error.
    EXPECT_EQ(reader.read(2), std::nullopt);
    // The size is checked on construction, before anything is read: a width of 0 is refused.
    EXPECT_THROW(RawFrameReader(in, 0, 5), HostError);
}

TEST(FramePattern, Names)
{
    // The field width is a minimum: 12345 is not cut to four digits, and the sign of -5 takes up
    // one of the four places.
    struct Row {
        const char *pattern;
        int32_t frame;
        const char *name;
        bool sequence;
    } rows[] = {
        {"out/f_%04d.png", 7, "out/f_0007.png", true},
        {"out/f_%04d.png", 12345, "out/f_12345.png", true},
        {"out/f_%04d.png", -5, "out/f_-005.png", true},
        {"f%d.exr", 42, "f42.exr", true},
        {"f_####.tif", 3, "f_0003.tif", true},
        {"f_#.tif", 31, "f_31.tif", true},
        {"a#b_%03d.png", 9, "a#b_009.png", true}, // the printf form comes first
        {"100%%_%02d.png", 4, "100%_04.png", true},
        {"still.png", 99, "still.png", false},
        {"50%%.png", 1, "50%.png", false},
        {"odd%5d.png", 1, "odd%5d.png", false}, // only zero padding is a pattern
        {"odd%x.png", 1, "odd%x.png", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.pattern);
        FramePattern p(row.pattern);
        EXPECT_EQ(p.name(row.frame), row.name);
        EXPECT_EQ(p.isSequence(), row.sequence);
    }
}

TEST(OutputFiles, AppearWholeAndLeaveNoTemporaryBehind)
{
    TempDir dir;
    // Neither new nor new/dir exists yet, so the write has to create both folders.
    writeDesignFile(dir / "new/dir/a.hud", "first");
    EXPECT_EQ(TempDir::read(dir / "new/dir/a.hud"), "first");
    // The length is given because the text contains a zero byte, at which a plain literal would
    // end. This second write also has to replace the existing file.
    writeDesignFile(dir / "new/dir/a.hud", std::string("sec\0nd", 6));
    EXPECT_EQ(TempDir::read(dir / "new/dir/a.hud"), std::string("sec\0nd", 6));
    EXPECT_EQ(dir.list("new/dir"), (std::vector<std::string>{"a.hud"}));
    {
        // Never completed, so leaving the block must remove the temporary file and create no
        // b.png. The inner block exists to run that destructor before the folder is listed.
        PendingFile abandoned(dir / "b.png");
        // The unnamed stream closes at the end of this statement, so the partial file is on disk
        // before the clean-up runs.
        std::ofstream(abandoned.temporary()) << "partial";
        EXPECT_EQ(abandoned.temporary().parent_path(), dir.path());
    }
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"new"})) << "no b.png, no temporary";
    // All 6 bytes come back, so reading does not stop at the zero byte either.
    EXPECT_EQ(readDesignFile(dir / "new/dir/a.hud").size(), 6u);
    EXPECT_THROW(readDesignFile(dir / "none.hud"), HostError);
    // A folder is refused with the same error type as a missing file.
    EXPECT_THROW(readDesignFile(dir.path()), HostError);
}
