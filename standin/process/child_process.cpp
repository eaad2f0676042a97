#include "standin/process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "standin/core/host_error.h"

extern char **environ;

namespace standin {

namespace {

// Whole frames go through these pipes: a larger pipe buffer means far fewer
// context switches between us and the child (measured: 1080p RGBA decoding
// runs about a quarter faster with 1 MiB than with the default 64 KiB).
constexpr int kPipeBytes = 1 << 20;

std::string systemError(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

// posix_spawn file actions, released on every path.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions &) = delete;
    FileActions &operator=(const FileActions &) = delete;
    posix_spawn_file_actions_t *get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// A pipe whose ends are close-on-exec, so that two children running at once
// never hold each other's pipe ends open; false when there is none.
bool makePipe(int ends[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    fcntl(ends[0], F_SETPIPE_SZ, kPipeBytes); // only a hint: the default size works too
    return true;
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, Pipe pipe, Errors errors)
{
    if (argv.empty())
        throw HostError("no program to run");
    const bool toStdin = pipe == Pipe::toStdin || pipe == Pipe::both;
    const bool fromStdout = pipe == Pipe::fromStdout || pipe == Pipe::both;
    const auto cannotRun = [&](int error) {
        closePipe();
        if (output_ >= 0)
            ::close(output_);
        return HostError(systemError("cannot run " + argv[0], error));
    };
    if (errors == Errors::kept) {
        output_ = memfd_create("child-output", MFD_CLOEXEC);
        if (output_ < 0)
            throw cannotRun(errno);
    }
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if ((toStdin && !makePipe(in)) || (fromStdout && !makePipe(out))) {
        const int error = errno;
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0)
                ::close(fd);
        throw cannotRun(error);
    }
    toChild_ = in[1];
    fromChild_ = out[0];

    FileActions actions;
    if (toStdin)
        posix_spawn_file_actions_adddup2(actions.get(), in[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (fromStdout)
        posix_spawn_file_actions_adddup2(actions.get(), out[1], STDOUT_FILENO);
    else if (output_ >= 0)
        posix_spawn_file_actions_adddup2(actions.get(), output_, STDOUT_FILENO);
    if (output_ >= 0)
        posix_spawn_file_actions_adddup2(actions.get(), output_, STDERR_FILENO);
    // Nothing else goes along: libraries open descriptors without
    // close-on-exec (Boost.Asio's accepted sockets among them), and a child
    // holding one keeps a connection open after we have closed it.
    posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);

    std::vector<char *> args;
    for (std::string &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const int error = posix_spawnp(&pid_, args[0], actions.get(), nullptr, args.data(), environ);
    for (int fd : {in[0], out[1]})
        if (fd >= 0)
            ::close(fd);
    if (error != 0) {
        pid_ = -1;
        throw cannotRun(error);
    }
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0)
        kill();
    closePipe();
    if (output_ >= 0)
        ::close(output_);
}

bool ChildProcess::write(std::span<const std::byte> bytes)
{
    // A child that exits early would raise SIGPIPE, which kills the whole
    // program; it is blocked here and any pending one taken back, so that
    // the failure comes back as EPIPE. The mask is per thread.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool ok = toChild_ >= 0;
    while (ok && !bytes.empty()) {
        const ssize_t n = ::write(toChild_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    if (!ok) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

size_t ChildProcess::read(std::span<std::byte> bytes)
{
    size_t got = 0;
    while (fromChild_ >= 0 && got < bytes.size()) {
        const ssize_t n = ::read(fromChild_, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

void ChildProcess::closePipe()
{
    for (int *fd : {&toChild_, &fromChild_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

int ChildProcess::wait()
{
    closePipe();
    if (pid_ > 0) {
        int raw = 0;
        while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    return status_;
}

void ChildProcess::kill()
{
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
    wait();
}

void ChildProcess::killWithoutWaiting() const
{
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
}

std::string ChildProcess::output() const
{
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = pread(output_, buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

} // namespace standin
