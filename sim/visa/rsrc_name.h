// Resource names of the simulated controllers and VISA's pattern language for viFindRsrc.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct GpibVxiName {
    unsigned board = 0;
    unsigned la = 0;
};

// How a name reads: a GPIB-VXI instrument, a well-formed name of some resource this library
// does not serve, or text that is no resource name at all.
enum class NameKind { Instr, Unserved, Invalid };

struct ParsedName {
    NameKind kind = NameKind::Invalid;
    GpibVxiName instr;
};

// GPIB-VXI[board]::logical address[::INSTR], case-insensitive, board 0 by default.
ParsedName ParseResourceName(std::string_view name);

// "GPIB-VXI<board>::<la>::INSTR".
std::string CanonicalName(const GpibVxiName& name);

// A compiled VISA resource pattern: ? any character, * and + repeat what precedes them,
// [list] and [^list] with ranges, \ quotes, (...) groups, | alternatives. Matching is
// case-insensitive and covers the whole name.
class ResourcePattern {
public:
    // Empty when the expression is not valid in the pattern language.
    static std::optional<ResourcePattern> Compile(std::string_view expression);
    bool Matches(std::string_view name) const;

    ~ResourcePattern();
    ResourcePattern(ResourcePattern&&) noexcept;
    ResourcePattern& operator=(ResourcePattern&&) noexcept;

private:
    struct Impl;
    explicit ResourcePattern(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace sim
