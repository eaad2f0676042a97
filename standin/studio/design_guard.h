// The studio's design file as it last read or wrote it. Nothing is written
// over a file that changed on disk since (another studio, `hud set`, an
// editor), or that turned into something else: the result is kept instead,
// for the page to save under another name or to drop by reloading the file.
// Nothing here throws once the studio runs, so no change on disk can end it.
#ifndef STANDIN_STUDIO_DESIGN_GUARD_H
#define STANDIN_STUDIO_DESIGN_GUARD_H

#include <filesystem>
#include <optional>
#include <string>

namespace standin {

class DesignGuard {
public:
    // Reads the design (none yet is a new one). HostError when the path is
    // not a plain file, or, unless forced, is not a design: the refusal
    // `hud edit --script` makes.
    DesignGuard(std::filesystem::path path, bool force);

    // The bytes as last read or written; nothing when there is no file.
    const std::optional<std::string> &known() const { return known_; }
    // What the next opening of the options starts from: the result that
    // could not be written, else known().
    const std::optional<std::string> &current() const { return unsaved_ ? unsaved_ : known_; }
    bool hasUnsaved() const { return unsaved_.has_value(); }

    // Why the file on disk is no longer known(), or nothing.
    std::optional<std::string> changedOnDisk() const;
    // The block as the file's new content (nothing: no file) when the disk
    // still holds known(); else nothing is written, the block is kept as
    // the unsaved result, and the sentence for the page comes back.
    std::optional<std::string> write(const std::optional<std::string> &block);
    // The unsaved result as a new file of that name in the design's folder;
    // the sentence for the page either way.
    std::string saveUnsavedAs(const std::string &typed);
    // The file as it is on disk now taken as known(), the unsaved result
    // dropped; the sentence for the page either way.
    std::string reload();

private:
    std::string name() const;

    std::filesystem::path path_;
    bool force_;
    std::optional<std::string> known_, unsaved_;
};

} // namespace standin

#endif
