#include "standin/images/library_chatter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "standin/core/user_stderr.h"

namespace standin {

namespace {

std::mutex lock;
int open = 0;
int savedStderr = -1;

} // namespace

QuietLibrary::QuietLibrary()
{
    std::lock_guard<std::mutex> guard(lock);
    if (open++ > 0)
        return;
    // Take the user's copy before the first redirect.
    userStderr();
    std::fflush(stderr);
    // An anonymous in-memory file: nothing on disk, gone when closed.
    int sink = ::memfd_create("hud-library-output", MFD_CLOEXEC);
    if (sink < 0)
        return;
    savedStderr = ::dup(2);
    if (savedStderr >= 0)
        ::dup2(sink, 2);
    ::close(sink);
}

QuietLibrary::~QuietLibrary()
{
    std::lock_guard<std::mutex> guard(lock);
    if (--open > 0 || savedStderr < 0)
        return;
    std::fflush(stderr);
    ::dup2(savedStderr, 2);
    ::close(savedStderr);
    savedStderr = -1;
}

} // namespace standin
