/* Every HudSettings field by name, for the stand-in host's design tools.
 *
 * Names are those of the record with indexes and members spelled out:
 * "leadValue", "box[1].w", "lineOn[0]", "radarScan[7]", "meterDivide[2]".
 * A colour triple is one field ("lineRgb", "blinkerRgb[3]") whose value is
 * written "R,G,B"; its components can also be named alone
 * ("lineRgb.red", "blinkerRgb[3].blue"). The blinker phases are listed too
 * ("blinkPhase[0]"). Not for the renderer's calls: these allocate.
 */
#ifndef SHELL_HUD_SETTINGS_FIELDS_H
#define SHELL_HUD_SETTINGS_FIELDS_H

#include <string>
#include <string_view>
#include <vector>

#include "shell/hud_settings.h"

/* Names of all fields in declaration order (colour triples as one name,
 * without their component names). */
const std::vector<std::string> &hudFieldNames();

/* How a field's value is held: a 32-bit integer, a double, or a colour
 * triple ("R,G,B"). */
enum HudFieldType { HUD_FIELD_INTEGER, HUD_FIELD_DOUBLE, HUD_FIELD_COLOUR };

/* The type of a field named as hudFieldNames() names it; false when the name
 * is unknown. */
bool hudFieldType(std::string_view name, HudFieldType *type);

/* The value of one field as text ("40", "1.5", "255,0,0"); false when the
 * name is unknown. Doubles are the shortest text that reads back exactly
 * ("0.1", "1e+300", "inf", "-inf"; a NaN shows as "nan" but cannot be set). */
bool hudGetField(const HudSettings &settings, std::string_view name, std::string *value);

/* Parses "name=value" (no blanks around '=') and stores it. Integers are
 * decimal 32-bit values with an optional sign; doubles are decimal numbers
 * (optional sign, point and exponent) or "inf" / "-inf", never nan,
 * hexadecimal or a value beyond the double range; colours "R,G,B", or a
 * single component by its name. On failure returns false, sets *error to a
 * message naming the field ("unknown field 'boxx[1].w'", "box[1].w: '4x' is
 * not a 32-bit integer") and leaves the record unchanged. */
bool hudSetField(HudSettings &settings, std::string_view assignment, std::string *error);

#endif
