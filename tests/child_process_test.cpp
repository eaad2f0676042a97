// What a child process is given of ours: its pipes, and nothing else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <span>
#include <string>

#include "standin/process/child_process.h"

namespace {

using standin::ChildProcess;

TEST(ChildProcess, HoldsNoDescriptorOfOursOpenedWithoutCloseOnExec)
{
    // As a library opens one: an accepted socket, say.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // cat runs until its input ends, so it is alive while we look.
    ChildProcess child({"cat"}, ChildProcess::Pipe::both);
    close(ends[1]);
    // Our write end was the only one unless the child holds a copy: the
    // read end then sees the end at once, with the child still running.
    pollfd p{ends[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "the child holds the pipe's write end";
    char byte;
    EXPECT_EQ(read(ends[0], &byte, 1), 0);
    close(ends[0]);

    // Its own pipes still work.
    const std::string line = "through the pipes\n";
    ASSERT_TRUE(child.write(std::as_bytes(std::span(line))));
    std::string echoed(line.size(), '\0');
    EXPECT_EQ(child.read(std::as_writable_bytes(std::span(echoed))), line.size());
    EXPECT_EQ(echoed, line);
    child.closePipe();
    EXPECT_EQ(child.wait(), 0);
}

} // namespace
