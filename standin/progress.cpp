/*
 * Keeps one frame-count line on standard error, rewriting it in place and erasing it when the
 * object goes.
 */
#include "standin/progress.h"

#include <cstdio>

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

TerminalProgress::TerminalProgress() : active_(HUD_ISATTY(HUD_FILENO(stderr)) != 0) {}

TerminalProgress::~TerminalProgress()
{
    // Nothing is erased unless update() wrote something, so redirected output gets no escape
    // codes.
    if (shown_)
        std::fputs("\r\033[K", stderr);
}

void TerminalProgress::update(int64_t rendered, int64_t total)
{
    if (!active_)
        return;
    if (total > 0)
        std::fprintf(stderr, "\rhud: frame %lld of %lld", static_cast<long long>(rendered),
                     static_cast<long long>(total));
    else
        std::fprintf(stderr, "\rhud: frame %lld", static_cast<long long>(rendered));
    // The text ends without a newline, so only a flush shows it promptly.
    std::fflush(stderr);
    shown_ = true;
}

} // namespace standin
