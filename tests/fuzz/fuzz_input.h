// The bytes of one fuzz input, taken a value at a time; past the end every value is zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T> T Take() {
        T value{};
        const std::size_t n = size_ - pos_ < sizeof value ? size_ - pos_ : sizeof value;
        if (n > 0) {
            std::memcpy(&value, data_ + pos_, n);
        }
        pos_ += n;
        return value;
    }

    // Up to count bytes as text.
    std::string Text(std::size_t count) {
        const std::size_t n = size_ - pos_ < count ? size_ - pos_ : count;
        std::string text(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return text;
    }

    std::string Rest() { return Text(size_ - pos_); }
    bool empty() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Stops the run so that the fuzzer keeps the input; used for broken invariants.
[[noreturn]] void FuzzFail(const char* what);
