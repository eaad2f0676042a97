#include "standin/cli/progress_display.h"

#include <cstdio>
#include <string>

#include "standin/cli/progress_line.h"
#include "standin/core/user_stderr.h"

#ifdef _WIN32
#include <io.h>
#define HUD_ISATTY _isatty
#define HUD_FILENO _fileno
#else
#include <unistd.h>
#define HUD_ISATTY isatty
#define HUD_FILENO fileno
#endif

namespace standin {

namespace {

// A short render shows no line at all, and a long one redraws it a few
// times a second rather than once per frame.
constexpr std::chrono::milliseconds kFirstShown{500};
constexpr std::chrono::milliseconds kRedraw{100};

} // namespace

TerminalProgress::TerminalProgress(bool wanted)
    : active_(wanted && HUD_ISATTY(HUD_FILENO(stderr)) != 0)
{
    // Not stderr itself: while an image codec runs, standard error is turned
    // away from the terminal (see QuietLibrary), and the line must still be
    // drawn.
    if (active_)
        out_ = userStderr();
}

TerminalProgress::~TerminalProgress()
{
    if (shown_) {
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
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
    std::fprintf(out_, "\r\033[K%s", line.c_str());
    std::fflush(out_);
    shown_ = true;
    last_ = now;
}

} // namespace standin
