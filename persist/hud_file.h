/* "Save HUD" and "Load HUD": a whole design as a HUD file, which is exactly
 * the 4096-byte settings text record.
 *
 * Both are file-button handlers of the main panel; context is its
 * PanelContext and the file name is the button's value, read into a
 * 128-byte buffer (at most 127 characters). Failures show the handler's
 * two-line message through "Info Messages".
 */
#ifndef PERSIST_HUD_FILE_H
#define PERSIST_HUD_FILE_H

#include "host/lw_panels.h"

enum { HUD_FILE_NAME_BYTES = 128 };

/* Writes the context's record. 1 once the file holds the new block; 0 after
 * any failure, with the message, leaving an existing file as it was: the
 * block goes to a temporary file beside the target, which replaces the
 * target only after the write and the close have succeeded. */
int32_t hudSaveEvent(Control *control, void *context);

/* Reads up to 4096 bytes into the context's record (missing bytes read as
 * zero). 1 after reading; 0 with the message when the file cannot be opened
 * or read, the record unchanged. */
int32_t hudLoadEvent(Control *control, void *context);

#endif
