/* The settings text record: the one stored form of HudSettings.
 *
 * A block of exactly HUD_RECORD_BYTES: 231 decimal values separated by one
 * space, then zero bytes. The scene file (through save and load) and HUD
 * files hold the same block. The blinker phases are never stored.
 */
#ifndef PERSIST_SETTINGS_RECORD_H
#define PERSIST_SETTINGS_RECORD_H

#include "shell/hud_settings.h"

enum { HUD_RECORD_BYTES = 4096, HUD_RECORD_VALUES = 231 };

/* Fills all HUD_RECORD_BYTES of block. */
void hudWriteRecord(const HudSettings *settings, char block[HUD_RECORD_BYTES]);

/* Reads values in order until the first that cannot be read; the fields
 * after it keep their values. Never reads past HUD_RECORD_BYTES. */
void hudReadRecord(HudSettings *settings, const char block[HUD_RECORD_BYTES]);

#endif
