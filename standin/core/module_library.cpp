/*
 * Locates, opens and checks the plug-in module, and opens other companion files through the same
 * loader wrappers, which exist once for Windows and once for the dlopen platforms. ModuleLibrary
 * opens a path, looks up the descriptor, validates it and holds the handle until destruction. The
 * descriptor and the server records lie inside the loaded library, so pointers to them must not be
 * used once it is closed.
 */
#include "standin/core/module_library.h"

#include <cstdio>
#include <filesystem>

#include "host/lw_abi_check.h"
#include "standin/core/host_error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace standin {

namespace {

std::filesystem::path runningProgram()
{
#ifdef _WIN32
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A return value equal to the buffer size means the path was cut short, so it counts as a
    // failure like 0 does.
    return n > 0 && n < sizeof path ? std::filesystem::path(std::string(path, n))
                                    : std::filesystem::path();
#else
    // With an error code the call returns an empty path on failure instead of throwing.
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
}

} // namespace

std::string companionFilePath(const std::string &fileName)
{
    // Relative to the running program: beside it (hud-console where it is
    // installed), the installed tree's lib folder (bin/hud), or the build
    // tree, whose programs sit one folder below the module.
    const std::filesystem::path program = runningProgram();
    const std::filesystem::path candidates[] = {
        fileName,
        std::filesystem::path("..") / HUD_INSTALLED_MODULE_DIR / fileName,
        std::filesystem::path("..") / fileName,
    };
    // With an empty program path the candidates would resolve against the current folder, so the
    // search is skipped.
    if (!program.empty()) {
        for (const std::filesystem::path &candidate : candidates) {
            // Normalising works on the text alone: /opt/x/bin/../m.so becomes /opt/x/m.so.
            std::filesystem::path path = (program.parent_path() / candidate).lexically_normal();
            std::error_code ec;
            if (std::filesystem::is_regular_file(path, ec))
                return path.string();
        }
    }
    // Nothing found: the name the load error then reports.
    return (program.parent_path() / candidates[1]).lexically_normal().string();
}

std::string defaultModulePath()
{
    return companionFilePath(HUD_MODULE_FILE_NAME);
}

namespace {

std::string hex(uint32_t value)
{
    // The prefix, eight digits and the terminator take 11 of the 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

#ifdef _WIN32
void *openLibrary(const std::string &path, std::string *error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module)
        *error = "cannot load (Windows error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void *>(module);
}

void *findSymbol(void *handle, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void closeLibrary(void *handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void *openLibrary(const std::string &path, std::string *error)
{
    // A name without a slash is a file in the current folder, as for any
    // other file hud opens, not a library on the loader's search path.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved function fail here, with a reason, rather than at its first
    // call; RTLD_LOCAL keeps the module's symbols from satisfying those of libraries loaded later.
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        *error = reason ? reason : "cannot load";
    }
    return handle;
}

void *findSymbol(void *handle, const char *name)
{
    return dlsym(handle, name);
}

void closeLibrary(void *handle)
{
    dlclose(handle);
}
#endif

} // namespace

void *openPartEntry(const std::string &path, const char *entry, std::string &failure)
{
    // The handle is deliberately not kept, so the library is never closed, even when the entry is
    // absent. failure is written only when opening fails: the caller passes it in empty to tell
    // the two null results apart.
    void *handle = openLibrary(path, &failure);
    return handle ? findSymbol(handle, entry) : nullptr;
}

ModuleLibrary::ModuleLibrary(const std::string &path) : path_(path)
{
    std::string error;
    handle_ = openLibrary(path, &error);
    if (!handle_)
        throw HostError("cannot load module " + path + ": " + error);

    descriptor_ = static_cast<const ModuleDescriptor *>(findSymbol(handle_, "_mod_descrip"));
    // The tests stop at the first fault, and their order matters: the pointer is checked before it
    // is read, and the sync word and version before the fields whose layout they vouch for.
    std::string fault;
    if (!descriptor_)
        fault = "it exports no _mod_descrip";
    else if (descriptor_->sysSync != MODULE_SYNC_WORD)
        fault = "sync word " + hex(descriptor_->sysSync) + ", expected " + hex(MODULE_SYNC_WORD);
    else if (descriptor_->sysVersion != MODULE_INTERFACE_VERSION)
        fault = "interface version " + std::to_string(descriptor_->sysVersion) + ", expected " +
                std::to_string(MODULE_INTERFACE_VERSION);
    else if (!descriptor_->startup || !descriptor_->shutdown || !descriptor_->serverDefs)
        fault = "its descriptor lacks start-up, shutdown or the server list";
    if (!fault.empty()) {
        // fault already holds its own copy of the descriptor's values, which vanish with the
        // library. The destructor does not run after a throw here, so the handle is closed by
        // hand.
        closeLibrary(handle_);
        throw HostError("not a plug-in module for this host: " + path + ": " + fault);
    }
}

ModuleLibrary::~ModuleLibrary()
{
    closeLibrary(handle_);
}

const ServerRecord *ModuleLibrary::findServer(std::string_view className) const
{
    // The list has no count; an entry with a null className ends it. Names are compared by
    // content, case included.
    for (const ServerRecord *s = descriptor_->serverDefs; s->className; ++s)
        if (className == s->className)
            return s;
    return nullptr;
}

} // namespace standin
