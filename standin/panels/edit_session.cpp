#include "standin/panels/edit_session.h"

#include <unistd.h>

#include <cstdio>
#include <random>
#include <system_error>

#include "standin/files/atomic_file.h"
#include "standin/files/design_file.h"
#include "standin/panels/edit_script.h"
#include "standin/core/filter_instance.h"
#include "standin/core/module_host.h"
#include "standin/files/scene_file.h"
#include "standin/files/temporary_folder.h"

namespace fs = std::filesystem;

namespace standin {

namespace {

// The module keeps this many characters of a typed name.
constexpr std::size_t moduleNameLength = 127;

// Leaves room under moduleNameLength for "/NNN/absent" and the module's own
// temporary suffix.
constexpr std::size_t longestStageDir = 96;

} // namespace

std::vector<SceneObject> sceneObjects(const Scene &scene)
{
    std::vector<SceneObject> objects;
    for (const auto &item : scene.items)
        if (item.type == ItemType::Object)
            objects.push_back({item.id, item.name});
    return objects;
}

FileStage::FileStage()
{
    std::random_device seed;
    std::mt19937 random(seed());
    const fs::path base = temporaryFolder();
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
        // With the process id: a name no other live process uses, since a
        // signal removes it by name even when its making failed.
        fs::path candidate = base / ("hud-edit-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(random() % 100000000u));
        // Registered before it exists, so that no signal leaves it behind.
        auto removal = std::make_unique<RemovedOnSignal>(candidate.string(),
                                                         RemovedOnSignal::Kind::folder);
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            removal->made();
            dir_ = candidate;
            removal_ = std::move(removal);
        }
    }
    if (dir_.empty())
        throw HostError("cannot make a private folder in " + temporaryFolderName());
    if (dir_.string().size() > longestStageDir) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        throw HostError(temporaryFolderName() + " has too long a name for the module's file names");
    }
}

