#include "platform/gpib_driver.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace platform {

namespace {

std::uint32_t ReadUint32(const unsigned char* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

std::string GpibInterfaceTable::Read(const LoadedLibrary& library, const std::string& fileName,
                                     std::initializer_list<GpibDriverFunction> alsoNeeded) {
    bytes_.reset();
    if (library.handle() == nullptr) {
        return "cannot load the GPIB driver configuration library " + fileName +
               (library.error().empty() ? std::string() : ": " + library.error());
    }
    const auto enumerate = library.Find<EnumerateGpibInterfacesFn>(kEnumerateGpibInterfaces);
    if (enumerate == nullptr) {
        return "the GPIB driver configuration library " + fileName + " has no " +
               kEnumerateGpibInterfaces;
    }
    for (const GpibDriverFunction& function : alsoNeeded) {
        *function.address = library.Find<void*>(function.name);
        if (*function.address == nullptr) {
            return "the GPIB driver configuration library " + fileName + " has no " + function.name;
        }
    }
    // Zeroed, so that a library that writes less leaves no garbage to read.
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[kSize]());
    if (!bytes) {
        return "out of memory for the table of GPIB interfaces";
    }
    if (enumerate(bytes.get()) == 0) {
        return std::string(kEnumerateGpibInterfaces) + " of " + fileName + " reported a failure";
    }
    bytes_ = std::move(bytes);
    return {};
}

std::uint32_t GpibInterfaceTable::count() const {
    return bytes_ ? ReadUint32(bytes_.get() + kCountOffset) : 0;
}

std::size_t GpibInterfaceTable::size() const {
    return std::min<std::size_t>(count(), kEntryCount);
}

const unsigned char* GpibInterfaceTable::Entry(std::size_t index) const {
    return bytes_.get() + index * kEntrySize;
}

std::string GpibInterfaceTable::Name(std::size_t index) const {
    const auto* text = reinterpret_cast<const char*>(Entry(index));
    return {text, strnlen(text, kKeyOffset)};
}

std::uint32_t GpibInterfaceTable::Key(std::size_t index) const {
    return ReadUint32(Entry(index) + kKeyOffset);
}

unsigned char* GpibInterfaceTable::Find(std::uint32_t key) {
    for (std::size_t i = 0; i < size(); ++i) {
        if (Key(i) == key) {
            return bytes_.get() + i * kEntrySize;
        }
    }
    return nullptr;
}

} // namespace platform
