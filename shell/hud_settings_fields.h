/* Every HudSettings field by name, for the stand-in host's design tools.
 *
 * Names are those of the record with indexes and members spelled out:
 * "leadValue", "box[1].w", "lineOn[0]", "radarScan[7]", "meterDivide[2]".
 * A colour triple is one field ("lineRgb", "blinkerRgb[3]") whose value is
 * written "R,G,B"; its components can also be named alone
 * ("lineRgb.red"). The blinker phases are listed too ("blinkPhase[0]").
 */
#ifndef SHELL_HUD_SETTINGS_FIELDS_H
#define SHELL_HUD_SETTINGS_FIELDS_H

#include <string>
#include <string_view>
#include <vector>

#include "shell/hud_settings.h"

/* Names of all fields in declaration order (colour triples as one name). */
const std::vector<std::string> &hudFieldNames();

/* The value of one field as text ("40", "1.5", "255,0,0"); false when the
 * name is unknown. Doubles are written so that they read back exactly. */
bool hudGetField(const HudSettings &settings, std::string_view name, std::string *value);

/* Parses "name=value" and stores it. Integers are decimal 32-bit values,
 * doubles any finite or infinite decimal number, colours "R,G,B" or a single
 * component by its name. On failure returns false, sets *error to a message
 * naming the field and leaves the record unchanged. */
bool hudSetField(HudSettings &settings, std::string_view assignment, std::string *error);

#endif
