// The progress line on a terminal (a pseudo-terminal as standard error).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "standin/cli/progress_display.h"
#include "standin/core/standard_error.h"

namespace {

// Standard error on a fresh pseudo-terminal for the object's life.
class TerminalStderr {
public:
    TerminalStderr()
    {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            return;
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(slave_, 2);
    }
    ~TerminalStderr()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
        }
        for (int fd : {master_, slave_})
            if (fd >= 0)
                ::close(fd);
    }
    TerminalStderr(const TerminalStderr &) = delete;
    TerminalStderr &operator=(const TerminalStderr &) = delete;

    bool open() const { return saved_ >= 0; }
    std::string shown() const
    {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    int master_ = -1, slave_ = -1, saved_ = -1;
};

TEST(ProgressDisplay, TheLineReachesTheTerminalWhileAnImageCodecRuns)
{
    TerminalStderr terminal;
    if (!terminal.open())
        GTEST_SKIP() << "no pseudo-terminal";
    {
        standin::TerminalProgress progress;
        progress.update(1, 10);
        // The line shows only once a render has run for a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        // As a parallel lane encoding a frame meanwhile.
        std::promise<void> quieted, drawn;
        std::thread lane([&] {
            standin::QuietLibrary codec;
            quieted.set_value();
            drawn.get_future().wait();
        });
        quieted.get_future().wait();
        progress.update(3, 10);
        drawn.set_value();
        lane.join();
    }
    EXPECT_NE(terminal.shown().find("hud: frame 3 of 10"), std::string::npos);
}

} // namespace
