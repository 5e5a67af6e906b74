#include "rsrc_name.h"

#include <cctype>
#include <functional>
#include <utility>
#include <vector>

namespace sim {
namespace {

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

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
    if (!StartsWithNoCase(name, "GPIB-VXI")) {
        for (std::string_view intf : kInterfaces) {
            if (StartsWithNoCase(name, intf) && name.find("::") != std::string_view::npos) {
                parsed.kind = NameKind::Unserved;
                break;
            }
        }
        return parsed;
    }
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
    if (fields.size() >= 2 && (EqualsNoCase(last, "MEMACC") || EqualsNoCase(last, "BACKPLANE"))) {
        parsed.kind = NameKind::Unserved;
        return parsed;
    }
    std::size_t count = fields.size();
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

// Pattern syntax tree: a pattern is a list of alternatives, each a sequence of items, each
// item an atom with a repetition count.
struct ResourcePattern::Impl {
    struct Item;
    using Sequence = std::vector<Item>;
    struct Item {
        enum class Kind { Literal, Any, Class, Group } kind = Kind::Literal;
        char literal = 0;
        bool negated = false;
        std::vector<std::pair<char, char>> ranges;
        std::vector<Sequence> alternatives;
        std::size_t minimum = 1;
        bool unbounded = false;
    };
    using Next = std::function<bool(std::size_t)>;

    std::vector<Sequence> alternatives;

    // Parser over the expression text; pos_ advances, failed_ records a syntax error.
    class Parser {
    public:
        explicit Parser(std::string_view text) : text_(text) {}

        std::optional<std::vector<Sequence>> Parse() {
            std::vector<Sequence> result = Alternatives();
            if (failed_ || pos_ != text_.size()) {
                return std::nullopt;
            }
            return result;
        }

    private:
        std::vector<Sequence> Alternatives() {
            std::vector<Sequence> result;
            result.push_back(SequenceUntilBar());
            while (!failed_ && pos_ < text_.size() && text_[pos_] == '|') {
                ++pos_;
                result.push_back(SequenceUntilBar());
            }
            return result;
        }

        Sequence SequenceUntilBar() {
            Sequence sequence;
            while (!failed_ && pos_ < text_.size() && text_[pos_] != '|' && text_[pos_] != ')') {
                const char c = text_[pos_];
                if (c == '*' || c == '+') {
                    if (sequence.empty() || sequence.back().unbounded) {
                        failed_ = true;
                        break;
                    }
                    sequence.back().unbounded = true;
                    if (c == '*') {
                        sequence.back().minimum = 0;
                    }
                    ++pos_;
                    continue;
                }
                sequence.push_back(Atom());
            }
            return sequence;
        }

        Item Atom() {
            Item item;
            const char c = text_[pos_++];
            switch (c) {
            case '?':
                item.kind = Item::Kind::Any;
                break;
            case '\\':
                if (pos_ >= text_.size()) {
                    failed_ = true;
                    break;
                }
                item.literal = text_[pos_++];
                break;
            case '[':
                ClassBody(item);
                break;
            case '(':
                item.kind = Item::Kind::Group;
                item.alternatives = Alternatives();
                if (pos_ >= text_.size() || text_[pos_] != ')') {
                    failed_ = true;
                    break;
                }
                ++pos_;
                break;
            case '{':
            case '}':
                // Attribute expressions are not part of what this library matches.
                failed_ = true;
                break;
            default:
                item.literal = c;
                break;
            }
            return item;
        }

        void ClassBody(Item& item) {
            item.kind = Item::Kind::Class;
            if (pos_ < text_.size() && text_[pos_] == '^') {
                item.negated = true;
                ++pos_;
            }
            bool first = true;
            while (pos_ < text_.size() && (first || text_[pos_] != ']')) {
                first = false;
                char low = text_[pos_++];
                if (low == '\\' && pos_ < text_.size()) {
                    low = text_[pos_++];
                }
                char high = low;
                if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] != ']') {
                    high = text_[pos_ + 1];
                    pos_ += 2;
                    if (high == '\\' && pos_ < text_.size()) {
                        high = text_[pos_++];
                    }
                }
                if (Lower(high) < Lower(low)) {
                    failed_ = true;
                    return;
                }
                item.ranges.emplace_back(Lower(low), Lower(high));
            }
            if (pos_ >= text_.size()) {
                failed_ = true;
                return;
            }
            ++pos_;
        }

        std::string_view text_;
        std::size_t pos_ = 0;
        bool failed_ = false;
    };

    // Backtracking matcher of one subject.
    struct Matcher {
        std::string_view subject;

        bool MatchOne(const Item& item, std::size_t pos, const Next& next) const {
            switch (item.kind) {
            case Item::Kind::Literal:
                return pos < subject.size() && Lower(subject[pos]) == Lower(item.literal) &&
                       next(pos + 1);
            case Item::Kind::Any:
                return pos < subject.size() && next(pos + 1);
            case Item::Kind::Class: {
                if (pos >= subject.size()) {
                    return false;
                }
                const char c = Lower(subject[pos]);
                bool inside = false;
                for (const auto& [low, high] : item.ranges) {
                    inside = inside || (c >= low && c <= high);
                }
                return inside != item.negated && next(pos + 1);
            }
            case Item::Kind::Group:
                for (const Sequence& alternative : item.alternatives) {
                    if (MatchSequence(alternative, 0, pos, next)) {
                        return true;
                    }
                }
                return false;
            }
            return false;
        }

        // Greedy repetition; an iteration that consumed nothing ends the repetition, so that
        // empty groups cannot loop.
        bool MatchRepeat(const Item& item, std::size_t done, std::size_t pos,
                         const Next& next) const {
            const bool mayStop = done >= item.minimum;
            const bool mayGo = item.unbounded || done < item.minimum;
            if (mayGo) {
                const bool matched = MatchOne(item, pos, [&](std::size_t after) {
                    if (after == pos && done >= item.minimum) {
                        return false;
                    }
                    return MatchRepeat(item, done + 1, after, next);
                });
                if (matched) {
                    return true;
                }
            }
            return mayStop && next(pos);
        }

        bool MatchSequence(const Sequence& sequence, std::size_t index, std::size_t pos,
                           const Next& next) const {
            if (index == sequence.size()) {
                return next(pos);
            }
            return MatchRepeat(sequence[index], 0, pos, [&](std::size_t after) {
                return MatchSequence(sequence, index + 1, after, next);
            });
        }
    };
};

ResourcePattern::ResourcePattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ResourcePattern::~ResourcePattern() = default;
ResourcePattern::ResourcePattern(ResourcePattern&&) noexcept = default;
ResourcePattern& ResourcePattern::operator=(ResourcePattern&&) noexcept = default;

std::optional<ResourcePattern> ResourcePattern::Compile(std::string_view expression) {
    Impl::Parser parser(expression);
    std::optional<std::vector<Impl::Sequence>> alternatives = parser.Parse();
    if (!alternatives) {
        return std::nullopt;
    }
    auto impl = std::make_unique<Impl>();
    impl->alternatives = std::move(*alternatives);
    return ResourcePattern(std::move(impl));
}

bool ResourcePattern::Matches(std::string_view name) const {
    const Impl::Matcher matcher{name};
    const Impl::Next atEnd = [&](std::size_t pos) { return pos == name.size(); };
    for (const Impl::Sequence& alternative : impl_->alternatives) {
        if (matcher.MatchSequence(alternative, 0, 0, atEnd)) {
            return true;
        }
    }
    return false;
}

} // namespace sim
