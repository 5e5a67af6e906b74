// One session per controller: names of one controller share a lock file, a held lock refuses
// a second session with the holder's process, and the lock is free again once released.
#include "cli/session_lock.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs SessionLock on real lock files in a scratch folder, which the code finds through
// QUILLON_LOCK_DIR. The LockFileNames tests need no folder, as they only compare the names made
// for resources. The others take a lock, read its state, and then look at its refusal, at the mark
// left by an earlier session, or at the files on disk. A lock lasts as long as its object, so an
// inner block stands for a session that ends. SetUp names the "locks" folder but does not create
// it: either the first lock does, or the test beforehand.
class SessionLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testos::MakeScratchFolder("tessel-session-lock-").string();
        ASSERT_FALSE(folder_.empty());
        testos::SetEnv("QUILLON_LOCK_DIR", folder_ + "/locks");
    }
    void TearDown() override {
        // The environment belongs to the whole process and would otherwise point later tests at a
        // deleted folder.
        testos::UnsetEnv("QUILLON_LOCK_DIR");
        // With an error code remove_all does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string folder_;
};

// Two files for one controller would let two sessions in, and one file for two controllers would
// refuse a free one. So case does not count, GPIB-VXI::5 means board 0 with INSTR, and 005 is 5. A
// name that already contains "%2f" must not meet one that has a slash there.
TEST(LockFileNames, NamesOfOneControllerShareAFileAndOthersDoNot) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"GPIB-VXI0::5::INSTR", "gpib-vxi0::5::instr", true},
        {"GPIB-VXI0::5::INSTR", "GPIB-VXI::5", true},
        {"GPIB-VXI0::5::INSTR", "GPIB-VXI0::005::INSTR", true},
        {"GPIB-VXI1::5::INSTR", "GPIB-VXI0::5::INSTR", false},
        {"GPIB-VXI0::5::INSTR", "GPIB-VXI0::50::INSTR", false},
        {"MyTessel", "mytessel", true},
        {"../../etc/passwd", "..%2f..%2fetc%2fpasswd", false},
        {"GPIB-VXI0::5::INSTR", "GPIB-VXI0::5::INSTRX", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::LockFileName(c.a) == cli::LockFileName(c.b), c.same)
            << c.a << " / " << c.b << ": " << cli::LockFileName(c.a) << " "
            << cli::LockFileName(c.b);
    }
}

TEST(LockFileNames, StayInTheFolderAndWithinANameLength) {
    // Slashes that would lead out of the folder, names of 254 characters that must shrink to fit
    // 200, and control characters.
    for (const std::string& name : {std::string("../x/../../y"), std::string(254, '/'),
                                    std::string(254, 'a'), std::string("\x1b[31m\n")}) {
        const std::string file = cli::LockFileName(name);
        EXPECT_EQ(file.find('/'), std::string::npos) << file;
        // rfind with position 0 looks only at the start, so it gives 0 exactly when the name
        // begins with "..".
        EXPECT_NE(file.rfind("..", 0), 0U) << file;
        EXPECT_LE(file.size(), 200U) << file;
        for (const char c : file) {
            // Printable ASCII without the space, '!' to '~'. The escape character and line feed of
            // the last name must not come through.
            EXPECT_TRUE(c > 0x20 && c < 0x7F) << file;
        }
    }
    // Long names that differ only at their end stay apart.
    EXPECT_NE(cli::LockFileName(std::string(250, 'a') + "b"),
              cli::LockFileName(std::string(250, 'a') + "c"));
}

