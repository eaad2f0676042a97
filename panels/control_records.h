/* The small moves every panel makes through the control description and
 * value records.
 *
 * Behind them is one module-wide ControlDesc, refilled before every add
 * (the host copies what it needs during the add), and one ControlValue of
 * each kind. Being module-wide they are not re-entrant: every panel call
 * runs on the host's thread, and each function here refills its record
 * before use, so a nested handler cannot disturb a caller.
 */
#ifndef PANELS_CONTROL_RECORDS_H
#define PANELS_CONTROL_RECORDS_H

#include <stdint.h>

#include "host/lw_panels.h"
#include "shell/hud_settings.h"

/* The control classes the panels use; each fixes the class name, the
 * description code and the value record. */
enum HudControlKind {
    HUD_CTL_FILE,   /* "FileButtonControl", string, width 30 */
    HUD_CTL_NUM,    /* "NumControl", integer */
    HUD_CTL_FLOAT,  /* "FloatControl", double */
    HUD_CTL_RGB,    /* "MiniRGBControl", integer triple */
    HUD_CTL_BOOL,   /* "BoolButtonControl", integer 0 = off */
    HUD_CTL_CHOICE, /* "ChoiceControl", item index, layout 0 */
    HUD_CTL_POPUP,  /* "PopupControl", item index, layout 2 */
    HUD_CTL_ITEM    /* "LWListControl", ItemId of a scene object, 0 = none */
};

/* One control of a panel table: what to add and which setting it shows.
 * field points at an int32_t, a HudColour or a double as the kind says, or
 * is null for a launcher; handler (with the user data of the push) is
 * installed on launchers only. */
struct HudField {
    HudControlKind kind;
    const char *label;
    const char **items; /* choice and pop-up item texts, null-terminated */
    void *field;
    ControlEventFunc *handler;
};

/* Fills the description record for the kind and adds the control; the
 * result is not tested (the host's reaction to a failed add is its own). */
Control *hudAddControl(PanelServices *services, Panel *panel, HudControlKind kind,
                       const char *label, const char **items);

/* Adds the fields in order. */
void hudAddFields(PanelServices *services, Panel *panel, const HudField *fields, int count);

/* Walks the panel's controls from the first, in creation order, giving each
 * control of fields its setting's value, or its handler (tag 14, then the
 * user data as tag 16). */
void hudPushFields(PanelServices *services, Panel *panel, const HudField *fields, int count,
                   void *userData);

/* Walks the controls from the first and reads every bound control's value
 * into its setting; launchers are passed over. */
void hudPullFields(PanelServices *services, Panel *panel, const HudField *fields, int count);

/* Integer tags (every tag but the value of a non-integer control). */
int32_t hudGetInt(Control *control, int32_t tag);
void hudSetInt(Control *control, int32_t tag, intptr_t value);

void hudGetTriple(Control *control, HudColour *colour);
void hudSetTriple(Control *control, const HudColour *colour);
double hudGetFloat(Control *control);
void hudSetFloat(Control *control, double value);

/* Zero-fills buffer, lets the host write at most size bytes, and makes sure
 * the last byte stays zero whatever the host did. */
void hudGetString(Control *control, char *buffer, int32_t size);

/* a + b with 32-bit wrap-around instead of overflow. */
int32_t hudAddWrap(int32_t a, int32_t b);

#endif
