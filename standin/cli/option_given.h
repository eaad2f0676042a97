// Whether a parsed command was given an option. CLI11 leaves the option's
// variable at its default when it is absent, so this is what tells "not
// given" from a given default ("--scene ''").
#ifndef STANDIN_CLI_OPTION_GIVEN_H
#define STANDIN_CLI_OPTION_GIVEN_H

#include <cstddef>
#include <optional>

#include <CLI/CLI.hpp>

namespace standin {

inline bool optionGiven(const CLI::App &command, const char *name)
{
    return command.get_option(name)->count() > 0;
}

// How many times options were given in all (0: the command alone).
inline size_t optionsGiven(const CLI::App &command)
{
    size_t given = 0;
    for (const CLI::Option *option : command.get_options())
        given += option->count();
    return given;
}

// into = value when the option was given; into stays as it is otherwise.
template <typename Value, typename Into>
void takeIfGiven(const CLI::App &command, const char *name, const Value &value,
                 std::optional<Into> &into)
{
    if (optionGiven(command, name))
        into = value;
}

} // namespace standin

#endif
