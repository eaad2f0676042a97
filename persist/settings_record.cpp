#include "persist/settings_record.h"
#include <string.h>
// Placeholder: the text record comes next.
void hudWriteRecord(const HudSettings *, char block[HUD_RECORD_BYTES]) { memset(block, 0, HUD_RECORD_BYTES); }
void hudReadRecord(HudSettings *, const char *) {}
