// Edit scripts from the input played on the module's real panels, with the
// typed file names staged as `hud edit` stages them: whatever the script
// says, nothing escapes as an exception, the module keeps to the panel
// contract, and every panel it made is gone when its options close.
// Staged files are never committed: a made-up name must not reach a real
// file.
#include <exception>
#include <string>

#include "fuzz/fuzz_support.h"
#include "standin/core/standin.h"
#include "standin/panels/edit_script.h"
#include "standin/panels/edit_session.h"

namespace {

const char *const scriptName = "edit.txt";

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Objects for the item lists to offer, by name and by id.
    standin::Scene &scene = fuzz::loadedModule().scene();
    scene.items = {{1, standin::ItemType::Camera, "Camera", {}, {}, {}},
                   {7, standin::ItemType::Object, "Plane", {{0, {10, 0, 5}}}, {}, {}},
                   {9, standin::ItemType::Object, "Tower", {}, {}, {}}};
    fuzz::scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string error;
    auto commands = standin::parseScript(fuzz::text(data, size), scriptName, &error);
    if (!commands) {
        fuzz::require(error.rfind(std::string(scriptName) + ":", 0) == 0,
                      "a script error without the script's name");
        return 0;
    }
    try {
        standin::Host &host = fuzz::loadedModule();
        standin::FilterInstance instance(host);
        standin::FileStage stage;
        standin::ScriptPlayer player(scriptName, std::move(*commands));
        player.setFileNameMap([&stage](const std::string &typed) { return stage.map(typed); });
        standin::OptionsOutcome outcome = standin::openOptions(host, instance, player);
        bool matched = player.finish();
        fuzz::require(outcome.result == 0, "the options did not open");
        if (!outcome.faults.empty())
            fuzz::fail("panel contract: " + outcome.faults.front());
        fuzz::require(outcome.panelsLeft == 0, "a panel was left behind");
        fuzz::require(matched || !player.error().empty(), "a failed play without a message");
        instance.save();
    } catch (const std::exception &e) {
        fuzz::fail(std::string("an exception escaped: ") + e.what());
    }
    return 0;
}
