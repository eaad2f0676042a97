// Runs one command and writes its wall time and the peak memory of its
// whole process tree, for bench/compare.sh:
//
//   hud_tree_meter RESULT_FILE COMMAND [ARG...]
//
// RESULT_FILE gets one line, "SECONDS PEAK_KIB PROCESSES". The exit status
// is the command's (128 + the signal when a signal ended it).
//
// GNU time's %M is the largest single process of a tree, which undercounts
// a pipeline or a program with helper processes. Here the tree is sampled
// every few milliseconds from /proc (each thread's children, so a child
// forked from any thread is seen), and the peak is the sum over every
// process seen of its own high-water mark (VmHWM). That is exact for one
// process and an upper bound for a tree whose members peak at different
// moments; the stages of a pipeline live the whole run, so it is close
// there. A process that lives less than one sampling period may be missed.
// The meter is the tree's subreaper, so an orphan stays in the tree.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSamplePeriod = std::chrono::milliseconds(4);

std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator(
             "/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child = 0; list >> child;)
            children.push_back(child);
    }
    return children;
}

// 0 when the process is gone or has no memory of its own (a zombie).
long highWaterKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            std::istringstream fields(line.substr(6));
            long kib = 0;
            fields >> kib;
            return kib;
        }
    }
    return 0;
}

// The process's start time in clock ticks (the 22nd field of its stat), so
// that a pid taken again by a new process counts as another; 0 when gone.
unsigned long long startTime(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The name in parentheses may hold spaces: count fields after it.
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long ticks = 0;
    fields >> ticks;
    return ticks;
}

// The largest high-water mark seen of each process. The mark is read, not
// kept: the kernel's figure may dip a little between reads (its counters
// are summed lazily), so only the largest counts.
class TreePeak {
public:
    void sample(pid_t root)
    {
        std::vector<pid_t> pending{root};
        while (!pending.empty()) {
            pid_t pid = pending.back();
            pending.pop_back();
            record(pid, startTime(pid), highWaterKib(pid));
            for (pid_t child : childrenOf(pid))
                pending.push_back(child);
        }
    }
    long totalKib() const
    {
        long total = 0;
        for (const auto &[process, kib] : marks_)
            total += kib;
        return total;
    }
    size_t processes() const { return marks_.size(); }

private:
    void record(pid_t pid, unsigned long long started, long kib)
    {
        if (kib == 0 || started == 0)
            return;
        long &mark = marks_[{pid, started}];
        mark = std::max(mark, kib);
    }
    std::map<std::pair<pid_t, unsigned long long>, long> marks_;
};

pid_t start(char **argv)
{
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    return pid;
}

int exitCode(int status)
{
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: hud_tree_meter RESULT_FILE COMMAND [ARG...]\n");
        return 2;
    }
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    auto began = Clock::now();
    pid_t root = start(argv + 2);
    if (root < 0) {
        std::perror("fork");
        return 2;
    }

    TreePeak peak;
    std::mutex mutex;
    std::condition_variable stop;
    bool done = false;
    std::thread sampler([&] {
        std::unique_lock lock(mutex);
        while (!done) {
            peak.sample(root);
            stop.wait_for(lock, kSamplePeriod);
        }
    });

    int status = 0;
    rusage usage{};
    while (wait4(root, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    stop.notify_one();
    sampler.join();
    // Orphans handed to us, so that none outlives the measurement unseen.
    while (wait(nullptr) > 0 || errno == EINTR) {
    }

    // The kernel's own figure for the root and what it waited for is a floor.
    long kib = std::max(peak.totalKib(), usage.ru_maxrss);
    std::ofstream result(argv[1]);
    result << seconds << ' ' << kib << ' ' << std::max<size_t>(peak.processes(), 1) << '\n';
    if (!result) {
        std::fprintf(stderr, "hud_tree_meter: cannot write %s\n", argv[1]);
        return 2;
    }
    return exitCode(status);
}
