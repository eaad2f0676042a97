/*
 * Picks the temporary folder and words its errors. temporaryFolder looks at the folder afresh on
 * each call and throws if it is unusable; failIfTemporaryFolderFull goes through that same check
 * before it measures the free space, so a missing folder is reported ahead of a full one.
 */
#include "standin/files/temporary_folder.h"

#include <cstdlib>
#include <system_error>

#include "standin/core/host_error.h"

namespace fs = std::filesystem;

namespace standin {

namespace {

const char *fromEnvironment()
{
    const char *set = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, since an empty path would name no folder.
    return set && *set ? set : nullptr;
}

} // namespace

std::string temporaryFolderName()
{
    const char *set = fromEnvironment();
    return std::string("the temporary folder ") + (set ? std::string("TMPDIR=") + set : "/tmp");
}

fs::path temporaryFolder()
{
    const char *set = fromEnvironment();
    const fs::path folder = set ? fs::path(set) : fs::path("/tmp");
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status))
        throw HostError(temporaryFolderName() + " does not exist");
    if (!fs::is_directory(status))
        throw HostError(temporaryFolderName() + " is not a folder");
    return folder;
}

void failIfTemporaryFolderFull(std::uintmax_t needed, const std::string &what)
{
    std::error_code error;
    const fs::space_info space = fs::space(temporaryFolder(), error);
    // A file takes a little more than its bytes: blocks, and its entry.
    constexpr std::uintmax_t kOverhead = 64 * 1024;
    // When the space cannot be measured, error is set and this returns, leaving the caller to
    // report its own failure.
    if (!error && space.available < needed + kOverhead)
        throw HostError("no space left in " + temporaryFolderName() + " (" +
                        std::to_string(needed) + " bytes needed for " + what + ")");
}

} // namespace standin
