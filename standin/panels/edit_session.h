// `hud edit`: the filter's options opened on one design file, as the
// renderer opens them, with a script playing the user.
//
// The instance is loaded from the design file (defaults when the file does
// not exist yet), the interface server is activated on it, and the script
// answers every panel that opens. When the play matches the panels to its
// last line, the instance is saved back over the design file (temporary
// file, then rename; not when a new design's main panel was cancelled), and
// every file the script saved through "Save HUD" appears. When it does not, nothing is written at all: file buttons work on
// staged copies until the end, so a script that fails after a "Save HUD"
// leaves that file untouched too.
#ifndef STANDIN_PANELS_EDIT_SESSION_H
#define STANDIN_PANELS_EDIT_SESSION_H

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "standin/core/filter_instance.h"
#include "standin/core/module_host.h"
#include "standin/core/scene.h"
#include "standin/core/signal_owner.h"
#include "standin/panels/panel_services.h"

namespace standin {

struct EditOptions {
    std::filesystem::path design;
    std::optional<std::filesystem::path> scene;
    std::optional<std::filesystem::path> script;
    bool dumpPanels = false; // print each panel as it opens
    std::optional<std::string> modulePath;
    bool force = false; // save over a file that is not a design
    // When set, the module's error messages are kept here, in order, on
    // success and failure alike, instead of printed as they come.
    std::vector<HostMessage> *messages = nullptr;
};

// Runs the edit; panel dumps go to out. The script may open the options
// several times, one top-level panel block each; each opening starts from
// what the one before left in the design. True when the design file was
// written, by the rule of designAfterOptions. Throws
// HostError (a message naming the script line, panel and control when the
// script does not match) and then has written nothing. Without a script the
// main panel is dumped and cancelled, and nothing is written either.
bool runEdit(const EditOptions &options, std::ostream &out);

// What the design file holds once the options have closed, given what it
// held (std::nullopt: no file) and the instance's block after the module
// ran: that block when it differs, except that a cancelled main panel makes
// no new design. std::nullopt: the file is left as it is.
std::optional<std::string> designAfterOptions(const std::optional<std::string> &file,
                                              const std::string &saved, bool mainOk);

// What opening the filter's options on an instance came to.
struct OptionsOutcome {
    int32_t result;                  // the interface activation's
    std::vector<std::string> faults; // the module's breaches of the panel contract
    std::size_t panelsLeft;          // panels created and never destroyed
};

// Opens the options on the instance, as the renderer does, with the driver
// answering every panel and the host's scene objects in the item lists.
OptionsOutcome openOptions(Host &host, FilterInstance &instance, PanelDriver &driver);

// The scene's objects, in scene order: what item lists offer.
std::vector<SceneObject> sceneObjects(const Scene &scene);

// Files the module opens by name, redirected into a private directory until
// commit(): the module reads a copy of each existing file and writes beside
// it, and commit() moves what changed over the real files.
class FileStage {
public:
    FileStage();  // HostError when no private directory can be made
    ~FileStage(); // removes the directory and everything in it
    FileStage(const FileStage &) = delete;
    FileStage &operator=(const FileStage &) = delete;

    // The short name the module gets for a typed name. The module keeps at
    // most 127 characters of a name, so the staged file stands for those.
    // A name that could not be opened for real (its directory is missing, or
    // it names a directory) maps to a name that cannot be opened either.
    std::string map(const std::string &typed);

    // Writes every staged file that differs from its target (or whose target
    // did not exist) over the target, each whole or not at all.
    void commit();

private:
    struct Entry {
        std::filesystem::path target;
        std::filesystem::path staged;
        std::optional<std::string> original; // the target's bytes, if it was a file
    };

    std::unique_ptr<RemovedOnSignal> removal_; // outlives the folder's removal
    std::filesystem::path dir_;
    std::map<std::string, Entry> entries_;
};

} // namespace standin

#endif
