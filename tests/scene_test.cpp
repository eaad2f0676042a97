// Scene channels: keys held before the first and after the last, linear
// between.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "standin/core/standin.h"

using standin::Vec3;

TEST(SceneChannel, SamplesHoldAndInterpolate)
{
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
        Vec3 v = standin::sampleChannel(keys, row.frame, {7, 7, 7});
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], row.expected[i], 1e-12) << "component " << i;
    }
    EXPECT_EQ(standin::sampleChannel({}, 3, {7, 8, 9}), (Vec3{7, 8, 9}));
    EXPECT_EQ(standin::sampleChannel({{5, {1, 2, 3}}}, -4, {7, 8, 9}), (Vec3{1, 2, 3}));
}
