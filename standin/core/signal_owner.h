// The one handler of SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGXFSZ in the
// process.
//
// Each of them removes every file and folder registered below and then
// ends the process as the signal would have without us: the same exit
// status, and a core dump where that signal makes one. While a StopOnSignal
// lives, SIGINT, SIGTERM and SIGHUP ask it to stop instead, and a second one
// ends the process as above. A signal the process was started with ignored
// (nohup, a background job) stays ignored, and a handler someone else set
// first is left in place. The handler is installed by the first object
// below. On Windows nothing is removed on a signal.
#ifndef STANDIN_CORE_SIGNAL_OWNER_H
#define STANDIN_CORE_SIGNAL_OWNER_H

#include <functional>
#include <memory>
#include <string>

namespace standin {

// A temporary file or folder that no signal leaves behind. Register it
// before making it and call made() on the same thread once it exists, so
// that there is no moment at which it exists unregistered.
class RemovedOnSignal {
public:
    // A folder goes with everything in it.
    enum class Kind { file, folder };

    // Does not return while a signal is ending the process: the path is
    // then never made.
    RemovedOnSignal(const std::string &path, Kind kind);
    // Forgets the path; what is on the disk is the owner's to remove.
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal &) = delete;
    RemovedOnSignal &operator=(const RemovedOnSignal &) = delete;

    // When a signal is already ending the process, the removal may have run
    // before the path was made: it is removed here, and made() does not
    // return. Otherwise it returns at once.
    void made();

private:
    int slot_ = -1;
    bool madeYet_ = false;
};

// While alive, SIGINT, SIGTERM and SIGHUP call `stop` on a thread of this
// object's, once; a second such signal ends the process. One at a time.
class StopOnSignal {
public:
    explicit StopOnSignal(std::function<void()> stop);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal &) = delete;
    StopOnSignal &operator=(const StopOnSignal &) = delete;

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher_;
};

} // namespace standin

#endif
