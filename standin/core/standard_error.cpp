#include "standin/core/standard_error.h"

#include <cstdio>

#ifndef _WIN32
#include <unistd.h>

#include <cerrno>
#endif

namespace standin {

namespace {

thread_local int quietScopes = 0;

#ifndef _WIN32
ssize_t writeUnlessQuiet(void *, const char *bytes, size_t size)
{
    if (quietScopes > 0)
        return static_cast<ssize_t>(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDERR_FILENO, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}
#endif

} // namespace

void ownStandardError()
{
#ifndef _WIN32
    cookie_io_functions_t calls{};
    calls.write = writeUnlessQuiet;
    std::FILE *ours = ::fopencookie(nullptr, "w", calls);
    if (!ours)
        return;
    // Unbuffered as the C library's own: each print is written when made,
    // on the thread that makes it, so that the scope of that thread decides.
    std::setvbuf(ours, nullptr, _IONBF, 0);
    std::fflush(stderr);
    stderr = ours;
#endif
}

QuietLibrary::QuietLibrary()
{
    ++quietScopes;
}

QuietLibrary::~QuietLibrary()
{
    --quietScopes;
}

} // namespace standin