TEST_F(SessionLockTest, ASecondSessionIsRefusedWithTheHolderUntilTheFirstEnds) {
    {
        const cli::SessionLock first("GPIB-VXI0::0::INSTR");
        ASSERT_EQ(first.state(), cli::SessionLock::State::Held) << first.Refusal();
        EXPECT_EQ(first.Refusal(), "");
        // Both locks live in one process, so the lock has to work between objects and not just
        // between processes. The other spelling shows that it is held for the controller, not for
        // the text of the name.
        const cli::SessionLock second("gpib-vxi::0");
        EXPECT_EQ(second.state(), cli::SessionLock::State::InUse);
        // The refusal repeats the name as the second session gave it. The holder's process is this
        // one.
        EXPECT_EQ(second.Refusal(), "gpib-vxi::0 is in use by another session (process " +
                                        std::to_string(::getpid()) + ")");
        // Another controller is not held by it.
        const cli::SessionLock other("GPIB-VXI0::1::INSTR");
        EXPECT_EQ(other.state(), cli::SessionLock::State::Held);
    }
    const cli::SessionLock again("GPIB-VXI0::0::INSTR");
    EXPECT_EQ(again.state(), cli::SessionLock::State::Held);
}

TEST_F(SessionLockTest, TheFolderIsSharedWithEveryUser) {
    const cli::SessionLock lock("GPIB-VXI0::0::INSTR");
    ASSERT_EQ(lock.state(), cli::SessionLock::State::Held);
    struct stat folder {};
    ASSERT_EQ(::stat((folder_ + "/locks").c_str(), &folder), 0);
    // The mask takes in the sticky bit: everyone may create a lock file here, but in such a folder
    // users cannot remove one another's. A usual umask of 022 would cut a plain mkdir to 0755, so
    // the full mode has to be reached despite it.
    EXPECT_EQ(folder.st_mode & 07777, 01777U);
    struct stat file {};
    ASSERT_EQ(::stat((folder_ + "/locks/gpib-vxi0-0.lock").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0666U);
}

TEST_F(SessionLockTest, ASymbolicLinkInPlaceOfTheLockFileIsNotFollowed) {
    const std::string locks = folder_ + "/locks";
    ASSERT_EQ(::mkdir(locks.c_str(), 01777), 0);
    // Nothing is created at this path, so the link dangles. An open that creates files and follows
    // links would make the victim, which the lstat at the end would find.
    const std::string victim = folder_ + "/victim";
    ASSERT_EQ(::symlink(victim.c_str(), (locks + "/gpib-vxi0-0.lock").c_str()), 0);
    const cli::SessionLock lock("GPIB-VXI0::0::INSTR");
    EXPECT_EQ(lock.state(), cli::SessionLock::State::Failed);
    EXPECT_NE(lock.Refusal().find("cannot make sure that no other session uses"), std::string::npos)
        << lock.Refusal();
    struct stat info {};
    EXPECT_NE(::lstat(victim.c_str(), &info), 0) << "the link's target was created";
}

// What stands in the lock file's place, or the folder's, when it is not ours: refused with the
// path and the reason, and the file that stands there is left as it was.
TEST_F(SessionLockTest, WhatIsNoLockFileIsRefusedAndLeftAsItWas) {
    // One obstacle and the words its refusal must contain. The name also selects the setup below
    // by comparison, so a changed name falls through to the plain copy.
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        {"hard link", "has 2 links"},
        {"fifo", "is not a regular file"},
        {"long file", "holds 100 bytes"},
        {"folder by a link with a slash", "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string real = folder_ + "/real";
        const std::string locks = folder_ + "/locks";
        // Clears the previous row so that mkdir and link can succeed again. Where locks is a
        // symbolic link, only the link is removed and not the folder behind it.
        std::filesystem::remove_all(locks);
        std::filesystem::remove_all(real);
        ASSERT_EQ(::mkdir(real.c_str(), 01777), 0);
        const std::string victim = folder_ + "/victim.txt";
        // The size tells the rows apart: 7 bytes, or 100 for the long file, whose copy is a
        // regular file with one link and so can be refused for its length alone.
        std::ofstream(victim) << std::string(std::string_view(c.name) == "long file" ? 100 : 7,
                                             'v');
        // A known mode, unlike the 0666 of a lock file, so that a chmod reaching the victim would
        // show.
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        const std::string place = locks + "/gpib-vxi0-0.lock";
        if (std::string_view(c.name) == "folder by a link with a slash") {
            ASSERT_EQ(::symlink(real.c_str(), locks.c_str()), 0);
            // With the slash at the end, path lookup goes through the link to the real folder, so
            // a check of the path as given would see a folder. The refusal must still come.
            testos::SetEnv("QUILLON_LOCK_DIR", locks + "/");
        } else {
            ASSERT_EQ(::mkdir(locks.c_str(), 01777), 0);
            testos::SetEnv("QUILLON_LOCK_DIR", locks);
            if (std::string_view(c.name) == "fifo") {
                // Opening a FIFO for reading or writing alone can wait for its other end, so a
                // lock that did so would hang here.
                ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
            } else if (std::string_view(c.name) == "hard link") {
                ASSERT_EQ(::link(victim.c_str(), place.c_str()), 0);
            } else {
                std::filesystem::copy_file(victim, place);
            }
        }
        const cli::SessionLock lock("GPIB-VXI0::0::INSTR");
        EXPECT_EQ(lock.state(), cli::SessionLock::State::Failed);
        EXPECT_NE(lock.Refusal().find(c.why), std::string::npos) << lock.Refusal();
        EXPECT_NE(lock.Refusal().find(locks), std::string::npos) << lock.Refusal();
        struct stat info {};
        ASSERT_EQ(::stat(victim.c_str(), &info), 0);
        // In the hard link row the victim and the lock file are the same file, so any write or
        // chmod on the lock file would show here.
        EXPECT_EQ(info.st_mode & 0777, 0600U);
        EXPECT_EQ(info.st_size, std::string_view(c.name) == "long file" ? 100 : 7);
        EXPECT_TRUE(std::filesystem::is_empty(real)) << "a lock file made through the link";
    }
}

// A lock file made by another session keeps its mode; the mark of configuration mode left by
// a session that is gone is read by the next one, and a close step clears it.
TEST_F(SessionLockTest, TheMarkOfASessionThatDiedIsReadByTheNext) {
    const std::string file = folder_ + "/locks/gpib-vxi0-0.lock";
    {
        cli::SessionLock first("GPIB-VXI0::0::INSTR");
        ASSERT_EQ(first.state(), cli::SessionLock::State::Held);
        EXPECT_TRUE(first.abandoned().empty());
        first.MarkConfigMode(true);
        // Differs from the 0666 a new lock file gets, so that the last check can tell whether a
        // later session set the mode again.
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    } // ends marked, as a session whose close step failed or that was killed
    {
        cli::SessionLock second("gpib-vxi::0");
        ASSERT_EQ(second.state(), cli::SessionLock::State::Held);
        // The name is the one the first session used, not the spelling given here, so it has to
        // come from what that session left. The text stops before the start time, which varies.
        EXPECT_NE(second.abandoned().find("the last session on GPIB-VXI0::0::INSTR (process " +
                                          std::to_string(::getpid()) + ", started "),
                  std::string::npos)
            << second.abandoned();
        EXPECT_NE(second.abandoned().find("ended without leaving configuration mode"),
                  std::string::npos);
    } // a session that sends nothing leaves the mark for the next
    {
        cli::SessionLock third("GPIB-VXI0::0::INSTR");
        EXPECT_FALSE(third.abandoned().empty())
            << "the mark was lost by a session that sent nothing";
        // Enters and leaves configuration mode as a full session does. Clearing the mark is what
        // makes the fourth session find none.
        third.MarkConfigMode(true);
        third.MarkConfigMode(false);
    }
    const cli::SessionLock fourth("GPIB-VXI0::0::INSTR");
    EXPECT_TRUE(fourth.abandoned().empty()) << fourth.abandoned();
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Three more sessions have used the file since the chmod.
    EXPECT_EQ(info.st_mode & 0777, 0644U) << "the mode of a file another session made changed";
}

} // namespace
