// The folder the host keeps its own temporary files in: $TMPDIR, else
// /tmp. Its errors name it as the user set it, since a full or missing
// temporary folder is otherwise reported as some other file's fault.
#ifndef STANDIN_FILES_TEMPORARY_FOLDER_H
#define STANDIN_FILES_TEMPORARY_FOLDER_H

#include <cstdint>
#include <filesystem>
#include <string>

namespace standin {

// The folder. HostError "the temporary folder TMPDIR=/x does not exist" (or
// "is not a folder").
std::filesystem::path temporaryFolder();

// "the temporary folder TMPDIR=/x", or "the temporary folder /tmp" when
// TMPDIR is not set.
std::string temporaryFolderName();

// After a write into the folder failed: HostError "no space left in the
// temporary folder TMPDIR=/x (N bytes needed for what)" when about
// `needed` bytes are not free there; returns when space was not the reason.
void failIfTemporaryFolderFull(std::uintmax_t needed, const std::string &what);

} // namespace standin

#endif