FileStage::~FileStage()
{
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::string FileStage::map(const std::string &typed)
{
    std::string name = typed.substr(0, moduleNameLength);
    auto found = entries_.find(name);
    if (found != entries_.end())
        return found->second.staged.string();

    std::string number = std::to_string(entries_.size());
    Entry entry;
    std::error_code error;
    entry.target = fs::absolute(name, error);
    fs::file_status status = fs::status(entry.target, error);
    bool openable = true;
    if (fs::is_regular_file(status)) {
        entry.original = readWholeFile(entry.target, "file");
    } else if (fs::exists(status)) {
        openable = false; // a directory or a device: neither mode opens it
    } else {
        fs::path parent = entry.target.parent_path();
        openable = fs::is_directory(parent, error);
    }
    if (openable) {
        entry.staged = dir_ / number;
        if (entry.original) {
            try {
                writeFileAtomically(entry.staged, *entry.original);
            } catch (const HostError &) {
                failIfTemporaryFolderFull(entry.original->size(), "a copy of " + name);
                throw;
            }
        }
    } else {
        entry.staged = dir_ / number / "absent"; // its directory never exists
    }
    auto inserted = entries_.emplace(name, std::move(entry));
    return inserted.first->second.staged.string();
}

void FileStage::commit()
{
    for (const auto &[name, entry] : entries_) {
        std::error_code error;
        if (!fs::is_regular_file(entry.staged, error))
            continue; // never written, or never openable
        std::string bytes = readWholeFile(entry.staged, "staged file");
        // By the name as typed (the current folder has not changed), so
        // that a message names the file the user named.
        if (!entry.original || *entry.original != bytes)
            writeFileAtomically(name, bytes);
    }
}

std::optional<std::string> designAfterOptions(const std::optional<std::string> &file,
                                              const std::string &saved, bool mainOk)
{
    // A cancelled main panel keeps what its sub-panels and "Load HUD" did,
    // as in the renderer, but makes no new design file.
    if ((!file && !mainOk) || (file && *file == saved))
        return std::nullopt;
    return saved;
}

OptionsOutcome openOptions(Host &host, FilterInstance &instance, PanelDriver &driver)
{
    PanelHost panels(driver, sceneObjects(host.scene()));
    host.provide(kPanelServices, panels.services());
    int32_t result = host.activate(kInterfaceClass, MODULE_INTERFACE_VERSION, instance.raw());
    host.provide(kPanelServices, nullptr);
    return {result, panels.faults(), panels.livePanels()};
}

namespace {

// Passes every panel on to the driver that plays it, and keeps how the
// outermost one, the main panel, was closed.
class MainPanelWatch : public PanelDriver {
public:
    explicit MainPanelWatch(PanelDriver &inner) : inner_(inner) {}
    bool runModal(PanelView &panel) override
    {
        ++depth_;
        bool ok = inner_.runModal(panel);
        if (--depth_ == 0)
            mainOk_ = ok;
        return ok;
    }
    bool mainPanelOk() const { return mainOk_; }

private:
    PanelDriver &inner_;
    int depth_ = 0;
    bool mainOk_ = false;
};

// The edit on a loaded module, once the script has been read.
bool editOn(Host &host, const EditOptions &options,
            std::optional<std::vector<ScriptCommand>> commands, const std::string &scriptName,
            std::ostream &out)
{
    if (options.scene)
        host.scene() = readSceneFile(*options.scene).scene;

    std::error_code error;
    std::optional<std::string> original;
    if (fs::exists(options.design, error)) {
        original = readDesignFile(options.design);
        // Refused before any panel opens when the edit would end by saving
        // over it; only a warning when nothing is saved.
        if (auto problem = notADesignMessage(options.design, *original)) {
            if (!options.script)
                std::fprintf(stderr, "hud: warning: %s; read as one\n", problem->c_str());
            else if (!options.force)
                throw HostError(*problem + " (--force saves a design over it)");
        }
    }

    FileStage stage;
    std::optional<ScriptPlayer> player;
    std::optional<DumpDriver> dumper;
    PanelDriver *driver = nullptr;
    if (commands) {
        player.emplace(scriptName, std::move(*commands), options.dumpPanels ? &out : nullptr);
        player->setFileNameMap([&stage](const std::string &typed) { return stage.map(typed); });
        driver = &*player;
    } else {
        dumper.emplace(out);
        driver = &*dumper;
    }

    // The design's bytes as each opening leaves them; written once, at the
    // end, so that a play that fails later writes nothing.
    std::optional<std::string> design = original;
    bool changed = false;
    do {
        FilterInstance instance(host);
        if (design)
            instance.load(*design);
        MainPanelWatch watch(*driver);
        OptionsOutcome outcome = openOptions(host, instance, watch);
        if (outcome.result != 0)
            throw HostError("the module's options did not open (result " +
                            std::to_string(outcome.result) + ")");
        if (player && player->failed())
            throw HostError(player->error());
        if (!outcome.faults.empty())
            throw HostError("the module misused the panel services: " + outcome.faults.front());
        if (!player)
            return false;
        if (auto after = designAfterOptions(design, instance.save(), watch.mainPanelOk())) {
            design = std::move(after);
            changed = true;
        }
    } while (player->linesLeft());
    if (!player->finish())
        throw HostError(player->error());
    stage.commit();
    if (!changed)
        return false;
    writeDesignFile(options.design, *design);
    return true;
}

} // namespace

bool runEdit(const EditOptions &options, std::ostream &out)
{
    std::optional<std::vector<ScriptCommand>> commands;
    std::string scriptName;
    if (options.script) {
        scriptName = options.script->string();
        std::string error;
        commands = parseScript(readWholeFile(*options.script, "script"), scriptName, &error);
        if (!commands)
            throw HostError(error);
    }

    HostOptions hostOptions;
    if (options.modulePath)
        hostOptions.modulePath = *options.modulePath;
    hostOptions.echoMessages = options.messages == nullptr;
    Host host(hostOptions);
    try {
        bool wrote = editOn(host, options, std::move(commands), scriptName, out);
        if (options.messages)
            *options.messages = host.errors();
        return wrote;
    } catch (...) {
        if (options.messages)
            *options.messages = host.errors();
        throw;
    }
}

} // namespace standin
