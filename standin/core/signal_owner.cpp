#include "standin/core/signal_owner.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "standin/core/host_error.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>
#endif

namespace standin {

#ifndef _WIN32

namespace {

constexpr int kOwned[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};

bool asksToStop(int signal)
{
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

// The handler may only make async-signal-safe calls: it reads the paths
// from fixed slots, without a lock. A slot's path belongs to whoever moved
// its state last: its RemovedOnSignal while live, the handler once it has
// begun removing.
enum SlotState : int { kFree, kFilling, kLive, kRemoving };

struct Slot {
    std::atomic<int> state{kFree};
    const char *path = nullptr;
    bool folder = false;
};

constexpr int kSlots = 1024;
Slot slots[kSlots];

std::atomic<bool> ending{false};      // a signal is ending the process
std::atomic<bool> removalDone{false}; // and has removed what was registered
std::atomic<int> beingMade{0};        // registered paths not yet made()
thread_local int beingMadeHere = 0;   // of them, this thread's
std::atomic<bool> stopWanted{false};  // a StopOnSignal lives
std::atomic<bool> stopAsked{false};   // and has been signalled
int wakeRead = -1, wakeWrite = -1;    // the handler's word to the StopOnSignal thread

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// ---- Removal, in async-signal-safe calls only ---------------------------------

// A directory entry as getdents64 lays it out.
constexpr size_t kRecordLength = 16, kType = 18, kName = 19;

void removeInside(int dir, int depth);

void removeEntry(int dir, const char *name, unsigned char type, int depth)
{
    if (type != DT_DIR && ::unlinkat(dir, name, 0) == 0)
        return;
    if (depth >= 16)
        return;
    const int inner = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return;
    removeInside(inner, depth + 1);
    ::close(inner);
    ::unlinkat(dir, name, AT_REMOVEDIR);
}

void removeInside(int dir, int depth)
{
    alignas(8) char buffer[4096];
    // Removing entries while reading the directory may hide some from the
    // read: read it again from the start until a pass finds only . and ..
    for (int pass = 0; pass < 64; ++pass) {
        ::lseek(dir, 0, SEEK_SET);
        bool found = false;
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                unsigned short length;
                std::memcpy(&length, buffer + at + kRecordLength, sizeof length);
                const char *name = buffer + at + kName;
                const auto type = static_cast<unsigned char>(buffer[at + kType]);
                at += length;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                found = true;
                removeEntry(dir, name, type, depth);
            }
        }
        if (!found)
            return;
    }
}

void removePath(const char *path, bool folder)
{
    if (!folder) {
        ::unlink(path);
        return;
    }
    const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        removeInside(dir, 0);
        ::close(dir);
    }
    ::rmdir(path);
}

void removeRegistered()
{
    if (ending.exchange(true)) {
        // Another thread's signal got here first: wait for its removal.
        while (!removalDone.load())
            ::poll(nullptr, 0, 1);
        return;
    }
    for (Slot &slot : slots) {
        int expected = kLive;
        if (slot.state.compare_exchange_strong(expected, kRemoving))
            removePath(slot.path, slot.folder);
    }
    // A path registered but not yet made may be made after the removal
    // above: its thread sees `ending` in made() and removes it itself. The
    // process must not end before it has (ten seconds at most, for a thread
    // stuck in the making; on a busy machine a thread can wait a second for
    // a core). Not for this thread's own: the signal came in its making, and
    // the removal above had it or it was not yet made. A path registered
    // after this count is never made: its constructor sees `ending`.
    for (int wait = 0; wait < 10000 && beingMade.load() > beingMadeHere; ++wait)
        ::poll(nullptr, 0, 1);
    removalDone = true;
}

[[noreturn]] void endBy(int signal)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal); // not reached: the signal's own action ends the process
}

