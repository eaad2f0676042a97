// A program run as a child process from an argument vector (no shell, so
// no name or value is ever parsed as shell syntax), with pipes to its
// standard input, from its standard output, or both. What it prints on
// standard error (and standard output, when that is not a pipe) is kept in
// memory for the message when it fails, unless it is to print to ours.
// POSIX only.
#ifndef STANDIN_PROCESS_CHILD_PROCESS_H
#define STANDIN_PROCESS_CHILD_PROCESS_H

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace standin {

class ChildProcess {
public:
    enum class Pipe { none, toStdin, fromStdout, both };
    enum class Errors { kept, printed };

    // Starts argv[0], looked up on PATH. Without a pipe to it, the child's
    // standard input is empty. HostError when it cannot be started.
    ChildProcess(std::vector<std::string> argv, Pipe pipe, Errors errors = Errors::kept);
    // Kills a child still running and waits for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Writes all the bytes to the child's standard input; false when the
    // child has stopped reading (it exited), never SIGPIPE.
    bool write(std::span<const std::byte> bytes);
    // Fills the bytes from the child's standard output; the count read,
    // less than asked only at its end.
    size_t read(std::span<std::byte> bytes);
    // Closes our ends of the pipes (end of input for the child).
    void closePipe();

    // Closes the pipe, waits for the child to exit and returns its exit
    // status (128 + N after signal N).
    int wait();
    // Stops the child at once and waits for it.
    void kill();
    // Sends SIGKILL and returns without waiting, so that another thread
    // blocked reading from the child sees its end; the caller makes sure
    // wait() does not run at the same time.
    void killWithoutWaiting() const;

    // What the child printed (standard error, and standard output when it
    // is not a pipe), so far; empty with Errors::printed.
    std::string output() const;

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1; // our ends
    int output_ = -1;                   // in-memory file the child prints into
    int status_ = -1;
};

} // namespace standin

#endif
