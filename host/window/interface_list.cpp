/*
 * Asks a driver library, loaded by name, to fill a raw table and turns its entries into names and
 * keys. ListGpibInterfaces provides the buffer and walks it by byte offsets, using EntryName and
 * ReadUint32 to copy the values out, so the result does not point into the table. On failure it
 * returns false with the reason in problem.
 */
#include "interface_list.h"

#include "platform/library.h"
#include "plugin/gpib_intf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace window {

namespace {

using EnumerateGpibInterfacesFn = std::int32_t (*)(void* table);

// The entry's name: the text at byte 0, up to its zero byte or the key.
std::string EntryName(const unsigned char* entry) {
    const auto* text = reinterpret_cast<const char*>(entry);
    return {text, strnlen(text, GpibInterfaceEntry::kKeyOffset)};
}

std::uint32_t ReadUint32(const unsigned char* at) {
    std::uint32_t value = 0;
    // Copied bytewise because the address need not be aligned for a 32-bit read; the value is
    // taken in the machine's own byte order.
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

const char* GpibDriverLibraryName() {
    return TESSEL_BUSIFCFG_LIBRARY;
}

bool ListGpibInterfaces(const std::string& libraryName,
                        std::vector<InstrumentModel::Interface>* interfaces, std::string* problem) {
    // Cleared before the first check, so a failure leaves an empty list and not the previous one.
    interfaces->clear();
    const platform::LoadedLibrary library(libraryName);
    if (library.handle() == nullptr) {
        *problem =
            "cannot load " + libraryName + ": " + platform::SystemLibraryLoader().LastError();
        return false;
    }
    const auto enumerate = library.Find<EnumerateGpibInterfacesFn>("EnumerateGpibInterfaces");
    if (enumerate == nullptr) {
        *problem = libraryName + " has no EnumerateGpibInterfaces";
        return false;
    }
    // The vector starts zeroed, so a count the library does not write reads as 0 entries.
    std::vector<unsigned char> table(GpibInterfaceTable::kSize);
    if (enumerate(table.data()) == 0) {
        *problem = "EnumerateGpibInterfaces of " + libraryName + " reported a failure";
        return false;
    }
    // The count comes from the library; never read past the table's last entry.
    const std::size_t count =
        std::min<std::size_t>(ReadUint32(table.data() + GpibInterfaceTable::kCountOffset),
                              GpibInterfaceTable::kEntryCount);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = table.data() + i * GpibInterfaceEntry::kSize;
        interfaces->push_back(
            {EntryName(entry), ReadUint32(entry + GpibInterfaceEntry::kKeyOffset)});
    }
    return true;
}

} // namespace window
