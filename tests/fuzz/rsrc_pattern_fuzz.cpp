// viFindRsrc's pattern language on any pattern and name (the input split at its first line
// feed); a name matches the pattern that quotes each of its characters.
#include "fuzz_input.h"
#include "rsrc_pattern.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::string text = in.Rest();
    const std::size_t split = text.find('\n');
    const std::string expression = text.substr(0, split);
    const std::string name =
        split == std::string::npos ? "GPIB-VXI0::0::INSTR" : text.substr(split + 1);
    if (const auto pattern = sim::ResourcePattern::Compile(expression)) {
        pattern->Matches(name);
    }
    std::string quoted;
    for (const char c : name) {
        quoted += '\\';
        quoted += c;
    }
    const auto literal = sim::ResourcePattern::Compile(quoted);
    if (!literal || !literal->Matches(name)) {
        FuzzFail("a name does not match its quoted pattern");
    }
    return 0;
}
