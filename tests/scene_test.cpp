// Scene channels: keys held before the first and after the last, linear
// between.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "standin/core/standin.h"

using standin::Vec3;

// Covers times before, on, between and after the keys, and then channels with one key and with
// none.
TEST(SceneChannel, SamplesHoldAndInterpolate)
{
    // At frame 10, a third of the way from 0 to 30, the value is 10 + 30 / 3 = 20 and -1 + 3 / 3 =
    // 0. A frame that is not a number gets the first key's value.
    standin::Channel keys = {{-10, {0, 100, -1}}, {0, {10, 0, -1}}, {30, {40, 0, 2}}};
    struct Row {
        double frame;
        Vec3 expected;
    } rows[] = {
        {-1000, {0, 100, -1}}, {-10, {0, 100, -1}}, {-5, {5, 50, -1}}, {0, {10, 0, -1}},
        {10, {20, 0, 0}},      {29.7, {39.7, 0, 1.97}}, {30, {40, 0, 2}},  {1e9, {40, 0, 2}},
        {std::nan(""), {0, 100, -1}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("frame " + std::to_string(row.frame));
        // The fallback of sevens must not show up here, since the channel has keys.
        Vec3 v = standin::sampleChannel(keys, row.frame, {7, 7, 7});
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], row.expected[i], 1e-12) << "component " << i;
    }
    // Only a channel without keys gives the fallback.
    EXPECT_EQ(standin::sampleChannel({}, 3, {7, 8, 9}), (Vec3{7, 8, 9}));
    EXPECT_EQ(standin::sampleChannel({{5, {1, 2, 3}}}, -4, {7, 8, 9}), (Vec3{1, 2, 3}));
}

// The step between two keys is brought within half a turn, and the result is not wrapped back: 359
// to 1 is a step of 2, so halfway is 360. From 720 to 10 the step is -710 + 720 = 10, giving 725.
// Exactly 180 keeps its written direction.
TEST(SceneChannel, AnglesTurnTheShortWayRound)
{
    struct Row {
        double from, to, half; // degrees: the keys, and the value halfway
    } rows[] = {
        {359, 1, 360},  {1, 359, 0},    {170, -170, 180}, {-170, 170, -180},
        {10, 50, 30},   {0, 180, 90},   {0, 400, 20},     {720, 10, 725},
        {-90, 90, 0},   {350, 10, 360},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
        const standin::Channel keys = {{0, {row.from, 0, row.from}}, {2, {row.to, 0, row.to}}};
        const Vec3 half = standin::sampleAngles(keys, 1, {0, 0, 0});
        EXPECT_NEAR(half[0], row.half, 1e-9);
        EXPECT_NEAR(half[2], row.half, 1e-9);
        // The ends are the keys themselves, not some other turn of them.
        EXPECT_EQ(standin::sampleAngles(keys, 0, {0, 0, 0})[0], row.from);
        // Compared up to whole turns, so 1 and 361 both pass for a last key of 1.
        EXPECT_NEAR(std::remainder(standin::sampleAngles(keys, 2, {0, 0, 0})[0] - row.to, 360),
                    0, 1e-9);
    }
}

// The two items turn differently. Keyed in seconds, 350 to 10 goes the short way and passes 360 at
// half time; keyed in frames it runs straight down, so 0.2 s, frame 5 of 25, gives 350 - 340 / 5 =
// 282.
TEST(SceneChannel, ItemsKeyedInSecondsAnswerAtTheirOwnTimes)
{
    standin::Scene scene;
    scene.fps = 25;
    standin::SceneItem frames, seconds;
    frames.id = 1;
    frames.rotation = {{0, {0, 0, 350}}, {25, {0, 0, 10}}};
    seconds.id = 2;
    seconds.keysInSeconds = true;
    // 50 keys a second, faster than the frame rate.
    for (int k = 0; k <= 100; ++k)
        seconds.position.push_back({k * 0.02, {double(k), 0, 0}});
    seconds.rotation = {{0, {0, 0, 350}}, {1, {0, 0, 10}}};
    scene.items = {frames, seconds};
    struct Row {
        ItemId id;
        int32_t code;
        double time, expected; // expected: first position component, or bank in degrees
    } rows[] = {
        {2, ITEM_PARAM_WORLD_POSITION, 0.5, 25},   {2, ITEM_PARAM_WORLD_POSITION, 0.03, 1.5},
        {2, ITEM_PARAM_WORLD_POSITION, 5, 100},    {2, ITEM_PARAM_ROTATION, 0.5, 360},
        {2, ITEM_PARAM_ROTATION, 0.25, 355},       {1, ITEM_PARAM_ROTATION, 0.5, 180},
        {1, ITEM_PARAM_ROTATION, 0.2, 282},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("item " + std::to_string(row.id) + " at " + std::to_string(row.time));
        const Vec3 v = scene.param(row.id, row.code, row.time);
        // param answers in radians, while the rows are in degrees.
        const double got = row.code == ITEM_PARAM_ROTATION ? v[2] * 180 / std::numbers::pi : v[0];
        EXPECT_NEAR(got, row.expected, 1e-9);
    }
    // Key 50 is at 1 s, which is frame 25 at this rate; the other item's key is in frames already
    // and comes back unchanged.
    EXPECT_EQ(scene.keyFrame(scene.items[1], scene.items[1].position[50]), 25);
    EXPECT_EQ(scene.keyFrame(scene.items[0], scene.items[0].rotation[1]), 25);
}
