// One loaded plug-in module: the platform loader (dlopen, or LoadLibrary on
// Windows) and the checked `_mod_descrip` descriptor.
#ifndef STANDIN_CORE_MODULE_LIBRARY_H
#define STANDIN_CORE_MODULE_LIBRARY_H

#include <string>
#include <string_view>

#include "host/lw_plugin.h"

namespace standin {

// The module that came with this program: beside it, in the installed
// tree's lib/kelvra-hud/, or in the build tree; what `--module` overrides.
std::string defaultModulePath();
// A file that came with this program, looked for where the module is.
std::string companionFilePath(const std::string &fileName);
// A part of ours loaded on first use, opened for the rest of the run (its
// threads and objects live to the end), and the address of its entry
// point: nullptr with why in failure when it cannot be opened, nullptr
// with failure left empty when it has no such entry.
void *openPartEntry(const std::string &path, const char *entry, std::string &failure);

class ModuleLibrary {
public:
    // Loads the file and checks the descriptor's sync word and interface
    // version. Throws HostError naming the file and what is wrong.
    explicit ModuleLibrary(const std::string &path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    const std::string &path() const { return path_; }
    const ModuleDescriptor &descriptor() const { return *descriptor_; }

    // The first server of that class in the descriptor's list, or null.
    const ServerRecord *findServer(std::string_view className) const;

private:
    std::string path_;
    void *handle_ = nullptr;
    const ModuleDescriptor *descriptor_ = nullptr;
};

} // namespace standin

#endif
