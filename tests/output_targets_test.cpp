// Targets that are not plain files, permission bits, long names, signals
// and the image library's own failures, for the files hud writes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli_support.h"
#include "tmpfs_mount.h"
#include "standin/core/host_error.h"
#include "standin/files/atomic_file.h"
#include "standin/files/scene_file.h"
#include "standin/images/image_frames.h"

namespace fs = std::filesystem;

namespace {

// One kind of file hud writes, with the arguments that produce it and a check of the result. Tests
// loop over the table, so a new kind added there goes through the link, refusal and permission
// tests too.
struct Output {
    const char *what;
    std::string name;
    // A plain function pointer, so the lambdas in the table cannot capture; the target has to come
    // in as the parameter.
    std::vector<std::string> (*args)(const std::string &target);
    // What a written file must look like.
    bool (*valid)(const fs::path &file);
};

const Output outputs[] = {
    {"PNG", "a.png",
     [](const std::string &t) -> std::vector<std::string> {
         // The width of 16 is what the check below looks for, so the two must change together.
         return {"render", "--demo", "--frames", "0", "--size", "16x8", "--quiet", "--out", t};
     },
     [](const fs::path &f) { return standin::readImage(f.string()).width() == 16; }},
    {"design", "a.hud",
     [](const std::string &t) -> std::vector<std::string> { return {"new", "--force", t}; },
     [](const fs::path &f) { return fs::file_size(f) == 4096; }},
    {"scene", "a.json",
     [](const std::string &t) -> std::vector<std::string> {
         // With no --out, the scene is the one file this run writes, which the folder listings
         // depend on.
         return {"render", "--demo", "--quiet", "--save-scene", t};
     },
     [](const fs::path &f) {
         return !standin::readSceneFile(f).filterBlocks.empty();
     }},
};

// Nothing in the folder but these names.
void expectOnly(const TempDir &dir, const std::string &sub, std::vector<std::string> names)
{
    // The listing is compared as a sorted one, so callers may give names in whatever order suits
    // them. Comparing the whole list also catches a temporary file left behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.list(sub), names);
}

TEST(OutputTargets, ALinkIsWrittenThroughAndStays)
{
    struct Link {
        const char *what;
        // made in the folder: LINK (the target) to real/NAME
        void (*make)(const TempDir &dir, const std::string &link, const std::string &name);
    } links[] = {
        {"to a file",
         [](const TempDir &dir, const std::string &link, const std::string &name) {
             dir.write("real/" + name, "previous");
             // A relative link is resolved from the folder that holds the link, not from the
             // working directory.
             fs::create_symlink("real/" + name, dir / link);
         }},
        {"dangling",
         [](const TempDir &dir, const std::string &link, const std::string &name) {
             fs::create_directories(dir / "real");
             fs::create_symlink("real/" + name, dir / link);
         }},
        {"to a link to a file, absolute",
         [](const TempDir &dir, const std::string &link, const std::string &name) {
             dir.write("real/" + name, "previous");
             // Two hops, link to middle to file, so following one link is not enough; middle must
             // still be there afterwards.
             fs::create_symlink(dir / "real" / name, dir / "real/middle");
             fs::create_symlink(dir / "real/middle", dir / link);
         }},
    };
    for (const Output &output : outputs) {
        for (const Link &link : links) {
            SCOPED_TRACE(std::string(output.what) + ", a link " + link.what);
            TempDir dir;
            // The link has the same extension as the file, so a format picked by name comes out
            // the same through either.
            const std::string linkName = "link" + fs::path(output.name).extension().string();
            link.make(dir, linkName, output.name);
            std::vector<std::string> before = dir.list("real");
            // For the dangling link the file does not exist before the run and has to appear in
            // real/. In the other cases the folder must hold the same names as before.
            if (std::find(before.begin(), before.end(), output.name) == before.end())
                before.push_back(output.name);
            HudRun run = runHud(dir, output.args(linkName));
            EXPECT_EQ(run.status, 0) << run.err;
            // This looks at the link itself. A writer that renamed its temporary file onto the
            // link would have replaced it with a plain file, leaving the real one untouched.
            EXPECT_TRUE(fs::is_symlink(dir / linkName));
            EXPECT_TRUE(output.valid(dir / "real" / output.name));
            expectOnly(dir, "", {linkName, "real"});
            expectOnly(dir, "real", before);
        }
    }
}

// A listening Unix socket bound at path, closed when done.
class BoundSocket {
public:
    explicit BoundSocket(const fs::path &path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        // Zeroed first, because strncpy below copies at most one byte less than the array holds
        // and adds no terminator to a path that fills it.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // A path too long for the address would have been cut and bound under another name, so its
        // length is checked before bind; the caller then sees bound() as false.
        bound_ = fd_ >= 0 && path.string().size() < sizeof address.sun_path &&
                 ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    // Closing the descriptor leaves the socket's file in the folder.
    ~BoundSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    BoundSocket(const BoundSocket &) = delete;
    BoundSocket &operator=(const BoundSocket &) = delete;
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

TEST(OutputTargets, AFifoASocketOrADirectoryIsRefused)
{
    for (const Output &output : outputs) {
        for (const char *kind : {"a FIFO", "a socket", "a directory"}) {
            SCOPED_TRACE(std::string(output.what) + " over " + kind);
            TempDir dir;
            const std::string extension = fs::path(output.name).extension().string();
            const fs::path target = dir / ("target" + extension);
            // Filled for the socket case alone. Declared after dir, so the socket is closed before
            // the folder object is destroyed.
            std::optional<BoundSocket> socket;
            if (std::string(kind) == "a FIFO") {
                ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0) << std::strerror(errno);
            } else if (std::string(kind) == "a socket") {
                socket.emplace(target);
                ASSERT_TRUE(socket->bound()) << std::strerror(errno);
            } else {
                fs::create_directory(target);
            }
            // Taken without following links and compared after both runs, to show that the refusal
            // did not replace the target with a plain file.
            const fs::file_type type = fs::symlink_status(target).type();
            // through a link too: the link is followed, then refused
            for (const std::string &name : {"target" + extension, "link" + extension}) {
                // The link is made just before the second run, so the first run meets the target
                // by itself.
                if (name[0] == 'l')
                    fs::create_symlink(target.filename(), dir / name);
                // a writer that opened the FIFO would wait for a reader forever
                HudRun run = runHud(dir, output.args(name), "", {"timeout", "20"});
                EXPECT_EQ(run.status, 1);
                // The message carries the name given on the command line, so through the link it
                // says link and not target.
                EXPECT_EQ(run.err, "hud: error: cannot write " + name + ": it is " + kind + "\n");
                EXPECT_EQ(fs::symlink_status(target).type(), type);
            }
            expectOnly(dir, "", {"link" + extension, "target" + extension});
        }
    }
}

TEST(OutputTargets, ALoopOfLinksIsRefused)
{
    TempDir dir;
    // Each link points at the other, so following them ends in no file. Creating a link does not
    // need its destination to exist.
    std::filesystem::create_symlink("b.hud", dir / "a.hud");
    std::filesystem::create_symlink("a.hud", dir / "b.hud");
    HudRun run = runHud(dir, {"new", "--force", "a.hud"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "hud: error: cannot write a.hud: too many levels of symbolic links\n");
    expectOnly(dir, "", {"a.hud", "b.hud"});
}

TEST(OutputTargets, ADeviceIsRecognisedWithoutBeingOpened)
{
    // Looked at only: nothing here opens a device.
    EXPECT_EQ(standin::notPlainFile("/dev/null"), "a character device");
    TempDir dir;
    EXPECT_EQ(standin::notPlainFile(dir.write("plain", "x")), std::nullopt);
    // A missing path gives the same answer as a plain file, since nothing there stands in the way
    // of writing a new one.
    EXPECT_EQ(standin::notPlainFile(dir / "missing"), std::nullopt);
    EXPECT_EQ(standin::notPlainFile(dir.path()), "a directory");
}

TEST(OutputTargets, TheSceneGoesToStandardOutputForADash)
{
    TempDir dir;
    HudRun run = runHud(dir, {"render", "--demo", "--save-scene", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    standin::SceneDocument scene = standin::parseSceneText(run.out, "stdout", dir.path());
    EXPECT_EQ(scene.filterBlocks.size(), 1u);
    EXPECT_EQ(run.err, "");
    // The dash must not be taken as a file name, which would leave a file called "-" here.
    expectOnly(dir, "", {});

    HudRun both = runHud(dir, {"render", "--demo", "--out", "-", "--save-scene", "-"});
    // A contradiction in the options exits with 2, while a write that fails exits with 1.
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "hud: error: --out - and --save-scene - both name standard output\n");
}

TEST(OutputTargets, AReplacedFileKeepsItsPermissionBits)
{
    // 0444 covers a file that an ordinary user could not open for writing, and 04750 has the
    // set-user-ID bit on top of the usual nine.
    const mode_t modes[] = {0600, 0640, 0755, 0444, 04750};
    for (const Output &output : outputs) {
        for (mode_t mode : modes) {
            // The mode appears in decimal here: 0600 reads as 384.
            SCOPED_TRACE(std::string(output.what) + " mode " + std::to_string(mode));
            TempDir dir;
            dir.write(output.name, "previous");
            ASSERT_EQ(::chmod((dir / output.name).c_str(), mode), 0);
            HudRun run = runHud(dir, output.args(output.name));
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(output.valid(dir / output.name));
            struct stat info {};
            ASSERT_EQ(::stat((dir / output.name).c_str(), &info), 0);
            // The mask drops the file type but keeps the set-user-ID bit, which 0777 would hide.
            EXPECT_EQ(info.st_mode & 07777, mode);
        }
    }
    // A new file gets what the umask leaves of 0666.
    TempDir dir;
    // The umask is changed in a shell that then becomes the program, so the test process keeps its
    // own. The shell's $0 is the program and $@ its arguments. 0666 without the bits of 027 is
    // 0640.
    HudRun run = runHud(dir, {"new", "a.hud"}, "", {"sh", "-c", "umask 027; exec \"$0\" \"$@\""});
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat info {};
    ASSERT_EQ(::stat((dir / "a.hud").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(OutputTargets, TemporaryNamesFitTheNameLimitForAnyLegalName)
{
    const long limit = ::pathconf(fs::temp_directory_path().c_str(), _PC_NAME_MAX);
    // pathconf gives -1 on failure or when there is no limit. This also keeps the subtractions of
    // 4 below from wrapping around.
    ASSERT_GT(limit, 16);
    std::string twoByte;
    // Two bytes for the next character and four for ".hud". With a limit of 255 the loop stops at
    // 250 bytes, which makes a name of 254.
    while (twoByte.size() + 2 + 4 <= static_cast<size_t>(limit))
        twoByte += "\xC3\xA9"; // é
    // A short name, one of exactly the limit, one of two-byte characters and one made almost
    // wholly of dots, which could confuse a search for the suffix.
    const std::string names[] = {
        "a.hud",
        std::string(static_cast<size_t>(limit) - 4, 'n') + ".hud",
        twoByte + ".hud",
        std::string(static_cast<size_t>(limit) - 4, '.') + ".hud",
    };
    for (const std::string &name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        TempDir dir;
        {
            // The temporary file exists while this object is uncommitted. The block ends the
            // object before the folder is listed.
            standin::PendingFile file(dir / name);
            const std::string temporary = file.temporary().filename().string();
            EXPECT_LE(temporary.size(), static_cast<size_t>(limit));
            EXPECT_EQ(temporary[0], '.');
            // cut, if at all, at a character's start
            const size_t cut = temporary.find(".tmp-", 1);
            ASSERT_NE(cut, std::string::npos);
            // The temporary name is a dot, the start of the real name, then ".tmp-" and more. So
            // cut - 1 is the number of bytes kept: 5 if "a.hud" is kept whole.
            EXPECT_EQ(name.compare(0, cut - 1, temporary, 1, cut - 1), 0);
            if (cut - 1 < name.size()) {
                // In UTF-8 a byte of the form 10xxxxxx continues a character. If the first byte
                // left out were one, the temporary name would end in half a character.
                EXPECT_NE(static_cast<unsigned char>(name[cut - 1]) & 0xC0, 0x80);
            }
            file.write("bytes");
            file.commit();
        }
        EXPECT_EQ(TempDir::read(dir / name), "bytes");
        expectOnly(dir, "", {name});
        // The same name through the program; the file from above exists by now, so --force is
        // needed.
        HudRun run = runHud(dir, {"new", "--force", name});
        EXPECT_EQ(run.status, 0) << run.err;
        expectOnly(dir, "", {name});
    }
}

TEST(OutputTargets, SigintAndSigtermRemoveTheTemporaryFile)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        // The child writes one byte once its temporary file exists. Without that wait the signal
        // could arrive before there was anything to remove.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // This object is not committed and its destructor is not reached, since the child
            // stays in the loop below. So the removal has to come from the handling of the signal.
            standin::PendingFile file(dir / "a.hud");
            file.write("half of it");
            (void)!::write(ready[1], "x", 1);
            // pause returns after a handled signal, so the loop keeps the child from running on
            // into the parent's part of the test.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte;
        // The parent has closed its own writing end, so a child that dies early gives end of file
        // and a failed assertion instead of a hang.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(dir.list().size(), 1u) << "the temporary file, while it is written";
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must die of the signal itself; a clean-up that ended in a normal exit would
        // hide the cause from whoever started the program.
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal) << "still ended by the signal";
        expectOnly(dir, "", {});
    }
}

TEST(OutputTargets, AnImageWriterThatFailsLeavesThePreviousFileAndNoTemporary)
{
    TempDir dir;
    // Earlier contents are put there so that a writer which truncated the target before failing
    // would be noticed.
    dir.write("a.zfile", "previous");
    // This format takes one channel only.
    HudRun run = runHud(dir, {"render", "--size", "4x4", "--quiet", "--out", "a.zfile"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "hud: error: cannot write image a.zfile: Zfile only supports 1 channel, "
                       "not 3\n");
    EXPECT_EQ(TempDir::read(dir / "a.zfile"), "previous");
    expectOnly(dir, "", {"a.zfile"});
}

TEST(OutputTargets, AReadOnlyFolderIsNamedWithTheTargetNotTheTemporary)
{
    TempDir dir;
    TmpfsMount readOnly(dir / "ro", MS_RDONLY);
    if (!readOnly.mounted())
        GTEST_SKIP() << "no tmpfs here: " << readOnly.reason();
    // In the last row the target's folder is missing too, so the failure comes from creating
    // ro/sub and the message names both the target and that folder.
    struct Row {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{"render", "--size", "4x4", "--quiet", "--out", "ro/a.png"},
         "cannot write ro/a.png: Read-only file system"},
        {{"new", "ro/a.hud"}, "cannot write ro/a.hud: Read-only file system"},
        {{"render", "--demo", "--save-scene", "ro/sub/a.json"},
         "cannot write ro/sub/a.json: cannot create directory ro/sub: Read-only file system"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.back());
        HudRun run = runHud(dir, row.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "hud: error: " + row.err + "\n");
        expectOnly(dir, "ro", {});
    }
}

} // namespace
