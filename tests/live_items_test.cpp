// The live items through the built module: blinker phases over frames,
// radar contacts and sweep, meters, coordinate read-outs and the number of
// item queries a frame makes.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/digit_text.h"
#include "tests/live_host.h"
#include "tests/test_canvas.h"

using livehost::describe;
using livehost::lit;
using livehost::litPixels;
using livehost::rgbOf;
using livehost::settingsOf;
using standin::FilterInstance;
using standin::Frame;
using standin::ItemType;

namespace {

// The radar and read-out tables feed these in as item positions and as a divisor, where a plain
// conversion to an integer would have no defined result.
const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// SetUp() calls the virtual reset(), so this override runs before each test body, and again
// whenever a table loop calls reset() for its next row. The base size matches the default frame of
// frame(), which gives scale 1 in both directions; tests that want sx 2 and sy 1 ask for 640 x 240
// instead.
struct LiveItems : livehost::HostFixture {
    void reset() override
    {
        // The base reset comes first because it replaces the instance that settings() refers to.
        // Written before it, the base size would go to an instance about to be destroyed, or on
        // the first call to none at all.
        HostFixture::reset();
        settings().baseSize = 1; // 320 x 240
    }
};

std::string shownOrHidden(bool shown)
{
    return shown ? "S" : "H";
}

} // namespace

// ---------------------------------------------------------------------------
// Blinkers

