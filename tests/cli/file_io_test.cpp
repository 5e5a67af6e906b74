// Reading a small file whole and replacing a file atomically: what is refused, what an
// existing file keeps, and what a killed or failed write leaves behind.
#include "cli/file_io.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The user the tests act as when they need someone other than the owner of a file.
constexpr uid_t kOtherUser = 65534;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testos::MakeScratchFolder("tessel-cli-files-");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Put(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(dir_),
                                                      fs::recursive_directory_iterator()));
    }
    static mode_t Mode(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    fs::path dir_;
};

// What body returned and the text it handed back, from a child process acting as user (only
// when the tests run as root); status is the exit status, or 128 + the signal that ended it.
struct ChildResult {
    int status = -1;
    std::string error;
};

ChildResult InChild(const std::function<bool(std::string*)>& body, bool asOtherUser) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string error;
        const bool acted = !asOtherUser || (::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0);
        const bool ok = acted && body(&error);
        const ssize_t written = ::write(channel[1], error.data(), error.size());
        ::_exit(ok ? 0 : written >= 0 ? 1 : 2);
    }
    ::close(channel[1]);
    ChildResult result;
    char buffer[512];
    for (ssize_t n = 0; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        result.error.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return result;
}

TEST_F(Files, AWriteReplacesTheFileWholeAndLeavesNothingBesideIt) {
    const fs::path path = dir_ / "backup.json";
    std::string error;
    ASSERT_TRUE(cli::WriteFileAtomically(path.string(), "first", &error)) << error;
    ASSERT_TRUE(cli::WriteFileAtomically(path.string(), "second, longer", &error)) << error;
    EXPECT_EQ(Content(path), "second, longer");
    EXPECT_EQ(Entries(), 1U);
    std::string read;
    ASSERT_TRUE(cli::ReadFile(path.string(), &read, &error)) << error;
    EXPECT_EQ(read, "second, longer");
}

TEST_F(Files, AFailedWriteSaysWhyAndLeavesTheOldFile) {
    std::string error;
    EXPECT_FALSE(cli::WriteFileAtomically((dir_ / "absent" / "backup.json").string(), "x", &error));
    EXPECT_NE(error.find("absent"), std::string::npos) << error;

    // A folder where the file should be cannot be replaced by a file.
    fs::create_directories(dir_ / "taken");
    error.clear();
    EXPECT_FALSE(cli::WriteFileAtomically((dir_ / "taken").string(), "x", &error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir_ / "taken"));
    EXPECT_EQ(Entries(), 1U); // no temporary file left behind
}

