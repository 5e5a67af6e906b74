// An outcome is printed by its name in GoogleTest's messages ("dry run"), not as its bytes.
#pragma once

#include "cli/outcome.h"

#include <ostream>

namespace cli {

inline void PrintTo(Outcome outcome, std::ostream* os) {
    *os << OutcomeName(outcome);
}

} // namespace cli
