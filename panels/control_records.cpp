/*
 * Adds controls to a host panel from a table of fields and carries values between those controls
 * and the settings the table points to. A panel normally adds its table, pushes it to show the
 * current settings, opens, and pulls it back only if the open call returns nonzero. Push and pull
 * match fields to controls purely by position, so the same table in the same order has to serve
 * every step.
 */
#include "panels/control_records.h"

#include <string.h>

#include "shell/module_state.h"

static ControlDesc hudDesc;
static ControlValue hudIntValue = {VALUE_INTEGER};
static ControlValue hudFloatValue = {VALUE_FLOAT};
static ControlValue hudTripleValue = {VALUE_INT_TRIPLE};
static ControlValue hudStringValue = {VALUE_STRING};

// Indexed by HudControlKind, so the order must follow the enum: HUD_CTL_POPUP is 6 and picks
// "PopupControl".
static const char *const hudClassNames[] = {
    "FileButtonControl", "NumControl",        "FloatControl",  "MiniRGBControl",
    "BoolButtonControl", "ChoiceControl",     "PopupControl",  "LWListControl",
};

Control *hudAddControl(PanelServices *services, Panel *panel, HudControlKind kind,
                       const char *label, const char **items)
{
    // The record is shared by all adds; without clearing, a choice's items or layout could still
    // be there when the next control is described.
    memset(&hudDesc, 0, sizeof hudDesc);
    switch (kind) {
    case HUD_CTL_FILE:
        hudDesc.type = VALUE_STRING;
        hudDesc.u.string.width = 30;
        break;
    case HUD_CTL_NUM:
        hudDesc.type = VALUE_INTEGER;
        break;
    case HUD_CTL_FLOAT:
        hudDesc.type = VALUE_FLOAT;
        break;
    case HUD_CTL_RGB:
        hudDesc.type = VALUE_INT_TRIPLE;
        break;
    case HUD_CTL_BOOL:
        hudDesc.type = VALUE_BOOLEAN;
        break;
    case HUD_CTL_CHOICE:
    case HUD_CTL_POPUP:
        hudDesc.type = VALUE_CHOICE;
        // Only the pointer goes into the record, so callers keep the array alive until their panel
        // is destroyed.
        hudDesc.u.choice.items = items;
        hudDesc.u.choice.layout = kind == HUD_CTL_POPUP ? CHOICE_LAYOUT_POPUP : CHOICE_LAYOUT_BUTTONS;
        break;
    case HUD_CTL_ITEM:
        hudDesc.type = VALUE_SCENE_ITEM;
        hudDesc.u.item.global = hudGlobal;
        hudDesc.u.item.itemType = ITEM_TYPE_OBJECT;
        break;
    }
    return services->addControl(panel, hudClassNames[kind], &hudDesc, label);
}

void hudAddFields(PanelServices *services, Panel *panel, const HudField *fields, int count)
{
    for (int i = 0; i < count; ++i)
        hudAddControl(services, panel, fields[i].kind, fields[i].label, fields[i].items);
}

void hudPushFields(PanelServices *services, Panel *panel, const HudField *fields, int count,
                   void *userData)
{
    Control *control = services->nextControl(panel, nullptr);
    for (int i = 0; i < count && control; ++i, control = services->nextControl(panel, control)) {
        const HudField *f = &fields[i];
        if (f->handler) {
            // Pointers travel as integers here, which is why hudSetInt takes an intptr_t: an
            // int32_t would cut them on a 64-bit host.
            hudSetInt(control, TAG_EVENT, reinterpret_cast<intptr_t>(f->handler));
            hudSetInt(control, TAG_USER_DATA, reinterpret_cast<intptr_t>(userData));
        }
        if (!f->field)
            continue;
        // Any kind but RGB and float is taken as an int32_t, so a file control must keep a null
        // field.
        if (f->kind == HUD_CTL_RGB)
            hudSetTriple(control, static_cast<const HudColour *>(f->field));
        else if (f->kind == HUD_CTL_FLOAT)
            hudSetFloat(control, *static_cast<const double *>(f->field));
        else
            hudSetInt(control, TAG_VALUE, *static_cast<const int32_t *>(f->field));
    }
}

void hudPullFields(PanelServices *services, Panel *panel, const HudField *fields, int count)
{
    // Values go straight into the settings, so callers run this only after open returned nonzero;
    // that is what makes Cancel leave the bound fields alone.
    Control *control = services->nextControl(panel, nullptr);
    for (int i = 0; i < count && control; ++i, control = services->nextControl(panel, control)) {
        const HudField *f = &fields[i];
        if (!f->field)
            continue;
        if (f->kind == HUD_CTL_RGB)
            hudGetTriple(control, static_cast<HudColour *>(f->field));
        else if (f->kind == HUD_CTL_FLOAT)
            *static_cast<double *>(f->field) = hudGetFloat(control);
        else
            *static_cast<int32_t *>(f->field) = hudGetInt(control, TAG_VALUE);
    }
}

int32_t hudGetInt(Control *control, int32_t tag)
{
    hudIntValue.type = VALUE_INTEGER;
    // Zeroed first, so a get that writes nothing yields 0 and not the value of an earlier call.
    hudIntValue.intv.value = 0;
    control->get(control, tag, &hudIntValue);
    // Pointer-wide on 64-bit hosts; every integer the module reads is a
    // 32-bit quantity, so only the low 32 bits carry meaning.
    return static_cast<int32_t>(hudIntValue.intv.value);
}

void hudSetInt(Control *control, int32_t tag, intptr_t value)
{
    hudIntValue.type = VALUE_INTEGER;
    hudIntValue.intv.value = value;
    control->set(control, tag, &hudIntValue);
}

void hudGetTriple(Control *control, HudColour *colour)
{
    hudTripleValue.type = VALUE_INT_TRIPLE;
    control->get(control, TAG_VALUE, &hudTripleValue);
    colour->red = hudTripleValue.triple.value[0];
    colour->green = hudTripleValue.triple.value[1];
    colour->blue = hudTripleValue.triple.value[2];
}

void hudSetTriple(Control *control, const HudColour *colour)
{
    hudTripleValue.type = VALUE_INT_TRIPLE;
    hudTripleValue.triple.value[0] = colour->red;
    hudTripleValue.triple.value[1] = colour->green;
    hudTripleValue.triple.value[2] = colour->blue;
    control->set(control, TAG_VALUE, &hudTripleValue);
}

double hudGetFloat(Control *control)
{
    hudFloatValue.type = VALUE_FLOAT;
    control->get(control, TAG_VALUE, &hudFloatValue);
    return hudFloatValue.floatv.value;
}

void hudSetFloat(Control *control, double value)
{
    hudFloatValue.type = VALUE_FLOAT;
    hudFloatValue.floatv.value = value;
    control->set(control, TAG_VALUE, &hudFloatValue);
}

void hudGetString(Control *control, char *buffer, int32_t size)
{
    // size must be at least 1, since the last byte is written at size - 1.
    memset(buffer, 0, static_cast<size_t>(size));
    hudStringValue.type = VALUE_STRING;
    // The host gets the caller's own buffer; the pointer left in the record afterwards is replaced
    // by the next call before use.
    hudStringValue.string.buffer = buffer;
    hudStringValue.string.bufferSize = size;
    control->get(control, TAG_VALUE, &hudStringValue);
    buffer[size - 1] = '\0';
}

int32_t hudAddWrap(int32_t a, int32_t b)
{
    // Unsigned addition is defined modulo 2^32, where signed overflow is undefined: 2147483647 + 1
    // gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