TEST_F(LiveItems, BlinkerPhasesOverFramesRenderedInRisingOrder)
{
    // A fresh phase is -1, hidden, and it flips on frames whose number is divisible by the rate,
    // before that frame is drawn. Rate 3 from frame 1 stays hidden for 1 and 2, shows from 3,
    // hides from 6 and shows again at 9. With rate INT32_MIN only frame 0 divides, so the blinker
    // stays shown afterwards. INT32_MIN with rate -1 is the one pair whose plain int32 remainder
    // overflows, yet it must flip like any other.
    struct Row {
        const char *name;
        int32_t rate, firstFrame;
        std::string expected; // S shown, H hidden, one letter per frame
    } rows[] = {
        {"rate 1 flips every frame", 1, 0, "SHSHSH"},
        {"rate 2", 2, 0, "SSHHSSHH"},
        {"rate -2 behaves like 2", -2, 0, "SSHHSSHH"},
        {"rate 3 from frame 1", 3, 1, "HHSSSHHHS"},
        {"rate 5 from frame 3", 5, 3, "HHSSSSSH"},
        {"negative frames", 2, -4, "SSHHSS"},
        {"rate -1 from INT32_MIN", -1, INT32_MIN, "SHS"},
        {"rate INT32_MIN", INT32_MIN, 0, "SSS"},
        {"rate 0 never flips", 0, 0, "HHHH"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        // The reference is taken anew in each row, since reset() has just destroyed the instance
        // an earlier one pointed into.
        HudSettings &s = settings();
        s.blinkerOn[0] = 1;
        // The fields are x, y, side and rate: side 2 at (3, 4) lights columns 3 to 4 and rows 4 to
        // 5, both ends included.
        s.blinker[0] = {3, 4, 2, row.rate};
        std::string seen;
        for (size_t k = 0; k < row.expected.size(); ++k) {
            // The sum is made in 64-bit signed arithmetic. Adding the unsigned k directly to a
            // negative first frame would go through an unsigned value.
            Frame image = frame(static_cast<int32_t>(row.firstFrame + static_cast<int64_t>(k)));
            // The phase is read after the frame has been processed, so it already includes this
            // frame's flip and must agree with the pixels just drawn.
            bool shown = s.blinkPhase[0] > 0;
            EXPECT_TRUE(samePixels(shown ? pixelBlock(3, 4, 4, 5) : PixelSet{}, litPixels(image)));
            seen += shownOrHidden(shown);
        }
        EXPECT_EQ(seen, row.expected);
    }
}

// The place scales per axis, x 3 to 6 and y 4 to 4, but the side takes sx for both directions: 2
// becomes 4, so the block spans columns 6 to 9 and rows 4 to 7. Using sy for the height would
// leave it two rows tall.
TEST_F(LiveItems, BlinkerSideScalesBySxAlone)
{
    HudSettings &s = settings();
    s.blinkerOn[2] = 1;
    s.blinker[2] = {3, 4, 2, 1};
    s.blinkerRgb[2] = {0x1FF, 2, 0x103}; // the low 8 bits of each component
    Frame image = frame(0, 0.0, 640, 240); // sx 2, sy 1
    EXPECT_TRUE(samePixels(pixelBlock(6, 4, 9, 7), litPixels(image)));
    EXPECT_EQ(image.pixel(6, 4), (standin::Rgba{255, 2, 3, 0}));
}

TEST_F(LiveItems, FourBlinkersUseTheirOwnFields)
{
    HudSettings &s = settings();
    for (int i = 0; i < 4; ++i) {
        s.blinkerOn[i] = 1;
        // Position, rate and red value differ per blinker, so reading a neighbour's field shows up
        // as a wrong place, rhythm or colour. The rates are 1 to 4 and the blocks, 3 pixels wide
        // and 20 apart, cannot overlap.
        s.blinker[i] = {10 + 20 * i, 5 + i, 3, i + 1};
        s.blinkerRgb[i] = {10 * (i + 1), 0, 0};
    }
    // Each letter column is one blinker. At frame 0 all four flip to shown; frame 1 flips only
    // rate 1; frame 2 flips rates 1 and 2; frame 3 flips rates 1 and 3; frame 4 flips rates 1, 2
    // and 4, which gives SSHH.
    const char *expected[] = {"SSSS", "HSSS", "SHSS", "HHHS", "SSHH"}; // frames 0..4
    for (int32_t n = 0; n < 5; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        Frame image = frame(n);
        std::string seen;
        PixelSet shownPixels;
        for (int i = 0; i < 4; ++i) {
            bool shown = lit(image, 10 + 20 * i, 5 + i);
            seen += shownOrHidden(shown);
            if (shown) {
                EXPECT_EQ(image.pixel(10 + 20 * i, 5 + i).r, 10 * (i + 1));
                addPixels(shownPixels, pixelBlock(10 + 20 * i, 5 + i, 12 + 20 * i, 7 + i));
            }
        }
        EXPECT_EQ(seen, expected[n]);
        EXPECT_TRUE(samePixels(shownPixels, litPixels(image)));
    }
}

// Switching a blinker off freezes its phase instead of clearing it or letting it run on. With rate
// 1 each of the five frames would flip it if it still ran, so the check after each frame catches
// even a pair of flips that cancel out.
TEST_F(LiveItems, DisabledBlinkerKeepsItsPhase)
{
    HudSettings &s = settings();
    s.blinkerOn[0] = 1;
    s.blinker[0] = {0, 0, 1, 1};
    s.blinker[1] = {5, 0, 1, 1}; // never enabled
    frame(0);
    ASSERT_EQ(s.blinkPhase[0], 1);
    s.blinkerOn[0] = 0;
    for (int32_t n = 1; n <= 5; ++n) {
        Frame image = frame(n);
        EXPECT_EQ(s.blinkPhase[0], 1) << "frame " << n;
        EXPECT_TRUE(litPixels(image).empty()) << "frame " << n;
    }
    EXPECT_EQ(s.blinkPhase[1], -1);
    s.blinkerOn[0] = 1;
    EXPECT_FALSE(lit(frame(6), 0, 0)) << "resumes from its phase: flips to hidden";
    EXPECT_TRUE(lit(frame(7), 0, 0));
}

// Phases other than +-1 only come from editing the record directly; a flip
// still alternates shown and hidden, and never overflows.
TEST_F(LiveItems, UnusualPhasesStillAlternate)
{
    // A flip negates the phase, so 7 turns negative and hides first, and 0 has no opposite sign
    // and stays hidden. INT32_MIN has no positive counterpart in int32, yet the first flip must
    // still make it positive, hence the leading S.
    struct Row {
        int32_t phase;
        std::string expected;
    } rows[] = {{INT32_MIN, "SHSH"}, {INT32_MAX, "HSHS"}, {0, "HHHH"}, {7, "HSHS"}};
    for (const Row &row : rows) {
        SCOPED_TRACE("phase " + std::to_string(row.phase));
        reset();
        settings().blinkerOn[0] = 1;
        settings().blinker[0] = {0, 0, 1, 1};
        settings().blinkPhase[0] = row.phase;
        std::string seen;
        for (int32_t n = 0; n < 4; ++n)
            seen += shownOrHidden(lit(frame(n), 0, 0));
        EXPECT_EQ(seen, row.expected);
    }
}

// The phase is state carried from frame to frame and not a function of the frame number. Frame 8
// divides by rate 4 both times, so the phase goes from -1 to 1 and back to -1.
TEST_F(LiveItems, RenderingAFrameTwiceFlipsTwice)
{
    HudSettings &s = settings();
    s.blinkerOn[0] = 1;
    s.blinker[0] = {0, 0, 1, 4};
    EXPECT_TRUE(lit(frame(8), 0, 0));
    EXPECT_FALSE(lit(frame(8), 0, 0));
}

TEST_F(LiveItems, PhasesAreNeitherStoredNorLoaded)
{
    // The extra instances share the fixture's host. As locals they are destroyed when the test
    // body ends, before TearDown() releases that host.
    FilterInstance other(*host);
    // The two sets are opposite in every slot, so equal saved blocks cannot come from equal
    // phases, and a load that touched the phases would be seen in any of the four.
    const int32_t phasesA[4] = {1, -1, 1, -1};
    const int32_t phasesB[4] = {-1, 1, -1, 1};
    for (int i = 0; i < 4; ++i) {
        settings().blinkPhase[i] = phasesA[i];
        settingsOf(other).blinkPhase[i] = phasesB[i];
    }
    std::string block = hud->save();
    EXPECT_EQ(block, other.save()) << "the phases leave no trace in the stored block";

    ASSERT_EQ(other.load(block), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settingsOf(other).blinkPhase[i], phasesB[i]) << "blinker " << i;

    FilterInstance fresh(*host);
    ASSERT_EQ(fresh.load(block), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settingsOf(fresh).blinkPhase[i], -1) << "blinker " << i;
}

// Copying differs from saving and loading here: it takes the running phase along. The copy starts
// at 1 and frame 1 flips it to hidden, whereas a fresh phase of -1 would have flipped to shown.
TEST_F(LiveItems, CopyCarriesThePhases)
{
    HudSettings &s = settings();
    s.blinkerOn[0] = 1;
    s.blinker[0] = {0, 0, 1, 1};
    frame(0);
    ASSERT_EQ(s.blinkPhase[0], 1);
    FilterInstance copy(*host);
    ASSERT_EQ(copy.copyFrom(*hud), 0);
    EXPECT_EQ(settingsOf(copy).blinkPhase[0], 1);
    Frame image(320, 240);
    // The copy is processed directly because frame() renders the fixture's own instance, which
    // would flip the original's phase and spoil the last check.
    copy.process(image, 1, 0.0);
    EXPECT_FALSE(lit(image, 0, 0));
    EXPECT_EQ(s.blinkPhase[0], 1) << "the original is not touched by the copy's frame";
}

// ---------------------------------------------------------------------------
// Radar

namespace {

// The base for the radar tests: centre (100, 80), radius 10, one-pixel dots. A contact's offsets
// are a and b, camera minus item on the two scanned axes, and its dot lands at (cx - a, cy + b).
// An item at x 4, z -2 with the camera at the origin has a = -4 and b = 2, so it shows at (104,
// 82).
struct RadarFixture : LiveItems {
    void reset() override
    {
        LiveItems::reset();
        HudSettings &s = settings();
        s.radarOn = 1;
        s.radarCx = 100;
        s.radarCy = 80;
        s.radarR = 10;
        s.radarTl = 0; // no sweep: only the dots are drawn
        s.radarDot = 1;
        s.radarRgb = {0, 255, 0};
        item(1, ItemType::Camera); // the scene's first camera, at the origin
    }
};

// A row without a dot becomes the empty set, which demands a wholly black frame.
PixelSet dotAt(std::optional<Pixel> dot)
{
    return dot ? PixelSet{*dot} : PixelSet{};
}

} // namespace

TEST_F(RadarFixture, ContactsInsideTheTruncatedRadiusAreDrawn)
{
    // The offsets are whole numbers by the time the distance is taken, and the distance itself is
    // truncated before it is compared with the radius. So (7, 8) still counts as 10, while (0.7,
    // -0.7) becomes (0, 0) and fits even radius 0.
    struct Row {
        int32_t r;
        double x, z;
        std::optional<Pixel> dot;
    } rows[] = {
        {10, 10, 0, Pixel(110, 80)},   // exactly R
        {10, 11, 0, std::nullopt},     // R + 1
        {10, -10, 0, Pixel(90, 80)},
        {10, 0, 10, Pixel(100, 70)},   // larger second axis is drawn higher
        {10, 0, -11, std::nullopt},
        {10, 6, 8, Pixel(106, 72)},
        {9, 6, 8, std::nullopt},       // distance exactly R + 1, no leg beyond R
        {10, 7, 8, Pixel(107, 72)},    // sqrt(113) = 10.6 truncates to 10
        {10, 8, 7, Pixel(108, 73)},
        {10, 8, 8, std::nullopt},      // sqrt(128) = 11.3
        {10, 10.9, 0, Pixel(110, 80)}, // the item coordinate truncates first
        {10, -10.9, 0.5, Pixel(90, 80)},
        {0, 0.7, -0.7, Pixel(100, 80)}, // radius 0 still holds the centre
        {0, 1, 0, std::nullopt},
        {-1, 0, 0, std::nullopt},       // a negative radius holds nothing
        {INT32_MIN, 0, 0, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("radius " + std::to_string(row.r) + ", item at x " + std::to_string(row.x) +
                     " z " + std::to_string(row.z));
        reset();
        settings().radarR = row.r;
        settings().radarScan[3] = 5;
        // The y of 99 lies far beyond every radius in the table, so a dot appears only if the
        // default scan plane leaves y out.
        place(5, row.x, 99.0, row.z);
        EXPECT_TRUE(samePixels(dotAt(row.dot), litPixels(frame(0))));
    }
}

// The item coordinate is divided and truncated before it is subtracted from the truncated camera
// coordinate. In the second row 21 / 2 gives 10 and 10.8 gives 10, so a is 0. Dividing the
// difference instead would put the first row's dot at the centre, not at 95. A negative range
// mirrors the contact: 3 / -1 = -3 gives a = 3 and column 97.
TEST_F(RadarFixture, RangeDividesOnlyTheItemCoordinate)
{
    struct Row {
        double range;
        double camera[3], item[3];
        Pixel dot;
    } rows[] = {
        {2.0, {10, 0, 0}, {10, 0, 0}, {95, 80}},    // a = 10 - 5
        {2.0, {10.8, 0, 3.9}, {21, 0, 7}, {100, 80}}, // 10 - 10, 3 - 3
        {0.5, {0, 0, 0}, {3, 0, 0}, {106, 80}},
        {-1.0, {0, 0, 0}, {3, 0, 2}, {97, 82}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("range " + std::to_string(row.range));
        reset();
        settings().radarRange = row.range;
        settings().radarScan[0] = 5;
        // Item 1 already exists as the camera, so this only moves it: item() looks the id up first
        // and ignores its type argument for an item it finds.
        place(1, row.camera[0], row.camera[1], row.camera[2]);
        place(5, row.item[0], row.item[1], row.item[2]);
        EXPECT_TRUE(samePixels({row.dot}, litPixels(frame(0))));
    }
}

// The item's coordinates 3, 5 and 7 all differ, so the dot tells which two were read: axis 0 scans
// x and z, axis 1 x and y, and axis 2 y and z. Values outside 0 to 2, on either side, behave like
// 2.
TEST_F(RadarFixture, AxisPicksTheScanPlane)
{
    struct Row {
        int32_t axis;
        Pixel dot;
    } rows[] = {{0, {103, 73}}, {1, {103, 75}}, {2, {105, 73}}, {-1, {105, 73}}, {9, {105, 73}}};
    for (const Row &row : rows) {
        SCOPED_TRACE("axis " + std::to_string(row.axis));
        reset();
        settings().radarR = 20;
        settings().radarAxis = row.axis;
        settings().radarScan[7] = 5;
        place(5, 3, 5, 7);
        EXPECT_TRUE(samePixels({row.dot}, litPixels(frame(0))));
    }
}

TEST_F(RadarFixture, DotSizeIsUnscaledAndItsPlaceScaled)
{
    HudSettings &s = settings();
    s.radarDot = 3;
    s.radarScan[0] = 5;
    place(5, 4, 0, -2); // a = -4, b = 2: base point (104, 82)
    Frame image = frame(0, 0.0, 640, 240); // sx 2, sy 1
    // Only the place is scaled: column 104 becomes 208, and the dot stays 3 x 3 pixels, unlike a
    // blinker, whose side grows with sx.
    EXPECT_TRUE(samePixels(pixelBlock(208, 82, 210, 84), litPixels(image)));
    EXPECT_EQ(image.pixel(208, 82).g, 255);
}

// 2^29 = R and (2^29, 2^15) lies just inside: a^2 + b^2 = (R + 1)^2 - 1, whose
// square root rounds up to R + 1 in double precision.
TEST_F(RadarFixture, DistanceIsDecidedExactlyForLargeOffsets)
{
    // The centres in the big-offset rows are chosen so that a drawn contact would land at or near
    // (40, 30), inside the frame; an empty picture then means rejected, not merely clipped. With
    // coordinates held to the int32 range, two legs of 2^31 have squares adding up to 2^63, one
    // more than int64 holds. Legs of 2^32 - 1 would wrap to 1 or -1 in 32 bits and pass for a
    // contact right beside the centre.
    struct Row {
        const char *name;
        int32_t r, cx, cy;
        double camera[3], item[3];
        std::optional<Pixel> dot;
    } rows[] = {
        {"just inside", 1 << 29, (1 << 29) + 40, 30 - (1 << 15), {0, 0, 0},
         {-(1 << 29), 0, -(1 << 15)}, Pixel(40, 30)},
        {"just outside", 1 << 29, (1 << 29) + 40, 30 - (1 << 15), {0, 0, 0},
         {-(1 << 29), 0, -(1 << 15) - 1}, std::nullopt},
        {"legs of 1.5e9", INT32_MAX, 1500000040, -1499999970, {0, 0, 0}, {-1.5e9, 0, -1.5e9},
         Pixel(40, 30)},
        {"legs of 2^31", INT32_MAX, INT32_MIN + 40, INT32_MIN + 30, {-3e9, 0, 0},
         {0, 0, -2147483648.0}, std::nullopt},
        {"legs beyond 2^32", INT32_MAX, 40, 30, {3e9, 0, -3e9}, {-3e9, 0, 3e9}, std::nullopt},
        {"huge camera and item saturate alike", 10, 100, 80, {1e300, 0, 1e300},
         {1e300, 0, 1e300}, Pixel(100, 80)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        HudSettings &s = settings();
        s.radarR = row.r;
        s.radarCx = row.cx;
        s.radarCy = row.cy;
        s.radarScan[1] = 5;
        place(1, row.camera[0], row.camera[1], row.camera[2]);
        place(5, row.item[0], row.item[1], row.item[2]);
        EXPECT_TRUE(samePixels(dotAt(row.dot), litPixels(frame(0))));
    }
}

TEST_F(RadarFixture, NonFiniteOffsetsSkipTheContact)
{
    // A range of 0 turns the coordinates into infinity or NaN, since 5 / 0 is infinite and 0 / 0
    // is NaN. The contact is then dropped, not saturated to some far offset.
    struct Row {
        const char *name;
        double range, x, z;
    } rows[] = {
        {"range 0", 0.0, 5, 0},      {"range 0 at the camera", 0.0, 0, 0},
        {"infinite x", 1.0, Inf, 0}, {"NaN z", 1.0, 0, NaN},
        {"-inf z", 1.0, 0, -Inf},    {"range NaN", NaN, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        HudSettings &s = settings();
        s.radarRange = row.range;
        s.radarScan[0] = 5;
        s.radarScan[1] = 6;
        place(5, row.x, 0, row.z);
        place(6, 2, 0, 0);
        PixelSet expected;
        // Only in the rows with range 1 does item 6 keep a finite place, (2, 0). A range of 0 or
        // NaN spoils both contacts, and NaN compares unequal to 1.0, so those rows expect an empty
        // frame.
        if (row.range == 1.0)
            expected = {Pixel(102, 80)}; // the finite contact is still drawn
        EXPECT_TRUE(samePixels(expected, litPixels(frame(0))));
        // Four queries are the search for the camera, the camera's position and one position for
        // each of the two entries. A contact can be judged only once its position is known, so
        // skipping it saves no query.
        EXPECT_EQ(report.itemQueries.size(), 4u) << "both entries are still queried";
    }
}

TEST_F(RadarFixture, EmptyEntriesAreNotQueried)
{
    HudSettings &s = settings();
    // An id of 0 marks an empty entry. Items 7 and 9 are not in the scene, but their entries are
    // still queried, in entry order and at the frame's time.
    const ItemId scans[8] = {0, 7, 0, 0, 9, 0, 0, 0};
    for (int k = 0; k < 8; ++k)
        s.radarScan[k] = scans[k];
    frame(3, 0.125);
    std::vector<std::string> expected = {"first 2 under 0", "param 8 of 1 at 0.125",
                                         "param 8 of 7 at 0.125", "param 8 of 9 at 0.125"};
    EXPECT_EQ(describe(report.itemQueries), expected);
}

// The sweep does not depend on contacts. One trail line at frame 0 points straight down from the
// centre to the rim, row 80 to row 90, and the two remaining queries are the camera search and its
// position.
TEST_F(RadarFixture, AllEntriesEmptyStillQueriesTheCameraAndSweeps)
{
    settings().radarTl = 1;
    Frame image = frame(0);
    EXPECT_EQ(report.itemQueries.size(), 2u);
    EXPECT_TRUE(samePixels(pixelBlock(100, 80, 100, 90), litPixels(image)));
}

// The switch outranks both a filled entry and a trail length, and it saves even the camera
// queries.
TEST_F(RadarFixture, RadarOffMakesNoQueryAndDrawsNothing)
{
    HudSettings &s = settings();
    s.radarOn = 0;
    s.radarTl = 5;
    s.radarScan[0] = 5;
    EXPECT_TRUE(litPixels(frame(0)).empty());
    EXPECT_TRUE(report.itemQueries.empty());
}

// One sweep degree is 1/57.3 radian: a quarter turn of 90 of them falls
// just short of pi/2, so the rim at radius 20 truncates to 19 pixels left.
TEST_F(RadarFixture, SweepStartsDownwardAndTurnsClockwise)
{
    // Each row starts from a fresh instance and renders its frame directly, so the angle must come
    // from the frame number times the advance and not from frames seen before. Frame 1 gives 90 /
    // 57.3 = 1.57068 radians: its sine times 20 is just below 20 and truncates to 19, and its
    // cosine truncates to 0, which leaves row 80.
    struct Row {
        int32_t frameNumber;
        PixelSet expected;
    } rows[] = {
        {0, pixelBlock(100, 80, 100, 100)}, // down
        {1, pixelBlock(81, 80, 100, 80)},   // left
        {2, pixelBlock(100, 61, 100, 80)},  // up
        {3, pixelBlock(100, 80, 119, 80)},  // right
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("frame " + std::to_string(row.frameNumber));
        reset();
        settings().radarR = 20;
        settings().radarTl = 1;
        settings().radarSa = 90;
        EXPECT_TRUE(samePixels(row.expected, litPixels(frame(row.frameNumber))));
    }
}

// Line i lies i sweep degrees behind the leading one with opacity 1 - i/4;
// each rim pixel is the line's start, blended twice, and the next pixel in
// is blended once.
TEST_F(RadarFixture, TrailFadesBehindTheLeadingLine)
{
    HudSettings &s = settings();
    s.radarCx = 100;
    s.radarCy = 20;
    // The long radius pulls the lines apart: one degree moves the rim by about 3.5 pixels, to
    // columns 103, 106 and 110 after truncation. At a short radius they would share pixels and
    // their blends would mix.
    s.radarR = 200;
    s.radarTl = 4;
    s.radarRgb = {255, 255, 255};
    Frame image = frame(0);
    struct Row {
        Pixel rim;
        uint8_t twice, once;
    } rows[] = {
        {{100, 220}, 255, 255}, {{103, 219}, 239, 191}, {{106, 219}, 191, 127},
        {{110, 219}, 111, 63},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("rim (" + std::to_string(row.rim.first) + ", " +
                     std::to_string(row.rim.second) + ")");
        EXPECT_EQ(image.pixel(row.rim.first, row.rim.second).r, row.twice);
        EXPECT_EQ(image.pixel(row.rim.first, row.rim.second - 1).r, row.once);
    }
    EXPECT_FALSE(lit(image, 97, 219)) << "the trail follows the sweep, on its right at angle 0";
}

TEST_F(RadarFixture, SweepAngleIsTheWrappingProduct)
{
    // Each call resets the host and returns the picture as plain bytes, so two results can be
    // compared although the instance that drew the first is gone.
    auto sweep = [this](int32_t advance, int32_t frameNumber) {
        reset();
        HudSettings &s = settings();
        s.radarCx = 160;
        s.radarCy = 120;
        s.radarR = 60;
        s.radarTl = 3;
        s.radarSa = advance;
        return rgbOf(frame(frameNumber));
    };
    // The third column is the product reduced to 32 bits: 65536 x 65536 is 2^32 and leaves 0, and
    // 46341 squared is 2147488281, which less 2^32 is -2147479015. With advance 1 the frame number
    // alone is the angle, so the right-hand render needs no wrapping.
    struct Row {
        int32_t advance, frameNumber, wrapped;
    } rows[] = {
        {65536, 65536, 0},
        {-1, INT32_MIN, INT32_MIN},
        {INT32_MAX, 3, INT32_MAX - 2},
        {46341, 46341, -2147479015},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.advance) + " x " + std::to_string(row.frameNumber));
        EXPECT_EQ(sweep(row.advance, row.frameNumber), sweep(1, row.wrapped));
    }
    EXPECT_NE(sweep(1, 0), sweep(1, INT32_MAX)) << "the angles above are told apart";
}

// ---------------------------------------------------------------------------
// Meters

TEST_F(LiveItems, MeterBars)
{
    // The drawn fraction is the scale on the chosen axis over the divisor. Above 1 it is held at
    // 1, as NaN is, but below 0 it has no such limit, so -inf runs off the frame. Length 41 at
    // -0.5 is -20.5, truncated to -20: rows 100 to 120. Positive bars grow up or right from their
    // start, negative ones down or left. Along x, lengths and places take sx: half of 30 is 15,
    // drawn as 30.
    struct Row {
        const char *name;
        int32_t width, height;
        HudMeterItem meter;
        int32_t axis;
        double divide;
        double scale[3];
        PixelSet expected;
    } rows[] = {
        // 640 x 240 from 320 x 240: sx 2, sy 1.
        {"vertical at 1.0", 640, 240, {10, 100, 40, 1, 1}, 0, 1.0, {1, 1, 1},
         pixelBlock(20, 60, 20, 100)},
        {"2.5 draws the full length", 640, 240, {10, 100, 40, 1, 1}, 0, 2.0, {5, 1, 1},
         pixelBlock(20, 60, 20, 100)},
        {"-0.5 vertical: half, truncated, downward", 640, 240, {10, 100, 41, 1, 1}, 0, 2.0,
         {-1, 1, 1}, pixelBlock(20, 100, 20, 120)},
        {"thickness 3 at sx 2: columns 20, 22, 24", 640, 240, {10, 100, 40, 3, 1}, 0, 1.0,
         {1, 1, 1}, [] {
             PixelSet s = pixelBlock(20, 60, 20, 100);
             addPixels(s, pixelBlock(22, 60, 22, 100));
             addPixels(s, pixelBlock(24, 60, 24, 100));
             return s;
         }()},
        {"horizontal half, lines below", 640, 240, {10, 50, 30, 2, 0}, 2, 1.0, {9, 9, 0.5},
         pixelBlock(20, 50, 50, 51)},
        {"horizontal negative grows left", 640, 240, {10, 50, 30, 1, 0}, 0, 1.0, {-0.5, 1, 1},
         pixelBlock(0, 50, 20, 50)},
        {"axis 0", 320, 240, {10, 100, 40, 1, 1}, 0, 1.0, {0.25, 0.5, 0.75},
         pixelBlock(10, 90, 10, 100)},
        {"axis 1", 320, 240, {10, 100, 40, 1, 1}, 1, 1.0, {0.25, 0.5, 0.75},
         pixelBlock(10, 80, 10, 100)},
        {"axis 2", 320, 240, {10, 100, 40, 1, 1}, 2, 1.0, {0.25, 0.5, 0.75},
         pixelBlock(10, 70, 10, 100)},
        {"axis 7 is Z", 320, 240, {10, 100, 40, 1, 1}, 7, 1.0, {0.25, 0.5, 0.75},
         pixelBlock(10, 70, 10, 100)},
        {"axis -1 is Z", 320, 240, {10, 100, 40, 1, 1}, -1, 1.0, {0.25, 0.5, 0.75},
         pixelBlock(10, 70, 10, 100)},
        {"divide 0, +inf: full", 320, 240, {10, 100, 40, 1, 1}, 0, 0.0, {3, 1, 1},
         pixelBlock(10, 60, 10, 100)},
        {"divide 0, NaN: full", 320, 240, {10, 100, 40, 1, 1}, 0, 0.0, {0, 1, 1},
         pixelBlock(10, 60, 10, 100)},
        {"divide 0, -inf: saturates off the frame", 320, 240, {10, 100, 40, 1, 1}, 0, 0.0,
         {-3, 1, 1}, pixelBlock(10, 100, 10, 239)},
        {"length 0 times -inf: a bar of no length", 320, 240, {10, 100, 0, 1, 1}, 0, 0.0,
         {-3, 1, 1}, pixelBlock(10, 100, 10, 100)},
        {"thickness 0", 320, 240, {10, 100, 40, 0, 1}, 0, 1.0, {1, 1, 1}, {}},
        {"thickness -3", 320, 240, {10, 100, 40, -3, 1}, 0, 1.0, {1, 1, 1}, {}},
        {"columns left of the frame", 640, 240, {-5, 100, 10, 10, 1}, 0, 1.0, {1, 1, 1}, [] {
             PixelSet s;
             // The ten base columns -5 to 4 land on -10 to 8 in steps of 2. Those left of the
             // frame are dropped and the rest keep their places, so the bar does not shift right
             // to make up for them.
             for (int32_t x = 0; x <= 8; x += 2)
                 addPixels(s, pixelBlock(x, 90, x, 100));
             return s;
         }()},
        {"sx 0.5 from x -3", 160, 120, {-3, 100, 20, 10, 1}, 0, 1.0, {1, 1, 1},
         pixelBlock(0, 40, 3, 50)},
        {"huge thickness", 640, 240, {0, 100, 10, INT32_MAX, 1}, 0, 1.0, {1, 1, 1}, [] {
             PixelSet s;
             // Lines are one pixel wide however large sx is, so the odd columns stay dark. The
             // thickness has to be cut to the frame before lines are drawn, or this row would loop
             // about two billion times.
             for (int32_t x = 0; x < 640; x += 2)
                 addPixels(s, pixelBlock(x, 90, x, 100));
             return s;
         }()},
        {"huge thickness ending left of the frame", 640, 240, {INT32_MIN, 100, 10, INT32_MAX, 1},
         0, 1.0, {1, 1, 1}, {}},
        {"huge thickness, horizontal", 320, 240, {0, -100, 20, INT32_MAX, 0}, 0, 1.0, {1, 1, 1},
         pixelBlock(0, 0, 20, 239)},
        {"huge length", 320, 240, {10, 100, INT32_MAX, 1, 1}, 0, 1.0, {1, 1, 1},
         pixelBlock(10, 0, 10, 100)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        HudSettings &s = settings();
        s.meterOn[1] = 1;
        s.meter[1] = row.meter;
        s.meterItem[1] = 3;
        s.meterAxis[1] = row.axis;
        s.meterDivide[1] = row.divide;
        scaleOf(3, row.scale[0], row.scale[1], row.scale[2]);
        EXPECT_TRUE(samePixels(row.expected, litPixels(frame(0, 0.0, row.width, row.height))));
    }
}

TEST_F(LiveItems, ThreeMetersUseTheirOwnFields)
{
    HudSettings &s = settings();
    for (int m = 0; m < 3; ++m) {
        s.meterOn[m] = 1;
        s.meter[m] = {10 + 10 * m, 100, 40, 1, 1};
        s.meterItem[m] = 20 + m;
        s.meterAxis[m] = m;
        s.meterDivide[m] = m + 1.0;
        s.meterRgb[m] = {0, 0, 50 * (m + 1)};
        double scale[3] = {1, 1, 1};
        // For meter 1 this is a scale of 1.0 over a divisor of 2. Half of length 40 is 20, hence
        // rows 80 to 100 for all three bars.
        scale[m] = 0.5 * (m + 1); // v = 0.5 for every meter
        scaleOf(20 + m, scale[0], scale[1], scale[2]);
    }
    Frame image = frame(0, 2.5);
    PixelSet expected;
    for (int m = 0; m < 3; ++m) {
        addPixels(expected, pixelBlock(10 + 10 * m, 80, 10 + 10 * m, 100));
        EXPECT_EQ(image.pixel(10 + 10 * m, 90).b, 50 * (m + 1)) << "meter " << m;
    }
    EXPECT_TRUE(samePixels(expected, litPixels(image)));
    std::vector<std::string> queries = {"param 6 of 20 at 2.5", "param 6 of 21 at 2.5",
                                         "param 6 of 22 at 2.5"};
    EXPECT_EQ(describe(report.itemQueries), queries);
}

// A meter needs both its switch and an item id; with either one lacking it is neither queried nor
// drawn.
TEST_F(LiveItems, MeterWithoutSwitchOrItemIsNotQueried)
{
    HudSettings &s = settings();
    s.meterOn[0] = 1; // no item
    s.meterItem[1] = 4; // not switched on
    s.meter[0] = s.meter[1] = {10, 100, 40, 1, 1};
    EXPECT_TRUE(litPixels(frame(0)).empty());
    EXPECT_TRUE(report.itemQueries.empty());
}

// ---------------------------------------------------------------------------
// Coordinate read-outs

namespace {

// The pixels of texts drawn with the digit font, as the read-outs should be.
std::vector<uint8_t> textImage(int32_t width, int32_t height, int32_t scale,
                               const std::vector<std::pair<Pixel, std::string>> &texts,
                               const uint8_t colour[3])
{
    // hudDrawText takes no canvas argument, so the canvas has to exist before the text is drawn.
    TestCanvas canvas(width, height, scale);
    for (const auto &text : texts)
        hudDrawText(text.first.first, text.first.second, text.second.c_str(), colour);
    // Guards the comparison: if the font drew nothing, a black frame would match this picture and
    // the read-out tests would pass emptily. It is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_FALSE(canvas.litPixels().empty());
    return canvas.rgb();
}

} // namespace

TEST_F(LiveItems, ReadOutText)
{
    // Digit setting 0 shows four digits, 1 shows six, and 2 or anything outside 0 to 2 shows
    // eight. The sign and the fraction are dropped. Large values stop at a cap that can be below
    // what the digits could hold: 99999 with six digits, and with eight 9999999 for read-outs 0
    // and 2 but 99999999 for read-out 1. Infinities and NaN show the cap. The value -2^31 is
    // listed because its magnitude does not fit in int32.
    struct Row {
        int32_t digits, readOut;
        double value;
        const char *shown;
    } rows[] = {
        {0, 0, -12.7, "0012"},
        {1, 0, -12.7, "000012"},
        {2, 0, -12.7, "00000012"},
        {0, 0, -0.9, "0000"},
        {0, 1, 123456.7, "9999"},
        {1, 1, 123456.7, "099999"},
        {2, 1, 123456.7, "00123456"},
        {2, 1, 99999999.9, "99999999"},
        {2, 1, -1e12, "99999999"},
        {2, 2, 12345678, "09999999"},
        {2, 2, 9999999.9, "09999999"},
        {2, 0, 1e12, "09999999"},
        {2, 0, 2147483648.0, "09999999"},
        {2, 0, -2147483648.0, "09999999"},
        {5, 0, -12.7, "00000012"},
        {5, 1, 123456.7, "00123456"},
        {-1, 2, 1e9, "09999999"},
        {0, 0, NaN, "9999"},
        {1, 1, Inf, "099999"},
        {2, 2, -Inf, "09999999"},
        {1, 2, 4321.0, "004321"},
    };
    const uint8_t colour[3] = {200, 100, 50};
    for (const Row &row : rows) {
        SCOPED_TRACE("digits " + std::to_string(row.digits) + " read-out " +
                     std::to_string(row.readOut) + " value " + std::to_string(row.value));
        reset();
        HudSettings &s = settings();
        s.coordItem = 8;
        s.coordDigits = row.digits;
        s.coordOn[row.readOut] = 1;
        s.coordX[row.readOut] = 7;
        s.coordY[row.readOut] = 9;
        s.coordRgb = {200, 100, 50};
        s.coordDivide = 10.0; // stored, not applied to the read-out
        double position[3] = {0, 0, 0};
        // Only the component under test is nonzero, so a read-out that took the wrong axis would
        // show zeros.
        position[row.readOut] = row.value;
        place(8, position[0], position[1], position[2]);
        EXPECT_EQ(rgbOf(frame(0)), textImage(320, 240, 1, {{{7, 9}, row.shown}}, colour));
    }
}

TEST_F(LiveItems, ThreeReadOutsInTheirPlacesAtTheDigitSize)
{
    HudSettings &s = settings();
    // The digit cells stay 3 pixels although sx is 2; only the text positions follow the frame's
    // scale, so column 150 becomes 300.
    s.digitSize = 2; // cells of 3 pixels
    s.coordItem = 8;
    s.coordDigits = 0;
    const int32_t xs[3] = {10, 10, 150}, ys[3] = {5, 40, 80};
    for (int n = 0; n < 3; ++n) {
        s.coordOn[n] = 1;
        s.coordX[n] = xs[n];
        s.coordY[n] = ys[n];
    }
    s.coordRgb = {0x100 + 9, 8, 7};
    place(8, 1, -22, 333.9);
    const uint8_t colour[3] = {9, 8, 7};
    // 640 x 240: positions scale by sx 2, sy 1.
    EXPECT_EQ(rgbOf(frame(0, 0.0, 640, 240)),
              textImage(640, 240, 3, {{{20, 5}, "0001"}, {{20, 40}, "0022"}, {{300, 80}, "0333"}},
                        colour));
    // One position query serves all three read-outs.
    EXPECT_EQ(describe(report.itemQueries), std::vector<std::string>{"param 8 of 8 at 0"});
}

TEST_F(LiveItems, NoReadOutWithoutItem)
{
    HudSettings &s = settings();
    s.coordOn[0] = s.coordOn[1] = s.coordOn[2] = 1;
    EXPECT_TRUE(litPixels(frame(0)).empty());
    EXPECT_TRUE(report.itemQueries.empty());
}

// Unlike a meter, the coordinate item is queried on its id alone; the three switches decide only
// what is drawn.
TEST_F(LiveItems, ItemIsQueriedEvenWithEveryReadOutOff)
{
    settings().coordItem = 8;
    EXPECT_TRUE(litPixels(frame(0)).empty());
    EXPECT_EQ(report.itemQueries.size(), 1u);
}

// ---------------------------------------------------------------------------
// The query budget

TEST_F(LiveItems, AFrameMakesAtMostFifteenItemQueries)
{
    // The total is one for the horizon, two for the radar's camera, eight contacts, three meters
    // and one coordinate item, which makes 15, or 14 without the horizon. Blinkers ask nothing.
    for (bool horizon : {false, true}) {
        SCOPED_TRACE(horizon ? "with the horizon" : "live items only");
        reset();
        HudSettings &s = settings();
        for (int i = 0; i < 4; ++i) {
            s.blinkerOn[i] = 1;
            s.blinker[i] = {i, 0, 1, 1};
        }
        s.radarOn = 1;
        s.radarTl = 2;
        s.radarR = 30;
        for (int k = 0; k < 8; ++k)
            s.radarScan[k] = 30 + k;
        for (int m = 0; m < 3; ++m) {
            s.meterOn[m] = 1;
            s.meterItem[m] = 40 + m;
            s.meter[m] = {50, 50, 10, 1, 1};
        }
        s.coordItem = 50;
        s.coordOn[0] = s.coordOn[1] = s.coordOn[2] = 1;
        s.horizonItem = horizon ? 60 : 0;
        // The camera gets an id that no other entry uses, so the expected list shows that the
        // position asked for is that of the camera the search found.
        item(70, ItemType::Camera);
        frame(4, 0.75);

        // The order matters as well as the number: horizon first, then radar, meters and
        // read-outs. A new query or a moved drawing step changes this list.
        std::vector<std::string> expected;
        if (horizon)
            expected.push_back("param 5 of 60 at 0.75");
        expected.push_back("first 2 under 0");
        expected.push_back("param 8 of 70 at 0.75");
        for (int k = 0; k < 8; ++k)
            expected.push_back("param 8 of " + std::to_string(30 + k) + " at 0.75");
        for (int m = 0; m < 3; ++m)
            expected.push_back("param 6 of " + std::to_string(40 + m) + " at 0.75");
        expected.push_back("param 8 of 50 at 0.75");

        EXPECT_EQ(report.itemQueries.size(), horizon ? 15u : 14u);
        EXPECT_EQ(describe(report.itemQueries), expected);
    }
}
