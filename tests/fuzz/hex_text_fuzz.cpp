// Hex text both ways: any text is read, and its value written and read back unchanged.
#include "fuzz_input.h"
#include "hextext/hex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint32_t value = in.Take<std::uint32_t>();
    if (HexToValue(ValueToHex(value)) != value) {
        FuzzFail("a value did not survive its hex text");
    }
    const std::uint32_t read = HexToValue(in.Rest());
    if (HexToValue(ValueToHex(read)) != read) {
        FuzzFail("a read value did not survive its hex text");
    }
    return 0;
}
