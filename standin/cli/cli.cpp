/*
 * Turns a command line into one call of the chosen subcommand and the outcome into an exit status.
 * runCommandLine registers the subcommands with their argument structs, refuses an unknown first
 * word, lets CLI11 parse and then runs the subcommand that was parsed. Status 0 means success, 1 a
 * failure while running and 2 a usage mistake. Errors from the commands arrive as exceptions and
 * are printed in one form by fail.
 */
#include "standin/cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "standin/cli/option_given.h"
#include "standin/cli/design_commands.h"
#include "standin/cli/edit_command.h"
#include "standin/core/host_error.h"
#include "standin/cli/render_command.h"
#include "standin/cli/scene_command.h"
#include "standin/cli/render_flags.h"
#include "standin/cli/studio_command.h"
#include "standin/cli/version_text.h"
#include "standin/core/module_library.h"
#include "standin/core/suggest.h"
#include "standin/core/typed_text.h"
#include "standin/core/quote.h"
#include "standin/core/usage_error.h"

namespace standin {

namespace {

// Flushes stdout first so that earlier output stays ahead of the error when both streams go to the
// same place. Returning status lets callers write "return fail(...)".
int fail(int status, const std::string &message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "hud: error: %s\n", message.c_str());
    return status;
}

// Shared by show, set and new. They can use the same fields because require_subcommand(1) admits
// one subcommand per run.
struct DesignArgs {
    std::string file;
    std::vector<std::string> shown; // show's design file and fields
    std::vector<std::string> assignments;
    bool force = false;
    bool demo = false;
    bool explain = false;
};

// CLI11 keeps references to the fields of a and fills them during the parse, so a must outlive it.
// The three out pointers let the caller ask afterwards which command was given.
void addDesignCommands(CLI::App &app, DesignArgs &a, CLI::App **show, CLI::App **set,
                       CLI::App **make)
{
    *show = app.add_subcommand("show", "List every stored field of a HUD design file as "
                                       "name=value");
    (*show)->add_option("file", a.shown,
                        "the design file (the defaults without one), and fields to show alone "
                        "(box[1].w; box[i].w for the explanation only)")
        ->type_name("FILE.hud|FIELD");
    (*show)->add_flag("--explain", a.explain,
                      "under each field its panel label, type, unit, default and what it does");
    (*show)->footer("Example:\n  hud show --explain cockpit.hud | less\n"
                    "  hud show --explain radarRange");

    *set = app.add_subcommand("set", "Change fields of a HUD design file and write it back");
    (*set)->add_option("file", a.file, "the design file")->required()->type_name("FILE.hud");
    (*set)->add_option("assignments", a.assignments,
                       "name=value, e.g. box[1].w=40 lineRgb=255,0,0 lineOn[0]=1")
        ->required()
        ->type_name("NAME=VALUE");
    (*set)->add_flag("--force", a.force, "write over a file that is not a design");
    (*set)->footer("Example:\n  hud set cockpit.hud boxOn[0]=1 box[0].w=40 boxRgb=255,0,0");

    *make = app.add_subcommand("new", "Write the default HUD design");
    (*make)->add_option("file", a.file, "the design file")->required()->type_name("FILE.hud");
    (*make)->add_flag("--force", a.force, "replace the file if it exists");
    (*make)->add_flag("--demo", a.demo, "the built-in demo's design instead of the default");
    (*make)->footer("Example:\n  hud new cockpit.hud && hud show cockpit.hud");
}

std::vector<CLI::App *> subcommands(CLI::App &app)
{
    // The filter that accepts everything is needed: called without one, get_subcommands returns
    // only those already parsed, and this list is also used before the parse.
    return app.get_subcommands([](CLI::App *) { return true; });
}

// Searches hidden commands too, so the preview worker passes the unknown-command check although
// commandNames leaves it out.
CLI::App *findCommand(CLI::App &app, const std::string &name)
{
    for (CLI::App *command : subcommands(app))
        if (command->get_name() == name)
            return command;
    return nullptr;
}

// The commands a user is offered: not those in no help group (the
// studio's preview worker).
std::vector<std::string> commandNames(CLI::App &app)
{
    std::vector<std::string> names;
    for (const CLI::App *command : subcommands(app))
        if (!command->get_group().empty())
            names.push_back(command->get_name());
    return names;
}

// "render, edit, show, set or new"
std::string listed(const std::vector<std::string> &names)
{
    std::string text;
    // Each name brings its own separator: none for the first, " or " for the last, a comma
    // otherwise. Testing k == 0 first keeps a single name bare.
    for (size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
    return text;
}

// The message for an argument a command does not take: the nearest options
// of that command for a misspelled one, CLI11's own words otherwise.
std::string unexpectedArguments(CLI::App &app, int argc, char **argv, const CLI::ParseError &e)
{
    // Only argv[1] is tried as the command; if an option stands there, the parser's own message is
    // used.
    CLI::App *command = argc >= 2 ? findCommand(app, argv[1]) : nullptr;
    if (!command)
        return e.what();
    std::vector<std::string> known = {"--help"};
    // get_lnames gives the long names without dashes, so they are put back to compare with what
    // was typed.
    for (const CLI::Option *option : command->get_options())
        for (const std::string &name : option->get_lnames())
            known.push_back("--" + name);
    for (int k = 2; k < argc; ++k) {
        // Cuts "--size=40" down to "--size"; without an '=' find gives npos and the whole argument
        // is kept.
        const std::string typed = std::string(argv[k]).substr(0, std::string(argv[k]).find('='));
        if (typed.rfind("--", 0) != 0 ||
            std::find(known.begin(), known.end(), typed) != known.end())
            continue;
        // An unknown option with no close match is passed over, so a later one can still supply
        // the message.
        const std::string suggestion = didYouMean(typed, known);
        if (!suggestion.empty())
            return "hud " + command->get_name() + " has no option " + quote(typed) + " (" +
                   suggestion + ")";
    }
    return e.what();
}

} // namespace

int runCommandLine(int argc, char **argv)
{
    CLI::App app{"hud: the stand-in host for the Kelvra HUD image-filter module", "hud"};
    app.require_subcommand(1);
    app.set_version_flag(
        "--version",
        [] {
            // Runs only when --version is given, so other commands do not gather the module's
            // text.
            std::string text = versionText(defaultModulePath());
            // Drops the last character whatever it is, so versionText must return text that ends
            // in a newline.
            text.pop_back(); // CLI11 ends the message with its own newline
            return text;
        },
        "print the version and what the module says of itself");
    RenderArgs renderArgs;
    CLI::App *render = addRenderCommand(app, renderArgs);
    EditArgs editArgs;
    CLI::App *edit = addEditCommand(app, editArgs);
    StudioArgs studioArgs;
    CLI::App *studio = addStudioCommand(app, studioArgs);
    PreviewWorkerArgs workerArgs;
    CLI::App *worker = addPreviewWorkerCommand(app, workerArgs);
    SceneArgs sceneArgs;
    CLI::App *sceneImport = addSceneCommand(app, sceneArgs);
    DesignArgs designArgs;
    CLI::App *show, *set, *make;
    addDesignCommands(app, designArgs, &show, &set, &make);

    // Checked before the parse so that a mistyped command gets a suggestion, or the list of
    // commands if none is close. A word starting with '-' is left to CLI11, which handles --help
    // and --version.
    const std::string first = argc >= 2 ? argv[1] : "";
    const std::vector<std::string> commands = commandNames(app);
    if (!first.empty() && first[0] != '-' && !findCommand(app, first)) {
        const std::string suggestion = didYouMean(first, commands);
        return fail(2, "unknown command " + quote(first) + " (" +
                           (suggestion.empty() ? listed(commands) : suggestion) + ")");
    }
    // CLI11 reports help and version requests as exceptions too; app.exit prints their text and
    // returns 0. They and ExtrasError derive from ParseError, so their handlers must stay ahead of
    // it.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ExtrasError &e) {
        return fail(2, unexpectedArguments(app, argc, argv, e));
    } catch (const CLI::ParseError &e) {
        // With no arguments at all the full help goes to stderr, still with status 2.
        if (argc < 2) {
            std::fputs(app.help().c_str(), stderr);
            return 2;
        }
        return fail(2, e.what());
    }

