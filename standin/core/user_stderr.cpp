/*
 * Makes the stream once, in a function-local static, so that threads calling for the first time
 * together wait for and share the same one.
 */
#include "standin/core/user_stderr.h"

#ifdef _WIN32
#include <io.h>
#define HUD_DUP _dup
#define HUD_FDOPEN _fdopen
#define HUD_FILENO _fileno
#else
#include <unistd.h>
#define HUD_DUP dup
#define HUD_FDOPEN fdopen
#define HUD_FILENO fileno
#endif

namespace standin {

std::FILE *userStderr()
{
    static std::FILE *const stream = [] {
        // Text already buffered in stderr goes out before the copy's.
        std::fflush(stderr);
        const int fd = HUD_DUP(HUD_FILENO(stderr));
        std::FILE *copy = fd >= 0 ? HUD_FDOPEN(fd, "w") : nullptr;
        if (!copy)
            return stderr;
        std::setvbuf(copy, nullptr, _IONBF, 0);
        return copy;
    }();
    return stream;
}

} // namespace standin
