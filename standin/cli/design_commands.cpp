#include "standin/cli/design_commands.h"

#include <filesystem>

#include "shell/hud_settings.h"
#include "shell/hud_settings_fields.h"
#include "standin/demo/demo_design.h"
#include "standin/reference/design_reference.h"
#include "standin/files/design_file.h"
#include "standin/core/host_error.h"
#include "standin/core/usage_error.h"
#include "standin/settings/settings_block.h"

namespace standin {

namespace {

bool isStored(const std::string &name)
{
    return name.rfind("blinkPhase", 0) != 0;
}

// What load makes of the file: a new record, then the file's first block
// (shorter files read as if padded with zero bytes).
HudSettings readDesign(const std::string &path)
{
    return settingsFromBlock(readDesignFile(path));
}

void writeDesign(const std::string &path, const HudSettings &settings)
{
    writeDesignFile(path, blockFromSettings(settings));
}

} // namespace

std::string showDesign(const std::string &path, bool explain)
{
    if (path.empty() && !explain)
        throw UsageError("hud show needs a design file (or --explain for the defaults)");
    HudSettings settings;
    hudSettingsDefaults(&settings);
    if (!path.empty())
        settings = readDesign(path);
    std::string text;
    for (const std::string &name : hudFieldNames()) {
        if (!isStored(name))
            continue;
        std::string value;
        hudGetField(settings, name, &value);
        text += name + "=" + value + "\n";
        if (explain)
            text += reference::explainField(name);
    }
    return text;
}

void setDesign(const std::string &path, const std::vector<std::string> &assignments)
{
    HudSettings settings = readDesign(path);
    for (const std::string &assignment : assignments) {
        if (!isStored(assignment.substr(0, assignment.find('='))))
            throw UsageError(assignment + ": the blinker phases are not stored in a design");
        std::string error;
        if (!hudSetField(settings, assignment, &error))
            throw UsageError(error);
    }
    writeDesign(path, settings);
}

void newDesign(const std::string &path, bool replace, bool demo)
{
    std::error_code ec;
    if (!replace && std::filesystem::exists(path, ec))
        throw HostError(path + " exists (--force replaces it)");
    HudSettings settings;
    hudSettingsDefaults(&settings);
    if (demo)
        settings = demo::settings();
    writeDesign(path, settings);
}

} // namespace standin
