// A real `hud studio` process for the tests, its address read from the
// line it prints, with ways to look at it and its preview worker from
// outside: their processes, CPU time and exit.
#ifndef TESTS_STUDIO_PROCESS_H
#define TESTS_STUDIO_PROCESS_H

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

// How soon the studio must answer a promise kept "within a second": a page
// while it is being held up, its end and its worker's after a signal. A
// sanitized build runs several times slower on a busy machine, and checks
// its heap for leaks on the way out; the optimised build holds the second.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::chrono::seconds kStudioPromise{3};
#else
inline constexpr std::chrono::seconds kStudioPromise{1};
#endif

class StudioProcess {
public:
    // `hud studio DESIGN --no-open --module M` and the extra arguments
    // (--size 64x48 unless they give --size or --in).
    explicit StudioProcess(const std::filesystem::path &design, std::vector<std::string> extra = {})
    {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {HUD_BINARY, "studio", design.string(), "--no-open",
                                         "--module", HUD_MODULE_PATH};
        bool sized = false;
        for (const std::string &a : extra)
            sized = sized || a == "--size" || a == "--in";
        if (!sized)
            extra.insert(extra.begin(), {"--size", "64x48"});
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, HUD_BINARY, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        output_ = out[0];
        std::smatch m;
        static const std::regex address("http://127\\.0\\.0\\.1:([0-9]+)/([0-9a-f]{32})/");
        if (std::regex_search(line, m, address)) {
            port_ = std::stoi(m[1]);
            token_ = m[2];
        }
        EXPECT_GT(port_, 0) << line;
    }
    ~StudioProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
    }
    StudioProcess(const StudioProcess &) = delete;
    StudioProcess &operator=(const StudioProcess &) = delete;

    pid_t pid() const { return pid_; }
    int port() const { return port_; }
    const std::string &token() const { return token_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string page() const { return "/" + token_ + "/"; }

    // A client with short timeouts, so that a hang fails the test.
    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(std::chrono::seconds(5));
        c.set_read_timeout(std::chrono::seconds(10));
        return c;
    }

    nlohmann::json session() const
    {
        auto got = client().Get(page() + "session");
        return got && got->status == 200 ? nlohmann::json::parse(got->body) : nlohmann::json::object();
    }
    // Waits (up to 10 s) for the session to satisfy done.
    bool waitFor(const std::function<bool(const nlohmann::json &)> &done) const
    {
        for (int i = 0; i < 500; ++i) {
            if (done(session()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Posts an action as the page does; its sequence number, 0 on failure.
    uint64_t act(const nlohmann::json &action) const
    {
        auto got = client().Post(page() + "action", action.dump(), "application/json");
        return got && got->status == 200 ? nlohmann::json::parse(got->body)["sequence"].get<uint64_t>()
                                         : 0;
    }

    // The studio's child processes (its preview worker), found through
    // every thread, since the worker is started by one of them.
    std::vector<pid_t> children() const { return childrenOf(pid_); }
    static std::vector<pid_t> childrenOf(pid_t parent)
    {
        std::vector<pid_t> found;
        std::error_code error;
        for (const auto &task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
            std::ifstream list(task.path() / "children");
            pid_t child;
            while (list >> child)
                found.push_back(child);
        }
        return found;
    }
    // User and system CPU time of a process so far, in seconds.
    static double cpuSeconds(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                ticks += std::stod(field);
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // Whether the process is gone (or only a zombie nobody reaped yet).
    static bool gone(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        return text.empty() || text.substr(text.rfind(')') + 2, 1) == "Z";
    }

    // The exit status once the studio ends by itself within the time, or
    // -1 when it is still running then (or was ended by a signal).
    int exitWithin(std::chrono::milliseconds limit)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // SIGTERM, as Ctrl-C; the exit status.
    int stop()
    {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int port_ = 0;
    std::string token_;
};

#endif
