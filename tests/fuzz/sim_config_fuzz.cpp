// The simulator's JSON configuration on any text: read, or refused with a reason.
#include "fuzz_input.h"
#include "sim_config.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    std::string error;
    const auto config = sim::ParseConfig(in.Rest(), "/nonexistent", &error);
    if (!config && error.empty()) {
        FuzzFail("a configuration was refused without a reason");
    }
    return 0;
}
