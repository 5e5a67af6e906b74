// The simulator's resource-name parser on any text; the canonical name of what it reads reads
// back as the same instrument.
#include "fuzz_input.h"
#include "rsrc_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const sim::ParsedName parsed = sim::ParseResourceName(in.Rest());
    if (parsed.kind == sim::NameKind::Instr) {
        const sim::ParsedName again = sim::ParseResourceName(sim::CanonicalName(parsed.instr));
        if (again.kind != sim::NameKind::Instr || again.instr.board != parsed.instr.board ||
            again.instr.la != parsed.instr.la) {
            FuzzFail("the canonical name reads as another instrument");
        }
    }
    return 0;
}
