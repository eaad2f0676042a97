// What every fuzz target shares: the module loaded once for the whole run
// (loading and unloading it per input would leave the fuzzer counting
// coverage in unmapped memory), a private scratch folder, and a check that
// ends the run with a message the fuzzer reports as a finding.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "standin/core/module_host.h"

namespace fuzz {

// The built module behind a quiet host, alive until the process ends.
standin::Host &loadedModule();

// A folder of this run's own, removed at exit.
const std::filesystem::path &scratch();

[[noreturn]] void fail(const std::string &what);

inline void require(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

inline std::string_view text(const uint8_t *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

} // namespace fuzz

#endif
