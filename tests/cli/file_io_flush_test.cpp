// The order in which a replaced file reaches the disk: its content is flushed before it takes
// the destination's name, and the folder after. This program defines fsync, renameat and linkat
// itself, ahead of the C library's, which they pass the call on to: so the test sees the calls
// the writer really makes, not the ones it means to make.
#include "cli/file_io.h"
#include "support/case_name.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Call { Flush, Rename };

// One watched call: the file it acted on (for a rename, the file renamed) with its size then,
// and for a rename the folder it went into.
struct Seen {
    Call call;
    dev_t dev;
    ino_t ino;
    off_t size;
    bool folder;
    dev_t intoDev;
    ino_t intoIno;
};

bool g_watching = false;
bool g_linkFails = false;
int g_linksRefused = 0;
std::vector<Seen> g_seen;

// The C library's function of that name, which the one defined here passes the call on to.
template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    struct stat info {};
    if (g_watching && ::fstat(fd, &info) == 0) {
        g_seen.push_back(
            {Call::Flush, info.st_dev, info.st_ino, info.st_size, S_ISDIR(info.st_mode), 0, 0});
    }
    return next(fd);
}

extern "C" int renameat(int oldFolder, const char* oldName, int newFolder,
                        const char* newName) noexcept {
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    struct stat file {};
    struct stat into {};
    if (g_watching && ::fstatat(oldFolder, oldName, &file, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstat(newFolder, &into) == 0) {
        g_seen.push_back({Call::Rename, file.st_dev, file.st_ino, file.st_size, false, into.st_dev,
                          into.st_ino});
    }
    return next(oldFolder, oldName, newFolder, newName);
}

// With g_linkFails, a file made without a name cannot be given one, as on a system that lets
// this user link no open file: the writer then writes a named file instead.
extern "C" int linkat(int oldFolder, const char* oldName, int newFolder, const char* newName,
                      int flags) noexcept {
    static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (g_linkFails) {
        ++g_linksRefused;
        errno = EPERM;
        return -1;
    }
    return next(oldFolder, oldName, newFolder, newName, flags);
}

namespace {

namespace fs = std::filesystem;

struct FlushCase {
    const char* name;
    bool existing;  // the destination holds an older file
    bool viaLink;   // the destination is a symbolic link to a file in another folder
    bool linkFails; // the unnamed file cannot be named: a named one is written
};
using testsupport::PrintTo;

class FlushOrder : public ::testing::TestWithParam<FlushCase> {
protected:
    void SetUp() override {
        dir_ = testos::MakeScratchFolder("tessel-cli-flush-");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        g_watching = false;
        g_linkFails = false;
        g_linksRefused = 0;
        g_seen.clear();
        fs::remove_all(dir_);
    }

    fs::path dir_;
};

TEST_P(FlushOrder, TheFileIsFlushedWholeBeforeItIsRenamedAndTheFolderAfter) {
    const FlushCase& c = GetParam();
    fs::path file = dir_ / "backup.json";
    fs::path written = dir_ / "backup.json";
    if (c.viaLink) {
        fs::create_directory(dir_ / "real");
        written = dir_ / "real" / "target.json";
        fs::create_symlink(written, file);
    }
    if (c.existing) {
        std::ofstream(written) << "the old backup, longer than the new one to tell them apart";
    }
    const std::string content(5000, 'n');

    g_linkFails = c.linkFails;
    g_watching = true;
    std::string error;
    const bool ok = cli::WriteFileAtomically(file.string(), content, &error);
    g_watching = false;
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(g_linksRefused > 0, c.linkFails) << "the unnamed file was not the one to be named";
    std::ifstream in(written, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);

    const auto isRename = [](const Seen& seen) { return seen.call == Call::Rename; };
    ASSERT_EQ(std::count_if(g_seen.begin(), g_seen.end(), isRename), 1) << "not one rename";
    const auto rename = std::find_if(g_seen.begin(), g_seen.end(), isRename);
    EXPECT_EQ(rename->size, static_cast<off_t>(content.size())) << "renamed before it was whole";
    const bool flushedWhole = std::any_of(g_seen.begin(), rename, [&](const Seen& seen) {
        return seen.call == Call::Flush && seen.dev == rename->dev && seen.ino == rename->ino &&
               seen.size == rename->size;
    });
    EXPECT_TRUE(flushedWhole) << "the file was renamed without a flush of all its content";
    struct stat folder {};
    ASSERT_EQ(::stat(written.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(rename->intoDev, folder.st_dev);
    EXPECT_EQ(rename->intoIno, folder.st_ino) << "renamed into another folder";
    const bool folderFlushed = std::any_of(rename + 1, g_seen.end(), [&](const Seen& seen) {
        return seen.call == Call::Flush && seen.folder && seen.dev == folder.st_dev &&
               seen.ino == folder.st_ino;
    });
    EXPECT_TRUE(folderFlushed) << "the folder was not flushed after the rename";
}

INSTANTIATE_TEST_SUITE_P(Destinations, FlushOrder,
                         ::testing::Values(FlushCase{"NewFile", false, false, false},
                                           FlushCase{"ExistingFile", true, false, false},
                                           FlushCase{"ThroughASymbolicLink", true, true, false},
                                           FlushCase{"NamedTemporary", true, false, true}));

} // namespace