    try {
        // The parse has ensured that one subcommand was given, so the chain needs no final else.
        if (render->parsed()) {
            runRender(renderOptions(*render, renderArgs));
        } else if (edit->parsed()) {
            runEditCommand(*edit, editArgs);
        } else if (studio->parsed()) {
            runStudioCommand(*studio, studioArgs);
        } else if (worker->parsed()) {
            runPreviewWorkerCommand(*worker, workerArgs);
        } else if (sceneImport->parsed()) {
            runSceneImport(*sceneImport, sceneArgs);
        } else if (show->parsed()) {
            std::fputs(showDesign(designArgs.shown, designArgs.explain).c_str(), stdout);
        } else if (set->parsed()) {
            setDesign(designArgs.file, designArgs.assignments, designArgs.force);
            // Reached only if setDesign did not throw, so a failed write is never announced as
            // done.
            std::printf("hud: wrote %s\n", designArgs.file.c_str());
        } else if (make->parsed()) {
            newDesign(designArgs.file, designArgs.force, designArgs.demo);
            std::printf("hud: wrote %s\n", designArgs.file.c_str());
        }
        return 0;
    } catch (const UsageError &e) {
        return fail(2, e.what());
    } catch (const HostError &e) {
        return fail(1, e.what());
    } catch (const std::bad_alloc &) {
        // bad_alloc derives from std::exception, so its handler has to come before the general one
        // to give this plainer message.
        return fail(1, "not enough memory");
    } catch (const std::exception &e) {
        return fail(1, e.what());
    }
}

} // namespace standin
