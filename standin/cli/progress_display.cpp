#include "standin/cli/progress_display.h"

#include <cstdio>
#include <string>

#include "standin/cli/progress_line.h"

#ifdef _WIN32
#include <io.h>
#define HUD_ISATTY _isatty
#else
#include <unistd.h>
#define HUD_ISATTY isatty
#endif

namespace standin {

namespace {

// A short render shows no line at all, and a long one redraws it a few
// times a second rather than once per frame.
constexpr std::chrono::milliseconds kFirstShown{500};
constexpr std::chrono::milliseconds kRedraw{100};

} // namespace

TerminalProgress::TerminalProgress(bool wanted)
    // Descriptor 2 itself: the stream `stderr` is one without a descriptor
    // of its own (see standin/core/standard_error.h).
    : active_(wanted && HUD_ISATTY(2) != 0)
{
}

TerminalProgress::~TerminalProgress()
{
    if (shown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

void TerminalProgress::update(int64_t rendered, int64_t total)
{
    if (!caughtUp_) {
        // The rate counts rendered frames only, from the first of them.
        caughtUp_ = true;
        start_ = Clock::now();
    }
    show(rendered, total, false);
}

void TerminalProgress::catchUp(int64_t done, int64_t total)
{
    show(done, total, true);
}

void TerminalProgress::show(int64_t done, int64_t total, bool catchingUp)
{
    if (!active_)
        return;
    const Clock::time_point now = Clock::now();
    if (!shown_ && now - start_ < kFirstShown)
        return;
    if (shown_ && now - last_ < kRedraw && done != total)
        return;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line = progressLine(done, total, seconds, catchingUp);
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    shown_ = true;
    last_ = now;
}

} // namespace standin
