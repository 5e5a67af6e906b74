// VISA's pattern language for viFindRsrc, compiled to a state machine: matching takes time
// proportional to the pattern's length times the name's, and neither compiling nor matching
// recurses, so no pattern can exhaust the stack or stall the caller.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// A compiled VISA resource pattern: ? any character, * and + repeat what precedes them,
// [list] and [^list] with ranges, \ quotes, (...) groups, | alternatives. Matching is
// case-insensitive and covers the whole name.
class ResourcePattern {
public:
    // Empty when the expression is not valid in the pattern language.
    static std::optional<ResourcePattern> Compile(std::string_view expression);
    bool Matches(std::string_view name) const;

    // One state of the machine: a step over one character, a branch that moves on without
    // consuming (to next, and to other for Split), or the end of a match.
    struct State {
        enum class Kind { Literal, Any, Class, Jump, Split, Match } kind = Kind::Match;
        char literal = 0;
        bool negated = false;
        std::size_t ranges = 0; // index of the class's ranges
        std::size_t next = 0;
        std::size_t other = 0;
    };
    using Ranges = std::vector<std::pair<char, char>>;

private:
    ResourcePattern() = default;
    bool Accepts(const State& state, char c) const;

    std::vector<State> states_;
    std::vector<Ranges> classes_;
    std::size_t start_ = 0;

    friend class PatternBuilder;
};

} // namespace sim
