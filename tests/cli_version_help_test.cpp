// `hud --version` and the end of every subcommand's --help, through the
// real program.
#include <gtest/gtest.h>

#include <string>

#include "cli_support.h"

namespace {

TEST(CliVersion, NamesTheProgramAndWhatTheModuleSaysOfItself)
{
    TempDir dir;
    HudRun run = runHud(dir, {"--version"});
    ASSERT_EQ(run.status, 0) << run.err;
    const char *lines[] = {
        "hud 2.5 (the Kelvra HUD stand-in host)\nmodule: ",
        "\n  interface version 2 (sync word 0x04121994)\n",
        "\n  server ImageFilterHandler \"Kelvra_HUDBETA\"\n",
        "\n  server ImageFilterInterface \"Kelvra_HUDBETA\"\n",
        "\n  description: Kelvra HUD v2.5\n",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    }
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_NE(run.out.substr(run.out.size() - 2), "\n\n") << "no blank line at the end";
}

TEST(CliHelp, EverySubcommandsHelpEndsWithAnExample)
{
    const char *commands[] = {"render", "edit", "show", "set", "new"};
    TempDir dir;
    for (const char *command : commands) {
        SCOPED_TRACE(command);
        HudRun run = runHud(dir, {command, "--help"});
        ASSERT_EQ(run.status, 0) << run.err;
        size_t example = run.out.rfind("\nExample:\n  hud " + std::string(command) + " ");
        ASSERT_NE(example, std::string::npos) << run.out;
        EXPECT_EQ(run.out.find('\n', run.out.find("  hud ", example)) + 1, run.out.size())
            << "the example is not the last line:\n"
            << run.out.substr(example);
    }
}

} // namespace
