// A case of a parameterised test is printed by its name in GoogleTest's messages. A test file
// declares "using testsupport::PrintTo;" in the namespace of its case structs, where GoogleTest's
// unqualified call finds it by argument-dependent lookup; being constrained, it is chosen over
// GoogleTest's own byte dump, and a PrintTo written for one struct is chosen over it.
#pragma once

#include <ostream>

namespace testsupport {

// A struct with a name that a stream prints.
template <typename Case>
concept NamedCase = requires(const Case& c, std::ostream& os) {
    os << c.name;
};

template <NamedCase Case> void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace testsupport
