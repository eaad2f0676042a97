// Signals leave nothing behind: a registered file or folder is removed and
// the process ends as the signal would have; hud, stopped by any of the
// signals it owns at any moment of a render, leaves only whole frames in its
// output folder and nothing in its temporary folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/temp_dir.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

const char *signalName(int signal)
{
    return sigabbrev_np(signal);
}

// A program run directly (so that a signal reaches it and no shell) through
// prlimit: no core file, at most fileLimit bytes a file, TMPDIR=tmp.
class Process {
public:
    Process(const fs::path &folder, const fs::path &tmp, std::vector<std::string> args,
            const std::string &fileLimit = "unlimited")
    {
        std::vector<std::string> words = {"prlimit", "--core=0", "--fsize=" + fileLimit};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"TMPDIR=" + tmp.string()};
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0)
                env.emplace_back(*e);
        std::vector<char *> envp;
        for (std::string &entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        errName_ = (tmp.parent_path() / (tmp.filename().string() + "-err")).string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errName_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(posix_spawnp(&pid_, "prlimit", &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove(errName_, ignored);
    }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    void send(int signal) const { kill(pid_, signal); }
    // The raw wait status.
    int wait()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    std::string errors() const { return TempDir::read(errName_); }

private:
    pid_t pid_ = -1;
    std::string errName_;
};

std::string describe(int status)
{
    if (WIFSIGNALED(status))
        return std::string("killed by ") + signalName(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

bool killedBy(int status, int signal)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// ---- The owner in a process of its own ------------------------------------

struct RemovalRow {
    int signal;
    const char *kind;
};

TEST(SignalOwner, RemovesWhatIsRegisteredAndEndsAsTheSignalWould)
{
    const RemovalRow rows[] = {
        {SIGINT, "file"},    {SIGTERM, "folder"}, {SIGHUP, "file"},
        {SIGQUIT, "folder"}, {SIGXFSZ, "folder"}, {SIGTERM, "file"},
    };
    for (const RemovalRow &row : rows) {
        SCOPED_TRACE(std::string(signalName(row.signal)) + " " + row.kind);
        TempDir dir;
        std::ofstream(dir / "kept") << "not registered";
        Process probe(dir.path(), dir.path(),
                      {HUD_SIGNAL_PROBE, "remove", row.kind, "made", std::to_string(row.signal)});
        const int status = probe.wait();
        EXPECT_TRUE(killedBy(status, row.signal)) << describe(status);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"kept"});
    }
}

TEST(SignalOwner, ForgetsWhatIsNoLongerRegistered)
{
    TempDir dir;
    Process probe(dir.path(), dir.path(),
                  {HUD_SIGNAL_PROBE, "forget", "finished", std::to_string(SIGTERM)});
    const int status = probe.wait();
    EXPECT_TRUE(killedBy(status, SIGTERM)) << describe(status);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"finished"});
}

struct StopRow {
    int signal;
    int times;
    int exitCode; // 3: stopped through the request; 0: ended by the signal
};

TEST(SignalOwner, AStopRequestTakesTheFirstInterruptAndASecondEnds)
{
    const StopRow rows[] = {
        {SIGINT, 1, 3}, {SIGTERM, 1, 3}, {SIGHUP, 1, 3}, {SIGINT, 2, 0}, {SIGTERM, 3, 0},
        // Not a request to stop: the process ends, and the folder with it.
        {SIGQUIT, 1, 0}, {SIGXFSZ, 1, 0},
    };
    for (const StopRow &row : rows) {
        SCOPED_TRACE(std::string(signalName(row.signal)) + " x" + std::to_string(row.times));
        TempDir dir;
        Process probe(dir.path(), dir.path(),
                      {HUD_SIGNAL_PROBE, "stop", "made", std::to_string(row.signal),
                       std::to_string(row.times)});
        const int status = probe.wait();
        if (row.exitCode != 0)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == row.exitCode)
                << describe(status);
        else
            EXPECT_TRUE(killedBy(status, row.signal)) << describe(status);
        EXPECT_EQ(dir.list(), std::vector<std::string>{});
    }
}

// ---- hud itself ---------------------------------------------------------------