TEST_F(Files, AReadRefusesWhatIsNoSmallFile) {
    std::string content = "kept";
    std::string error;
    EXPECT_FALSE(cli::ReadFile((dir_ / "absent.json").string(), &content, &error));
    EXPECT_NE(error.find("absent.json"), std::string::npos) << error;
    EXPECT_FALSE(cli::ReadFile(dir_.string(), &content, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

    const fs::path large = dir_ / "large.json";
    std::ofstream(large) << std::string(cli::kMaxFileSize + 1, ' ');
    EXPECT_FALSE(cli::ReadFile(large.string(), &content, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_EQ(content, "kept");
}

// Neither reading nor writing opens what is no regular file: a FIFO without a writer would
// block a read for ever, and a write would put a file in place of the device or FIFO.
TEST_F(Files, WhatIsNoRegularFileIsRefusedAtOnceAndKept) {
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir_ / "folder";
    fs::create_directory(folder);
    const fs::path socketPath = dir_ / "socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const fs::path link = dir_ / "link-to-fifo";
    fs::create_symlink(fifo, link);

    const struct {
        fs::path path;
        const char* kind;
        fs::file_type type;
    } cases[] = {
        {fifo, "a FIFO", fs::file_type::fifo},
        {link, "a FIFO", fs::file_type::fifo},
        {"/dev/null", "a character device", fs::file_type::character},
        {folder, "a folder", fs::file_type::directory},
        {socketPath, "a socket", fs::file_type::socket},
    };
    const std::size_t entries = Entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string content = "kept";
        std::string error;
        EXPECT_FALSE(cli::ReadFile(c.path.string(), &content, &error));
        EXPECT_EQ(error,
                  "cannot read " + c.path.string() + ": not a regular file (" + c.kind + ")");
        EXPECT_EQ(content, "kept");
        EXPECT_FALSE(cli::WriteFileAtomically(c.path.string(), "x", &error));
        EXPECT_EQ(error,
                  "cannot replace " + c.path.string() + ": not a regular file (" + c.kind + ")");
        EXPECT_EQ(fs::status(c.path).type(), c.type);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Entries(), entries);
    ::close(listener);
}

// An existing file keeps its permissions, and its owner where the writer may give it.
TEST_F(Files, AReplacedFileKeepsItsModeAndOwner) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        mode_t mode;
        bool otherOwner; // needs root to keep
    } cases[] = {
        {"private.json", 0600, false},
        {"group.json", 0640, false},
        {"shared.json", 0664, false},
        {"others.json", 0644, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_ / c.name;
        Put(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.otherOwner && !root) {
            continue; // only root may give a file to someone else
        }
        if (c.otherOwner) {
            ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
        }
        std::string error;
        ASSERT_TRUE(cli::WriteFileAtomically(path.string(), "new", &error)) << error;
        EXPECT_EQ(Content(path), "new");
        EXPECT_EQ(Mode(path), c.mode);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.otherOwner ? kOtherUser : ::geteuid());
    }

    // A new file gets what the umask leaves.
    const mode_t old = ::umask(027);
    std::string error;
    EXPECT_TRUE(cli::WriteFileAtomically((dir_ / "new.json").string(), "new", &error)) << error;
    ::umask(old);
    EXPECT_EQ(Mode(dir_ / "new.json"), 0640U);
}

// As cp does, a file the writer may not write is refused, its owner included, although the
// folder would let the file be replaced. Root passes any access check, so a file that nobody
// may write is refused by its mode; the other cases act as another user, which only root can.
TEST_F(Files, AFileTheWriterMayNotWriteIsRefused) {
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0); // the folder lets anyone replace a file
    const struct {
        const char* name;
        mode_t mode;
        bool asOtherUser;  // the writer is kOtherUser
        bool ownedByOther; // the file belongs to kOtherUser
        bool refused;
    } cases[] = {
        {"mine-read-only.json", 0444, false, false, true},
        {"mine-no-write-bit.json", 0555, false, false, true},
        {"theirs-read-only-to-them.json", 0444, true, true, true},
        {"root's-only-root-writes.json", 0644, true, false, true},
        {"root's-anyone-writes.json", 0666, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asOtherUser && !root) {
            std::printf("skipped %s: acting as another user needs root\n", c.name);
            continue;
        }
        const fs::path path = dir_ / c.name;
        Put(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.ownedByOther) {
            ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
        }
        const ChildResult result = InChild(
            [&path](std::string* error) {
                return cli::WriteFileAtomically(path.string(), "new", error);
            },
            c.asOtherUser);
        EXPECT_EQ(result.status, c.refused ? 1 : 0) << result.error;
        EXPECT_EQ(Content(path), c.refused ? "old" : "new");
        if (c.refused) {
            EXPECT_NE(result.error.find("cannot replace " + path.string()), std::string::npos)
                << result.error;
        }
    }
    EXPECT_EQ(Entries(), std::size(cases) - (root ? 0 : 3));
}

// A symbolic link is followed: its target gets the content, the link stays a link. The
// temporary file is made beside the target, on its file system.
TEST_F(Files, ASymbolicLinkIsFollowedAndStays) {
    fs::create_directories(dir_ / "elsewhere");
    const struct {
        fs::path link;
        fs::path pointsTo; // as the link holds it
        fs::path target;
    } cases[] = {
        {dir_ / "same-folder.json", "target-1.json", dir_ / "target-1.json"},
        {dir_ / "other-folder.json", "elsewhere/target-2.json", dir_ / "elsewhere/target-2.json"},
        {dir_ / "absolute.json", dir_ / "elsewhere/target-3.json",
         dir_ / "elsewhere/target-3.json"},
        {dir_ / "chain.json", "same-folder.json", dir_ / "target-1.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        Put(c.target, "old");
        if (!fs::is_symlink(c.link)) {
            fs::create_symlink(c.pointsTo, c.link);
        }
        std::string error;
        ASSERT_TRUE(
            cli::WriteFileAtomically(c.link.string(), "new through " + c.link.string(), &error))
            << error;
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.pointsTo);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.target)));
        EXPECT_EQ(Content(c.target), "new through " + c.link.string());
    }
    const std::size_t entries = Entries();

    // A link to nothing is refused and nothing is made.
    const fs::path dangling = dir_ / "dangling.json";
    fs::create_symlink("absent.json", dangling);
    std::string error;
    EXPECT_FALSE(cli::WriteFileAtomically(dangling.string(), "x", &error));
    EXPECT_NE(error.find("a symbolic link to nothing"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir_ / "absent.json"));
    EXPECT_EQ(Entries(), entries + 1);
}

