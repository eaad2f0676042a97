// Runs the built `hud` in a directory and captures what it did.
#ifndef TESTS_CLI_SUPPORT_H
#define TESTS_CLI_SUPPORT_H

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

struct HudRun {
    int status;
    std::string out, err;
};

inline std::string shellQuote(const std::string &text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs program with the arguments in dir, standard input from the bytes. A
// launcher (a command and its options) runs it, as in "prlimit --fsize=N".
inline HudRun runProgram(const std::string &program, const TempDir &dir,
                         const std::vector<std::string> &args, const std::string &input = "",
                         const std::vector<std::string> &launcher = {})
{
    const std::filesystem::path io = dir.path().parent_path() /
                                     (dir.path().filename().string() + "-io");
    std::filesystem::create_directories(io);
    {
        std::ofstream(io / "in", std::ios::binary) << input;
    }
    std::string command = "cd " + shellQuote(dir.path().string()) + " && ";
    for (const std::string &word : launcher)
        command += shellQuote(word) + " ";
    command += shellQuote(program);
    for (const std::string &a : args)
        command += " " + shellQuote(a);
    command += " <" + shellQuote((io / "in").string()) + " >" +
               shellQuote((io / "out").string()) + " 2>" + shellQuote((io / "err").string());
    int raw = std::system(command.c_str());
    HudRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TempDir::read(io / "out"),
               TempDir::read(io / "err")};
    std::error_code ec;
    std::filesystem::remove_all(io, ec);
    return run;
}

// Runs hud, as runProgram does.
inline HudRun runHud(const TempDir &dir, const std::vector<std::string> &args,
                     const std::string &input = "",
                     const std::vector<std::string> &launcher = {})
{
    return runProgram(HUD_BINARY, dir, args, input, launcher);
}

#endif
