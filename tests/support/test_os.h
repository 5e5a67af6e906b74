// What the tests below Qt need from the operating system beyond the platform layer: the
// environment, the process id, a scratch folder, and whether a library is still loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace testos {

void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);
unsigned long ProcessId();

// A new, empty folder under the system's temporary folder, its name starting with prefix;
// empty when it cannot be created.
std::filesystem::path MakeScratchFolder(const std::string& prefix);

// Blocks for at least this many milliseconds (fractions count); a single sleep may end up to a
// tick early on some systems.
void SleepAtLeast(double milliseconds);

// True while the library with this path or file name is loaded in the process.
bool LibraryResident(const std::string& fileName);

// Move all size bytes through a file descriptor (a pipe's end, standard input or output, in
// binary on Windows); false when the other end is gone.
bool ReadFull(int fd, void* data, std::size_t size);
bool WriteFull(int fd, const void* data, std::size_t size);

// This test program started again as a helper process: variable=1 in its environment (which
// the helper's code looks for before main), its standard input and output pipes to this
// process, its standard error appended to the file errors.
class Child {
public:
    Child(const std::string& variable, const std::filesystem::path& errors);
    // Closes the pipes and waits for the child.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return toChild_ >= 0; }
    // The ends of its standard input and output.
    int toChild() const { return toChild_; }
    int fromChild() const { return fromChild_; }
    // Closes the pipes, waits and returns its exit status; -1 when it did not exit by itself.
    int Finish();

private:
    int toChild_ = -1;
    int fromChild_ = -1;
    std::intptr_t process_ = -1; // the process id, or its handle on Windows
};

// In a helper: standard input and output carry bytes as they are (binary on Windows).
void BinaryStandardStreams();

} // namespace testos