TEST_F(Files, ANameAsLongAsTheFolderAllowsIsWritten) {
    const fs::path path = dir_ / (std::string(250, 'b') + ".json");
    std::string error;
    ASSERT_TRUE(cli::WriteFileAtomically(path.string(), "first", &error)) << error;
    ASSERT_TRUE(cli::WriteFileAtomically(path.string(), "second", &error)) << error;
    EXPECT_EQ(Content(path), "second");
    EXPECT_EQ(Entries(), 1U);
}

// A write removes the temporaries killed writers left in its folder: only files of its own
// name pattern, its user's, that no live writer holds.
TEST_F(Files, StaleTemporariesAreRemovedAndLiveOnesKept) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        bool held;      // a live writer holds its lock
        bool otherUser; // belongs to kOtherUser (root only)
        bool removed;
    } cases[] = {
        {".quillon-Ab3dE9.tmp", false, false, true},   {".quillon-zzzzzz.tmp", false, false, true},
        {".quillon-Q1w2E3.tmp", true, false, false},   {".quillon-Xy7Zk2.tmp", false, true, false},
        {".quillon-abc.tmp", false, false, false},     {".quillon-Ab.dE9.tmp", false, false, false},
        {".quillon-Ab3dE9.tmp~", false, false, false}, {"quillon-Ab3dE9.tmp", false, false, false},
        {".backup.json.Ab3dE9", false, false, false},
    };
    std::vector<int> held;
    for (const auto& c : cases) {
        if (c.otherUser && !root) {
            continue;
        }
        Put(dir_ / c.name, "partial");
        if (c.otherUser) {
            ASSERT_EQ(::chown((dir_ / c.name).c_str(), kOtherUser, kOtherUser), 0);
        }
        if (c.held) {
            held.push_back(::open((dir_ / c.name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(held.back(), LOCK_EX | LOCK_NB), 0);
        }
    }
    std::string error;
    ASSERT_TRUE(cli::WriteFileAtomically((dir_ / "backup.json").string(), "new", &error)) << error;
    for (const auto& c : cases) {
        if (!c.otherUser || root) {
            EXPECT_EQ(fs::exists(dir_ / c.name), !c.removed) << c.name;
        }
    }
    EXPECT_EQ(Content(dir_ / "backup.json"), "new");
    for (const int fd : held) {
        ::close(fd);
    }
}

// A writer stopped by the file size limit halfway through its content: killed by the signal,
// or told by the write failing. The old file stays whole; a killed writer's temporary, if the
// file system needed one with a name, goes with the next write.
TEST_F(Files, AWriterStoppedHalfwayLeavesTheOldFile) {
    const fs::path path = dir_ / "backup.json";
    Put(path, "old");
    const std::string content(std::size_t{64} * 1024, 'x');
    const struct {
        const char* what;
        bool killed;
    } cases[] = {{"killed", true}, {"told", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool killed = c.killed;
        const ChildResult result = InChild(
            [&](std::string* error) {
                std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
                const rlimit limit{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                return cli::WriteFileAtomically(path.string(), content, error);
            },
            false);
        if (c.killed) {
            EXPECT_EQ(result.status, 128 + SIGXFSZ);
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.error.find("cannot write"), std::string::npos) << result.error;
            EXPECT_EQ(Entries(), 1U) << "a failed write removes its temporary";
        }
        EXPECT_EQ(Content(path), "old");
    }
    std::string error;
    ASSERT_TRUE(cli::WriteFileAtomically(path.string(), "new", &error)) << error;
    EXPECT_EQ(Entries(), 1U);
}

} // namespace
