// The GPIB driver's configuration library as the module's hand-off and the window's list of
// interfaces both use it: the table of interfaces it fills, and its reading.
#pragma once

#include "platform/library.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace platform {

// The library's functions take one pointer and use the C calling convention; this one fills
// the table.
inline constexpr const char kEnumerateGpibInterfaces[] = "EnumerateGpibInterfaces";
using EnumerateGpibInterfacesFn = std::int32_t (*)(void* table);

// A further function of the library a caller needs, found with the enumeration's.
struct GpibDriverFunction {
    const char* name;
    void** address; // set to the function's address
};

// The table the library fills: 100 entries of 268 bytes, each with its name at byte 0 and its
// key at byte 256 (the rest belongs to the library), then the number of valid entries.
class GpibInterfaceTable {
public:
    static constexpr std::size_t kEntryCount = 100;
    static constexpr std::size_t kEntrySize = 268;
    static constexpr std::size_t kKeyOffset = 256;     // 32-bit, host byte order
    static constexpr std::size_t kCountOffset = 26800; // unsigned 32-bit, host byte order
    static constexpr std::size_t kSize = 26804;

    // Has the loaded library fill the table. Empty on success, else the cause: the library was
    // not loaded, lacks EnumerateGpibInterfaces or one of alsoNeeded (each looked for once,
    // before anything is called), the table cannot be had, or the library reports a failure.
    std::string Read(const LoadedLibrary& library, const std::string& fileName,
                     std::initializer_list<GpibDriverFunction> alsoNeeded = {});

    // The count the library wrote; 0 before a successful Read.
    std::uint32_t count() const;
    // The entries to look at: the count, but never past the table's last entry.
    std::size_t size() const;
    // An entry's name: the text at byte 0, up to its zero byte or the key.
    std::string Name(std::size_t index) const;
    std::uint32_t Key(std::size_t index) const;
    // The first entry below size() with this key, as the library's configuration function
    // takes it; null when there is none.
    unsigned char* Find(std::uint32_t key);

private:
    const unsigned char* Entry(std::size_t index) const;

    std::unique_ptr<unsigned char[]> bytes_;
};

static_assert(GpibInterfaceTable::kEntryCount * GpibInterfaceTable::kEntrySize ==
              GpibInterfaceTable::kCountOffset);
static_assert(GpibInterfaceTable::kCountOffset + 4 == GpibInterfaceTable::kSize);

} // namespace platform
