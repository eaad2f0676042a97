/*
 * Turns the names and assignments typed after a command into reads and writes of design files. A
 * file's bytes become a HudSettings record through settingsFromBlock, fields are looked up or
 * changed in that record by name, and blockFromSettings gives the bytes to write back. Showing
 * first sorts its words into fields and one path, then prints from the file's record or from the
 * defaults. Setting and creating both end in writeDesign, after their checks have passed. Names
 * that cannot be used end in UsageError, a file that must not be overwritten in HostError.
 */
#include "standin/cli/design_commands.h"

#include <cstdio>
#include <filesystem>

#include "shell/hud_settings.h"
#include "shell/hud_settings_fields.h"
#include "standin/demo/demo_design.h"
#include "standin/reference/design_reference.h"
#include "standin/reference/field_reference.h"
#include "standin/files/design_file.h"
#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/core/suggest.h"
#include "standin/core/usage_error.h"
#include "standin/settings/settings_block.h"

namespace standin {

namespace {

// A prefix test: rfind with position 0 can match only at the very start, so every name that begins
// with blinkPhase counts as not stored.
bool isStored(const std::string &name)
{
    return name.rfind("blinkPhase", 0) != 0;
}

// Every name `set` takes: the stored fields and each colour's components.
std::vector<std::string> settableNames()
{
    std::vector<std::string> names;
    for (const std::string &name : hudFieldNames()) {
        if (!isStored(name))
            continue;
        names.push_back(name);
        HudFieldType type;
        // A colour is offered both whole and by component, so a field NAME adds NAME, NAME.red,
        // NAME.green and NAME.blue.
        if (hudFieldType(name, &type) && type == HUD_FIELD_COLOUR)
            for (const char *component : {".red", ".green", ".blue"})
                names.push_back(name + component);
    }
    return names;
}

// Why a name is not a field: an index beyond its array ("box[4].w": index 0
// to 3), or the nearest names.
std::string unknownField(const std::string &name)
{
    const std::vector<std::string> names = settableNames();
    int index = -1;
    const std::string key = reference::explanationKey(name, &index);
    // -1 means that no known name has matched yet; for that reason the first match sets low
    // directly, as std::min would keep the -1. For box[4].w, the names box[0].w to box[3].w share
    // its key and leave low at 0 and high at 3.
    int low = -1, high = -1;
    for (const std::string &known : names) {
        int i = -1;
        if (index >= 0 && reference::explanationKey(known, &i) == key) {
            low = low < 0 ? i : std::min(low, i);
            high = std::max(high, i);
        }
    }
    std::string message = "unknown field " + quote(name);
    // A match on the key means only the index was wrong, so the valid range is more use than
    // similar names.
    if (low >= 0)
        return message + " (index " + std::to_string(low) + " to " + std::to_string(high) + ")";
    const std::string suggestion = didYouMean(name, names);
    return message + " (" + (suggestion.empty() ? "hud show lists them" : suggestion) + ")";
}

void writeDesign(const std::string &path, const HudSettings &settings)
{
    writeDesignFile(path, blockFromSettings(settings));
}

} // namespace

namespace {

// A stored field of the record, or an explanation's key ("box[i].w").
bool namesAField(const std::string &name)
{
    // The defaults serve only as a record to look the name up in; the value found is dropped.
    HudSettings defaults;
    hudSettingsDefaults(&defaults);
    std::string value;
    return (isStored(name) && hudGetField(defaults, name, &value)) ||
           (name.find("[i]") != std::string::npos && reference::findExplanation(name));
}

// A name that is neither a field nor a file, but close to a field's name:
// a misspelled field rather than a design file.
bool looksLikeAField(const std::string &name)
{
    // With an error code, exists reports a failure as false instead of throwing, so a path that
    // cannot be examined is treated as absent.
    std::error_code error;
    return !std::filesystem::exists(name, error) && !didYouMean(name, settableNames()).empty();
}

std::string shownField(const HudSettings &settings, const std::string &name, bool explain)
{
    // showDesign passes only names that namesAField accepted, so a failed lookup means a key such
    // as box[i].w. It has no single value and is explained even when explain is false.
    std::string value;
    if (hudGetField(settings, name, &value))
        return name + "=" + value + "\n" + (explain ? reference::explainField(name) : "");
    // An explanation's key: every item's explanation at once.
    return name + "\n" + reference::explainField(name) +
           "    ({n} stands for the item's number, i + 1.)\n";
}

} // namespace

std::string showDesign(const std::vector<std::string> &names, bool explain)
{
    std::string path;
    std::vector<std::string> fields;
    for (const std::string &name : names) {
        // The order decides: a field's name wins over a file of the same name, and a near miss is
        // reported before it could be taken for the path.
        if (namesAField(name)) {
            fields.push_back(name);
        } else if (looksLikeAField(name)) {
            throw UsageError(unknownField(name));
        } else if (path.empty()) {
            path = name;
        } else {
            throw UsageError("hud show takes one design file, not both " + quote(path) +
                             " and " + quote(name) +
                             " (./NAME names a file whose name is also a field's)");
        }
    }
    if (path.empty() && !explain && fields.empty())
        throw UsageError("hud show needs a design file (or --explain for the defaults)");
    HudSettings settings;
    hudSettingsDefaults(&settings);
    if (!path.empty()) {
        const std::string bytes = readDesignFile(path);
        if (auto warning = notADesignMessage(path, bytes))
            std::fprintf(stderr, "hud: warning: %s; read as one\n", warning->c_str());
        settings = settingsFromBlock(bytes);
    }
    // Filled only now, because an empty list had to mean "no field named" in the check above.
    if (fields.empty())
        for (const std::string &name : hudFieldNames())
            if (isStored(name))
                fields.push_back(name);
    std::string text;
    for (const std::string &name : fields)
        text += shownField(settings, name, explain);
    return text;
}

void setDesign(const std::string &path, const std::vector<std::string> &assignments, bool force)
{
    const std::string bytes = readDesignFile(path);
    if (auto refusal = notADesignMessage(path, bytes); refusal && !force)
        throw HostError(*refusal + " (--force writes a design over it)");
    HudSettings settings = settingsFromBlock(bytes);
    // The assignments change only the record in memory, in the order given, so a later one sees
    // the earlier ones. Nothing is written until the loop has ended without a throw.
    for (const std::string &assignment : assignments) {
        // Without an equals sign find gives npos, and substr then takes the whole text as the
        // name.
        if (!isStored(assignment.substr(0, assignment.find('='))))
            throw UsageError(assignment + ": the blinker phases are not stored in a design");
        const size_t equals = assignment.find('=');
        std::string value;
        // Looking the name up first gives a misspelled one the range or suggestion of
        // unknownField; a bad value or a missing equals sign is left to hudSetField's own message.
        if (equals != std::string::npos &&
            !hudGetField(settings, assignment.substr(0, equals), &value))
            throw UsageError(unknownField(assignment.substr(0, equals)));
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
