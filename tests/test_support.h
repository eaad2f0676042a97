// Small helpers shared by the tests that go through the loaded module.
#ifndef TESTS_TEST_SUPPORT_H
#define TESTS_TEST_SUPPORT_H

#include "shell/hud_settings.h"
#include "standin/core/standin.h"

namespace testsupport {

// A host over the built module that keeps messages without printing them.
inline standin::HostOptions quietHost()
{
    standin::HostOptions options;
    options.echoMessages = false;
    return options;
}

// The module's own record behind an instance: the tests compile the same
// declarations, so the layout is the module's.
inline HudSettings &settingsOf(const standin::FilterInstance &instance)
{
    return *static_cast<HudSettings *>(instance.raw());
}

} // namespace testsupport

#endif