extern "C" void onSignal(int signal)
{
    const int savedErrno = errno;
    if (asksToStop(signal) && stopWanted.load() && !stopAsked.exchange(true)) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t sent = ::write(wakeWrite, &byte, 1);
        errno = savedErrno;
        return;
    }
    removeRegistered();
    endBy(signal);
}

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw HostError(std::string("cannot set up the signal handler: ") +
                            std::strerror(errno));
        wakeRead = ends[0];
        wakeWrite = ends[1];
        // The handler must never wait on a full pipe.
        ::fcntl(wakeWrite, F_SETFL, O_NONBLOCK);
        struct sigaction ours {};
        ours.sa_handler = onSignal;
        ours.sa_flags = SA_RESTART;
        // One owned signal at a time on a thread: a second arriving during
        // the removal would wait on it for ever.
        sigemptyset(&ours.sa_mask);
        for (int signal : kOwned)
            sigaddset(&ours.sa_mask, signal);
        for (int signal : kOwned) {
            struct sigaction now {};
            if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
                ::sigaction(signal, &ours, nullptr);
        }
    });
}

} // namespace

RemovedOnSignal::RemovedOnSignal(const std::string &path, Kind kind)
{
    install();
    char *copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    ++beingMadeHere;
    ++beingMade;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
            slots[i].path = copy;
            slots[i].folder = kind == Kind::folder;
            slots[i].state = kLive;
            slot_ = i;
            // Counted above before this look, so that a signal either finds
            // this path counted and waits for its made(), or has set
            // `ending` and the path must not be made at all: its removal
            // may be over.
            if (ending.load()) {
                --beingMade;
                --beingMadeHere;
                for (;;)
                    ::pause();
            }
            return;
        }
    }
    delete[] copy;
    --beingMade;
    --beingMadeHere;
    throw HostError("more than " + std::to_string(kSlots) + " temporary files at once");
}

RemovedOnSignal::~RemovedOnSignal()
{
    if (!madeYet_) {
        // Never made: nothing for a signal to wait for.
        --beingMade;
        --beingMadeHere;
    }
    Slot &slot = slots[slot_];
    const char *path = slot.path;
    int expected = kLive;
    // A signal that took the slot is ending the process: the path stays its.
    if (slot.state.compare_exchange_strong(expected, kFree))
        delete[] path;
}

void RemovedOnSignal::made()
{
    if (madeYet_)
        return;
    madeYet_ = true;
    if (ending.load())
        removePath(slots[slot_].path, slots[slot_].folder);
    --beingMade;
    --beingMadeHere;
    while (ending.load())
        ::pause();
}

// The thread that waits for the handler's word and calls stop.
struct StopOnSignal::Watcher {
    std::function<void()> stop;
    std::thread thread;
};

StopOnSignal::StopOnSignal(std::function<void()> stop)
    : watcher_(std::make_unique<Watcher>(Watcher{std::move(stop), {}}))
{
    install();
    if (stopWanted.load())
        throw std::logic_error("one StopOnSignal at a time");
    stopAsked = false;
    stopWanted = true;
    watcher_->thread = std::thread([watcher = watcher_.get()] {
        bool called = false;
        for (;;) {
            char bytes[64];
            const ssize_t n = ::read(wakeRead, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (!stopWanted.load() || n <= 0)
                return;
            // A byte left from an earlier StopOnSignal wakes us with nothing asked.
            if (stopAsked.load() && !called) {
                called = true;
                watcher->stop();
            }
        }
    });
}

StopOnSignal::~StopOnSignal()
{
    stopWanted = false;
    const char byte = 0;
    [[maybe_unused]] const ssize_t sent = ::write(wakeWrite, &byte, 1);
    watcher_->thread.join();
}

#else // Windows: no signals to own; the objects only keep their promises' shape.

RemovedOnSignal::RemovedOnSignal(const std::string &, Kind) {}
RemovedOnSignal::~RemovedOnSignal() = default;
void RemovedOnSignal::made() {}

struct StopOnSignal::Watcher {};
StopOnSignal::StopOnSignal(std::function<void()>) {}
StopOnSignal::~StopOnSignal() = default;

#endif

} // namespace standin
