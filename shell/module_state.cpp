/*
 * Defines the shared host pointers, which are null until an activation stores them.
 */
#include "shell/module_state.h"

GlobalLookup *hudGlobal = nullptr;
MessageFuncs *hudMessages = nullptr;
ItemInfo *hudItemInfo = nullptr;
