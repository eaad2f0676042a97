// A one-line frame counter on standard error, only when it is a terminal
// and the render was not asked to be quiet.
#ifndef STANDIN_CLI_PROGRESS_DISPLAY_H
#define STANDIN_CLI_PROGRESS_DISPLAY_H

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace standin {

class TerminalProgress {
public:
    explicit TerminalProgress(bool wanted = true);
    ~TerminalProgress(); // clears the line
    TerminalProgress(const TerminalProgress &) = delete;
    TerminalProgress &operator=(const TerminalProgress &) = delete;

    void update(int64_t rendered, int64_t total);
    void catchUp(int64_t done, int64_t total);

private:
    using Clock = std::chrono::steady_clock;
    void show(int64_t done, int64_t total, bool catchingUp);

    bool active_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
    bool caughtUp_ = false;
};

} // namespace standin

#endif
