// Output files that appear whole or not at all: written under a hidden
// temporary name in the target's own directory, every write checked, then
// flushed to the disk, closed and renamed over the target. A target that is
// a symbolic link is written through: the file it points to is replaced in
// its own directory and the link stays. A target that is a device, FIFO,
// socket or directory is refused. A replaced file keeps its permission bits.
// Temporary files are removed when the write fails, when the object goes
// away uncommitted, and when a signal ends the process (see
// standin/core/signal_owner.h).
#ifndef STANDIN_FILES_ATOMIC_FILE_H
#define STANDIN_FILES_ATOMIC_FILE_H

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "standin/core/signal_owner.h"

namespace standin {

class PendingFile {
public:
    // Creates the target's directory when it is missing and the temporary
    // file. HostError "cannot write TARGET: REASON" when either fails or the
    // target is not a plain file.
    explicit PendingFile(const std::filesystem::path &target);
    // Removes the temporary file unless commit() ran.
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // The name as given (messages use it).
    const std::filesystem::path &target() const { return target_; }
    // The hidden file being written, beside the file the target resolves to.
    // Another writer may fill it by name instead of through write().
    const std::filesystem::path &temporary() const { return temporary_; }
    // Appends the bytes. HostError naming the target on a failed write.
    void write(std::string_view bytes);
    // Flushes the file to the disk and closes it: the costly half of
    // commit(), which a writer may do ahead, on any thread, so that the
    // commits themselves, made in order, are short. Nothing is written after.
    // HostError naming the target on failure.
    void finish();
    // finish() unless done, then renames the file over the target.
    // HostError naming the target on failure.
    void commit();

private:
    [[noreturn]] void fail(const std::string &reason) const;

    std::filesystem::path target_;
    std::filesystem::path resolved_;
    std::filesystem::path temporary_;
    std::optional<RemovedOnSignal> removal_;
    int fd_ = -1;
    bool committed_ = false;
};

// The bytes as the whole new content of path. HostError naming the file.
void writeFileAtomically(const std::filesystem::path &path, std::string_view bytes);

// What a path names when it is not a plain file ("a FIFO", "a directory",
// ...), or nothing for a plain file or a missing one. Links are followed.
std::optional<std::string> notPlainFile(const std::filesystem::path &path);

// The whole content of a plain file of at most maxBytes. HostError naming
// the file and the reason: missing, not a plain file (a FIFO or a device
// is never read, so it cannot hang or fill memory), too big, or unreadable.
std::string readWholeFile(const std::filesystem::path &path, const char *what,
                          std::size_t maxBytes = std::size_t{64} << 20);

} // namespace standin

#endif
