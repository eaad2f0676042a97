// What the host means the user to read reaches standard error even while an
// image codec's own output is turned away from it, as happens at any moment
// with several render lanes.
#include <cstdio>
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "standin/core/user_stderr.h"
#include "standin/images/library_chatter.h"

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(UserStderr, ReachesTheUserWhileACodecIsQuieted)
{
    // A fresh process, so that the user's copy is taken in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            {
                standin::QuietLibrary codec;
                std::fputs("codec chatter\n", stderr);
                std::fflush(stderr);
                std::fputs("for the user\n", standin::userStderr());
            }
            std::fputs("after the codec\n", stderr);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        AllOf(HasSubstr("for the user\n"), HasSubstr("after the codec\n"),
              Not(HasSubstr("codec chatter"))));
}
