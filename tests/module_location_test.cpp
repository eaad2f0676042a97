// Where the programs find the module when no --module is given: hud in an
// installed tree's bin/ loads lib/kelvra-hud/, hud-console loads the module
// beside it, and a hud with neither names the file it looked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_support.h"

namespace {

namespace fs = std::filesystem;

// Missing parent folders are created first, since copy_file does not make them. With no overwrite
// option it throws when the target already exists, so a path can be placed once per TempDir.
void place(const fs::path &from, const fs::path &to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to);
}

// Joins exit status and output into one string, so a single comparison can check both: a run that
// exits with 0 and prints nothing gives "0:". A shell that did not exit normally shows as -1.
std::string runIn(const TempDir &dir, const fs::path &program, const std::string &args)
{
    // The redirection is relative and follows the cd, so the file named out lands in dir, where it
    // is read back below.
    std::string command = "cd " + shellQuote(dir.path().string()) + " && " +
                          shellQuote(program.string()) + " " + args + " >out 2>&1";
    int status = std::system(command.c_str());
    return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ":" +
           TempDir::read(dir / "out");
}

TEST(ModuleLocation, InstalledHudLoadsTheModuleFromLibKelvraHud)
{
    TempDir dir;
    const fs::path prefix = dir / "usr";
    place(HUD_BINARY, prefix / "bin/hud");
    place(HUD_MODULE_PATH, prefix / "lib/kelvra-hud/kelvra_hud.so");
    std::string result = runIn(dir, prefix / "bin/hud", "--version");
    // rfind with position 0 can match at the start alone, so this is a prefix test for status 0.
    EXPECT_EQ(result.rfind("0:", 0), 0u) << result;
    EXPECT_NE(result.find("module: " + (prefix / "lib/kelvra-hud/kelvra_hud.so").string() + "\n"),
              std::string::npos)
        << result;
    EXPECT_NE(result.find("description: Kelvra HUD v2.5"), std::string::npos) << result;

    result = runIn(dir, prefix / "bin/hud", "render --quiet --frames 0 --out f.png");
    EXPECT_EQ(result, "0:");
    EXPECT_TRUE(fs::exists(dir / "f.png"));
}

TEST(ModuleLocation, ConsoleLoadsTheModuleBesideIt)
{
    TempDir dir;
    const fs::path lib = dir / "lib/kelvra-hud";
    place(HUD_CONSOLE_BINARY, lib / "hud-console");
    place(HUD_MODULE_PATH, lib / "kelvra_hud.so");
    std::string result = runIn(dir, lib / "hud-console", "--new --save saved");
    EXPECT_EQ(result, "0:");
    EXPECT_EQ(fs::file_size(dir / "saved-0.hud"), 4096u);
}

TEST(ModuleLocation, WithoutAModuleTheLoadErrorNamesTheInstalledPlace)
{
    TempDir dir;
    place(HUD_BINARY, dir / "opt/bin/hud");
    std::string result = runIn(dir, dir / "opt/bin/hud", "render --quiet --frames 0 --out f.png");
    // The program sits in opt/bin, so the path named is under opt/lib. What follows the path is
    // left unchecked.
    EXPECT_EQ(result.rfind("1:hud: error: cannot load module " +
                               (dir / "opt/lib/kelvra-hud/kelvra_hud.so").string(),
                           0),
              0u)
        << result;
    EXPECT_FALSE(fs::exists(dir / "f.png"));
}

} // namespace
