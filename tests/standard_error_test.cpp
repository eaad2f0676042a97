// An image codec's own lines are kept off standard error only on the thread
// that runs the codec: everything else printed meanwhile, on any thread and
// by any means, reaches the user.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "standin/core/standard_error.h"

namespace {

// The test program owns standard error as hud does, from before main, while
// it has no other thread.
const bool owned = (standin::ownStandardError(), true);

enum class Thread { lane, main };
enum class Way { stdio, descriptor };

struct Row {
    const char *text;
    Thread thread;
    bool inCodec; // printed while the lane is inside a QuietLibrary scope
    Way way;
    bool shown;
};

const Row rows[] = {
    {"codec chatter on the lane", Thread::lane, true, Way::stdio, false},
    {"nested chatter on the lane", Thread::lane, true, Way::stdio, false},
    {"a crash report on the lane", Thread::lane, true, Way::descriptor, true},
    {"a message of the module on another lane", Thread::main, true, Way::stdio, true},
    {"the progress line on another thread", Thread::main, true, Way::descriptor, true},
    {"the lane after its codec", Thread::lane, false, Way::stdio, true},
};

void print(const Row &row)
{
    const std::string line = std::string(row.text) + "\n";
    if (row.way == Way::stdio) {
        std::fputs(line.c_str(), stderr);
    } else {
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    }
}

void printRows(Thread thread, bool inCodec)
{
    for (const Row &row : rows)
        if (row.thread == thread && row.inCodec == inCodec)
            print(row);
}

void runRows()
{
    std::promise<void> quieted, othersDone;
    std::thread lane([&] {
        {
            standin::QuietLibrary codec;
            {
                standin::QuietLibrary inner;
            }
            printRows(Thread::lane, true);
            quieted.set_value();
            othersDone.get_future().wait();
        }
        printRows(Thread::lane, false);
    });
    quieted.get_future().wait();
    printRows(Thread::main, true);
    othersDone.set_value();
    lane.join();
}

TEST(StandardError, ACodecIsQuietedOnItsOwnThreadOnly)
{
    ASSERT_TRUE(owned);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string expected;
    for (const Row &row : rows)
        expected += std::string(row.shown ? "+" : "-") + row.text + "\n";
    // The child prints the rows; its standard error is then matched line by
    // line against what should show.
    EXPECT_EXIT(
        {
            runRows();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        ::testing::Truly([](const std::string &err) {
            bool right = true;
            for (const Row &row : rows) {
                const bool found = err.find(std::string(row.text) + "\n") != std::string::npos;
                if (found != row.shown) {
                    std::fprintf(stdout, "%s: %s\n", row.text, found ? "shown" : "not shown");
                    right = false;
                }
            }
            return right;
        }))
        << expected;
}

} // namespace
