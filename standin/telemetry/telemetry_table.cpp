/*
 * Looks up a table's columns by name and builds the place prefix of error messages.
 */
#include "standin/telemetry/telemetry_table.h"

namespace standin {

// The pointer leads into columns, so it holds only until that vector is changed; null means no
// such column.
const TelemetryColumn *TelemetryTable::find(const std::string &name) const
{
    for (const TelemetryColumn &column : columns)
        if (column.name == name)
            return &column;
    return nullptr;
}

std::vector<std::string> TelemetryTable::names() const
{
    std::vector<std::string> out;
    for (const TelemetryColumn &column : columns)
        out.push_back(column.name);
    return out;
}

std::string placed(const std::string &file, TextPlace place, const std::string &what)
{
    std::string at = file;
    if (place.line > 0)
        at += ":" + std::to_string(place.line);
    if (place.column > 0)
        at += ":" + std::to_string(place.column);
    return at + ": " + what;
}

} // namespace standin
