// Filter instances of the built module through the host: lifecycle, the
// save and load states, and process over a real frame.
#include <gtest/gtest.h>

#include <string>

#include "shell/hud_settings.h"
#include "standin/core/standin.h"
#include "tests/test_support.h"

using standin::FilterInstance;
using standin::Frame;
using standin::Host;
using standin::ItemQuery;
using standin::Rgba;

using testsupport::quietHost;
using testsupport::settingsOf;

namespace {

// Pure black, a dark grey, pure colours and white, each with its own alpha.
Frame fixture()
{
    // Ten pixels fill the frame row by row: pixel 7 goes to column 7 % 5 = 2 of row 7 / 5 = 1. The
    // tests below use the same numbering.
    Frame frame(5, 2);
    const Rgba pixels[10] = {{0, 0, 0, 0},   {0, 0, 0, 200},   {1, 0, 0, 0},   {0, 1, 0, 3},
                             {0, 0, 1, 9},   {255, 255, 255, 0}, {8, 8, 8, 128}, {0, 0, 0, 255},
                             {90, 0, 200, 1}, {0, 0, 0, 17}};
    for (int32_t i = 0; i < 10; ++i)
        frame.setPixel(i % 5, i / 5, pixels[i]);
    return frame;
}

} // namespace

// Two instances on one host must have records of their own. Moving a wrapper hands its record
// over, so that only one of the two wrappers destroys it.
TEST(HostInstance, CreateDescribeAndDestroy)
{
    Host host(quietHost());
    FilterInstance a(host), b(host);
    EXPECT_NE(a.raw(), nullptr);
    EXPECT_NE(a.raw(), b.raw());
    EXPECT_EQ(a.description(), "Kelvra HUD v2.5");
    EXPECT_EQ(a.flags(), 0);
    EXPECT_EQ(settingsOf(a).leadValue, 100) << "created with the defaults";

    FilterInstance moved = std::move(a);
    EXPECT_EQ(a.raw(), nullptr) << "the moved-from wrapper destroys nothing";
    EXPECT_EQ(moved.description(), "Kelvra HUD v2.5");
}

TEST(HostInstance, SaveWritesOneFullBlockAndLoadReadsOne)
{
    Host host(quietHost());
    FilterInstance hud(host);
    std::string block = hud.save();
    EXPECT_EQ(block.size(), 4096u);
    // The list has one entry per transfer, so this proves a single write of 4096 bytes and not
    // several that add up to it.
    EXPECT_EQ(hud.lastTransferLengths(), (std::vector<int32_t>{4096}));
    EXPECT_EQ(hud.load(block), 0);
    EXPECT_EQ(hud.lastTransferLengths(), (std::vector<int32_t>{4096}));
    EXPECT_EQ(hud.load(""), 0) << "a short delivery is the module's business";

    FilterInstance other(host);
    // Two separate instances give identical bytes, so a block can hold nothing that belongs to one
    // instance, such as an address. Tests that compare saved designs depend on this.
    EXPECT_EQ(other.save(), FilterInstance(host).save()) << "same record, same block";
}

TEST(HostInstance, CopyCarriesTheWholeRecord)
{
    Host host(quietHost());
    FilterInstance from(host), to(host);
    // The three fields are of different kinds, among them one named spare and a fraction. A copy
    // that picked out only the fields in common use would lose some of them.
    settingsOf(from).blinkPhase[2] = 1;
    settingsOf(from).circle[3].spare = -5;
    settingsOf(from).coordDivide = 0.25;
    EXPECT_EQ(to.copyFrom(from), 0);
    EXPECT_EQ(settingsOf(to).blinkPhase[2], 1);
    EXPECT_EQ(settingsOf(to).circle[3].spare, -5);
    EXPECT_EQ(settingsOf(to).coordDivide, 0.25);
}

TEST(HostInstance, DefaultInstanceHandsEveryPixelBackUnchanged)
{
    Host host(quietHost());
    FilterInstance hud(host);
    const Frame before = fixture();
    Frame frame = before;
    standin::ProcessReport r = hud.process(frame, 0, 0.0);
    EXPECT_EQ(frame, before);
    // One colour write and one alpha write for each of the 5 * 2 pixels, even though no value
    // changes.
    EXPECT_EQ(r.setRgbCalls, 10);
    EXPECT_EQ(r.setAlphaCalls, 10);
    EXPECT_TRUE(r.writesInOrder);
    EXPECT_EQ(r.badCalls, 0);
    // Two rows at four reads each, 8 in all; reading again for every pixel would raise the count.
    EXPECT_EQ(r.readLineCalls, 4 * 2) << "three colour rows and one alpha row per row";
    EXPECT_TRUE(r.itemQueries.empty()) << "a new record queries no item";
    EXPECT_TRUE(r.errors.empty());
}

TEST(HostInstance, HudToAlphaMakesEveryNonBlackPixelOpaque)
{
    Host host(quietHost());
    FilterInstance hud(host);
    settingsOf(hud).hudToAlpha = 1;
    const Frame before = fixture();
    Frame frame = before;
    hud.process(frame, 0, 0.0);
    // Pixels 0, 1, 7 and 9 are pure black and keep their alpha of 0, 200, 255 and 17. The rest
    // become 255, even pixel 2, whose red is only 1: one step in one channel is enough.
    const uint8_t alpha[10] = {0, 200, 255, 255, 255, 255, 255, 255, 255, 17};
    for (int32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE("pixel " + std::to_string(i));
        // The expected colour comes from the untouched copy, so a change to red, green or blue
        // fails too.
        Rgba expected = before.pixel(i % 5, i / 5);
        expected.a = alpha[i];
        EXPECT_EQ(frame.pixel(i % 5, i / 5), expected);
    }
}

TEST(HostInstance, ItemQueriesAreReportedPerFrame)
{
    Host host(quietHost());
    // The id must be the one set as horizonItem below, since the module refers to an item by id.
    host.scene().items.push_back({7, standin::ItemType::Object, "Plane", {}, {}, {}});
    FilterInstance hud(host);
    settingsOf(hud).horizonItem = 7;
    Frame frame(8, 6);
    for (int32_t n : {3, 4}) {
        SCOPED_TRACE("frame " + std::to_string(n));
        standin::ProcessReport r = hud.process(frame, n, n / 30.0);
        // The whole list is compared, so a query repeated or carried over from frame 3 into the
        // report of frame 4 would fail. The time is computed as n / 30.0 on both sides, which
        // makes an exact comparison of doubles sound.
        EXPECT_EQ(r.itemQueries, (std::vector<ItemQuery>{
                                     {ItemQuery::ItemParam, ITEM_PARAM_ROTATION, 7, n / 30.0}}));
        EXPECT_TRUE(host.itemQueries().empty()) << "handed to the report";
    }
}
