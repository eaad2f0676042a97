// 40,000 edits posted to a real `hud studio` as fast as one client sends
// them (the X field of a box row, over and over): the time the first and
// the second 20,000 take to be played, and their ratio, which is about 1
// when the cost of an edit does not grow with the session; and the
// studio's resident memory after each half. Exit status 1 when the second
// half takes more than 1.5 times the first.
//
//   build/release/bench/hud_studio_edits_bench
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
int kEdits = 40000; // or the first argument
constexpr const char *kMain = "Kelvra Head-Up-Display (v2.5)";
constexpr const char *kBoxes = "H.U.D Boxes";

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        kEdits = std::atoi(argv[1]);
    std::string folder = (std::filesystem::temp_directory_path() / "hud-edits-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 2;
    int out[2];
    if (pipe(out) != 0)
        return 2;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> args = {HUD_BINARY, "studio", folder + "/design.hud", "--no-open",
                                     "--size", "64x48", "--module", HUD_MODULE_PATH};
    std::vector<char *> words;
    for (std::string &a : args)
        words.push_back(a.data());
    words.push_back(nullptr);
    pid_t studio = -1;
    if (posix_spawn(&studio, HUD_BINARY, &actions, nullptr, words.data(), environ) != 0)
        return 2;
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("http://127\\.0\\.0\\.1:([0-9]+)(/[0-9a-f]{32}/)")))
        return 2;
    httplib::Client client("127.0.0.1", std::stoi(m[1]));
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true); // as browsers do: no 40 ms wait between head and body
    const std::string page = m[2];

    auto post = [&](const nlohmann::json &action) {
        while (true) {
            auto got = client.Post(page + "action", action.dump(), "application/json");
            if (got && got->status == 200)
                return nlohmann::json::parse(got->body)["sequence"].get<uint64_t>();
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // queue full: later
        }
    };
    auto playedUpTo = [&](uint64_t sequence) {
        while (true) {
            auto got = client.Get(page + "session");
            if (got && got->status == 200 &&
                nlohmann::json::parse(got->body).value("sequence", uint64_t{0}) >= sequence)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    playedUpTo(post({{"kind", "edit"}, {"depth", 0}, {"title", kMain}, {"control", 2}, {"value", "1"}}));
    double seconds[2];
    long memory[2];
    for (int half = 0; half < 2; ++half) {
        const auto start = Clock::now();
        uint64_t last = 0;
        for (int i = 0; i < kEdits / 2; ++i)
            last = post({{"kind", "edit"}, {"depth", 1}, {"title", kBoxes}, {"control", 2},
                         {"value", std::to_string((half * kEdits / 2 + i) % 500)}});
        playedUpTo(last);
        seconds[half] = std::chrono::duration<double>(Clock::now() - start).count();
        memory[half] = residentKiB(studio);
    }
    kill(studio, SIGTERM);
    waitpid(studio, nullptr, 0);
    std::filesystem::remove_all(folder);

    const double ratio = seconds[1] / seconds[0];
    std::printf("studio edits: first %d in %.2f s (%.0f KiB resident), second %d in %.2f s "
                "(%.0f KiB), ratio %.2f (1 is linear)\n",
                kEdits / 2, seconds[0], static_cast<double>(memory[0]), kEdits / 2, seconds[1],
                static_cast<double>(memory[1]), ratio);
    return ratio > 1.5 ? 1 : 0;
}
