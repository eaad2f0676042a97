// Output files that appear whole or not at all: written under a temporary
// name in the target's own directory, then renamed over the target.
#ifndef STANDIN_FILES_ATOMIC_FILE_H
#define STANDIN_FILES_ATOMIC_FILE_H

#include <filesystem>
#include <string_view>

namespace standin {

class PendingFile {
public:
    // Creates the target's directory when it is missing (HostError if that
    // fails). Nothing is written yet.
    explicit PendingFile(const std::filesystem::path &target);
    // Removes the temporary file unless commit() ran.
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    const std::filesystem::path &target() const { return target_; }
    // Where to write: a hidden name beside the target.
    const std::filesystem::path &temporary() const { return temporary_; }
    // Renames the temporary file over the target. HostError on failure.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool committed_ = false;
};

// The bytes as the whole new content of path. HostError naming the file.
void writeFileAtomically(const std::filesystem::path &path, std::string_view bytes);

// The whole content of a file. HostError naming the file and the reason.
std::string readWholeFile(const std::filesystem::path &path, const char *what);

} // namespace standin

#endif