bool endsAsAPng(const fs::path &file)
{
    const std::string bytes = TempDir::read(file);
    static const std::string end("IEND\xAE\x42\x60\x82", 8);
    return bytes.size() > end.size() && bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

// What was left: anything in the temporary folder, and in the output folder
// anything but whole frames.
std::vector<std::string> leftovers(const TempDir &dir)
{
    std::vector<std::string> left;
    for (const std::string &name : dir.list("tmp"))
        left.push_back("tmp/" + name);
    if (fs::exists(dir / "out")) {
        static const std::regex frame("f_[0-9]{6}\\.png");
        for (const std::string &name : dir.list("out"))
            if (!std::regex_match(name, frame) || !endsAsAPng(dir / "out" / name))
                left.push_back("out/" + name);
    }
    return left;
}

// A render of many small frames, long enough to be signalled in the midst.
std::vector<std::string> longRender(const char *jobs)
{
    return {HUD_BINARY, "render", "--size", "96x64", "--frames", "0-99999",
            "--out", "out/f_%06d.png", "--quiet", "--jobs", jobs};
}

void waitForFrames(const TempDir &dir, std::size_t count)
{
    for (int wait = 0; wait < 1000; ++wait) {
        if (fs::exists(dir / "out") && dir.list("out").size() >= count)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no frames written";
}

struct HudSignalRow {
    int signal;
    const char *jobs;
};

TEST(SignalOwner, HudStoppedDuringARenderLeavesOnlyWholeFrames)
{
    const HudSignalRow rows[] = {
        {SIGINT, "1"}, {SIGTERM, "4"}, {SIGHUP, "4"}, {SIGQUIT, "4"}, {SIGTERM, "32"},
    };
    for (const HudSignalRow &row : rows) {
        SCOPED_TRACE(std::string(signalName(row.signal)) + " --jobs " + row.jobs);
        TempDir dir;
        fs::create_directory(dir / "tmp");
        Process hud(dir.path(), dir / "tmp", longRender(row.jobs));
        waitForFrames(dir, 20);
        hud.send(row.signal);
        const int status = hud.wait();
        EXPECT_TRUE(killedBy(status, row.signal)) << describe(status);
        EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
    }
}

struct FileLimitRow {
    const char *what;
    std::vector<std::string> args;
    std::uintmax_t limit;
    bool killed; // by SIGXFSZ; else a clear error
};

TEST(SignalOwner, HudPastTheFileSizeLimitLeavesNoTemporaryFile)
{
    const std::uintmax_t module = fs::file_size(HUD_MODULE_PATH);
    // Uncompressed frames: each larger than twice the module, so that the
    // module's copies fit the limit and a frame does not.
    const std::string tall = "1024x" + std::to_string(2 * module / 4096 + 16);
    const FileLimitRow rows[] = {
        {"a demo frame, one job", {"--demo", "--jobs", "1"}, 50000, true},
        {"an uncompressed frame, eight jobs",
         {"--size", tall, "--frames", "0-3", "--png-compression", "0", "--jobs", "8"},
         2 * module, true},
        {"the module's copies, eight jobs", {"--demo", "--jobs", "8"}, module / 2, false},
    };
    for (const FileLimitRow &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        fs::create_directory(dir / "tmp");
        std::vector<std::string> args = {HUD_BINARY, "render", "--out", "out/f_%06d.png",
                                         "--quiet"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        Process hud(dir.path(), dir / "tmp", args, std::to_string(row.limit));
        const int status = hud.wait();
        if (row.killed) {
            EXPECT_TRUE(killedBy(status, SIGXFSZ)) << describe(status) << hud.errors();
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << describe(status);
            EXPECT_NE(hud.errors().find("larger than the file size limit (ulimit -f)"),
                      std::string::npos)
                << hud.errors();
        }
        EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(dir / "out") && !dir.list("out").empty());
    }
}

TEST(SignalOwner, HudSignalledAtAnyMomentOfItsStartLeavesNothing)
{
    // From before hud runs to its first frames with 32 jobs: the module's
    // copies are being made and loaded, the first temporary frames opened.
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    int k = 0;
    for (int delay : {0, 1, 2, 4, 7, 10, 15, 20, 30, 40, 55, 70, 90, 120, 160, 220, 300}) {
        const int signal = signals[k++ % 4];
        SCOPED_TRACE(std::string(signalName(signal)) + " after " + std::to_string(delay) + " ms");
        TempDir dir;
        fs::create_directory(dir / "tmp");
        Process hud(dir.path(), dir / "tmp", longRender("32"));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        hud.send(signal);
        const int status = hud.wait();
        EXPECT_TRUE(killedBy(status, signal)) << describe(status);
        EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
    }
}

} // namespace
