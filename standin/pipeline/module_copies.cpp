#include "standin/pipeline/module_copies.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "standin/core/host_error.h"

namespace standin {

namespace {

// Closed on every path out of the constructor that does not keep it.
struct OpenFile {
    int fd;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void cannotCopy(const std::string &module, int error)
{
    std::string reason = std::strerror(error);
    if (error == ENOMEM || error == ENOSPC)
        reason = "not enough memory for a copy of it";
    else if (error == EFBIG)
        reason = "it is larger than the file size limit (ulimit -f) allows; --jobs 1 needs no "
                 "copy";
    throw HostError("cannot copy module " + module + ": " + reason);
}

// A write past the file size limit would end the process with SIGXFSZ.
// Held on this thread, the write fails with EFBIG instead, and the signal
// it leaves pending here is taken back before it is let through again.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld()
    {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        ::pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
    }
    ~FileSizeSignalHeld()
    {
        const timespec now{};
        while (::sigtimedwait(&signal_, nullptr, &now) == SIGXFSZ) {
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld &) = delete;
    FileSizeSignalHeld &operator=(const FileSizeSignalHeld &) = delete;

private:
    sigset_t signal_, previous_;
};

int newCopy(int from, off_t size, const std::string &module)
{
#ifdef MFD_EXEC
    // Kernels that seal in-memory files against running by default are
    // asked for one that may hold code; older ones know no such flag.
    int copy = ::memfd_create("hud-module", MFD_CLOEXEC | MFD_EXEC);
    if (copy < 0 && errno == EINVAL)
        copy = ::memfd_create("hud-module", MFD_CLOEXEC);
#else
    int copy = ::memfd_create("hud-module", MFD_CLOEXEC);
#endif
    if (copy < 0)
        cannotCopy(module, errno);
    OpenFile guard{copy};
    off_t at = 0;
    while (at < size) {
        const ssize_t n = ::sendfile(copy, from, &at, static_cast<size_t>(size - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            cannotCopy(module, n < 0 ? errno : EIO);
    }
    guard.fd = -1;
    return copy;
}

} // namespace

ModuleCopies::ModuleCopies(const std::string &module, std::size_t count)
{
    if (count == 0)
        return;
    OpenFile from{::open(module.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (from.fd < 0 || ::fstat(from.fd, &info) != 0)
        throw HostError("cannot copy module " + module + ": " + std::strerror(errno));
    const FileSizeSignalHeld held;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            files_.push_back(newCopy(from.fd, info.st_size, module));
            paths_.push_back("/proc/self/fd/" + std::to_string(files_.back()));
        }
    } catch (...) {
        for (int fd : files_)
            ::close(fd);
        throw;
    }
}

ModuleCopies::~ModuleCopies()
{
    for (int fd : files_)
        ::close(fd);
}

} // namespace standin
