/*
 * Declares the options of the edit subcommand and, once they are parsed, turns them into the
 * EditOptions that runEdit takes. addEditCommand binds each option to a member of the caller's
 * EditArgs, so that object has to outlive the parsing. runEditCommand then needs the same
 * subcommand object again, to ask which options were given.
 */
#include "standin/cli/edit_command.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "standin/cli/option_given.h"
#include "standin/panels/edit_session.h"
#include "standin/core/usage_error.h"

namespace standin {

CLI::App *addEditCommand(CLI::App &app, EditArgs &a)
{
    CLI::App *edit = app.add_subcommand(
        "edit", "Open the filter's options on a design file, with a script playing the user");
    edit->add_option("design", a.design, "HUD design file (made with the defaults when missing)")
        ->required()
        ->type_name("FILE.hud");
    edit->add_option("--script", a.script,
                     "the script that answers every panel that opens (see the README)")
        ->type_name("FILE");
    edit->add_option("--scene", a.scene, "scene file (JSON): the objects the item lists offer")
        ->type_name("FILE");
    edit->add_flag("--dump-panels", a.dumpPanels,
                   "print each panel as it opens (without --script: the main panel, then Cancel)");
    edit->add_option("--module", a.module, "the plug-in module to load")->type_name("PATH");
    edit->add_flag("--force", a.force, "save over a design file that is not a design");
    edit->footer("Example:\n  hud edit cockpit.hud --script boxes.txt --scene shot.json");
    return edit;
}

void runEditCommand(CLI::App &edit, const EditArgs &a)
{
    EditOptions o;
    o.design = a.design;
    o.dumpPanels = a.dumpPanels;
    o.force = a.force;
    // These three stay empty unless given, so an explicit empty value still counts as given in the
    // check below.
    takeIfGiven(edit, "--script", a.script, o.script);
    takeIfGiven(edit, "--scene", a.scene, o.scene);
    takeIfGiven(edit, "--module", a.module, o.modulePath);
    if (!o.script && !o.dumpPanels)
        throw UsageError("hud edit needs --script FILE or --dump-panels");
    // The line is printed only when runEdit returns true; the flush after it covers what runEdit
    // printed as well.
    if (runEdit(o, std::cout))
        std::cout << "hud: wrote " << a.design << "\n";
    std::cout.flush();
}

} // namespace standin
