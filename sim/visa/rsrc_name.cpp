/*
 * Reads the text of a VISA resource name into a board and a logical address, and writes such a
 * pair back in one fixed spelling. Names that begin with GPIB-VXI are split at "::" and checked
 * field by field; for other interface types it is enough to recognise the name as Unserved.
 * Whatever fails a check is returned with the Invalid kind that ParsedName starts with.
 */
#include "rsrc_name.h"

#include "text_case.h"

#include <optional>
#include <vector>

namespace sim {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != Lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// A decimal number of at most five digits no larger than limit.
std::optional<unsigned> ParseNumber(std::string_view text, unsigned limit) {
    // Five digits give at most 99999, so value cannot overflow before it is compared with limit.
    // Leading zeros count: "00005" is 5, "000005" is refused.
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > limit) {
        return std::nullopt;
    }
    return value;
}

// Gives at least one field, which callers rely on when they read the first one. Fields may be
// empty: "::5" gives "" and "5".
std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t next = text.find("::", start);
        if (next == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, next - start));
        start = next + 2;
    }
}

// Interface types a VISA resource name may start with; a name of another one is no name.
constexpr std::string_view kInterfaces[] = {"GPIB-VXI", "GPIB", "VXI",  "ASRL", "TCPIP",
                                            "USB",      "PXI",  "VICP", "RIO"};

} // namespace

ParsedName ParseResourceName(std::string_view name) {
    ParsedName parsed;
    // Tested before the table, whose "GPIB" entry would also fit a GPIB-VXI name.
    if (!StartsWithNoCase(name, "GPIB-VXI")) {
        for (std::string_view intf : kInterfaces) {
            if (StartsWithNoCase(name, intf) && name.find("::") != std::string_view::npos) {
                parsed.kind = NameKind::Unserved;
                break;
            }
        }
        return parsed;
    }
    // 8 is the length of "GPIB-VXI", so "GPIB-VXI2::5::INSTR" leaves "2", "5" and "INSTR".
    const std::vector<std::string_view> fields = SplitFields(name.substr(8));
    // The first field holds the board number right after the interface name.
    std::optional<unsigned> board = 0U;
    if (!fields[0].empty()) {
        board = ParseNumber(fields[0], 65535);
    }
    if (!board) {
        return parsed;
    }
    const std::string_view last = fields.back();
    // Looked at before the fields are counted, so these names are Unserved whatever stands between
    // the board and the last field.
    if (fields.size() >= 2 && (EqualsNoCase(last, "MEMACC") || EqualsNoCase(last, "BACKPLANE"))) {
        parsed.kind = NameKind::Unserved;
        return parsed;
    }
    std::size_t count = fields.size();
    // INSTR is dropped only as a third field. In "GPIB-VXI0::INSTR" it stands where the address
    // belongs and fails as a number.
    if (count == 3 && EqualsNoCase(last, "INSTR")) {
        count = 2;
    }
    if (count != 2) {
        return parsed;
    }
    const std::optional<unsigned> la = ParseNumber(fields[1], 255);
    if (!la) {
        return parsed;
    }
    parsed.kind = NameKind::Instr;
    parsed.instr = GpibVxiName{*board, *la};
    return parsed;
}

std::string CanonicalName(const GpibVxiName& name) {
    return "GPIB-VXI" + std::to_string(name.board) + "::" + std::to_string(name.la) + "::INSTR";
}

} // namespace sim
