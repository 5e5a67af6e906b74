#include "rsrc_pattern.h"

#include "text_case.h"

namespace sim {
namespace {

using State = ResourcePattern::State;
using Kind = ResourcePattern::State::Kind;

// An exit of a piece of the machine that is not connected yet: a state and which of its two
// branches.
struct Exit {
    std::size_t state;
    bool other;
};

// A piece of the machine under construction: where it starts and its open exits.
struct Fragment {
    std::size_t start = 0;
    std::vector<Exit> exits;
};

// One open group (or the whole pattern) while the text is read: the alternatives before its
// last '|', joined; the items of the current alternative before its last item; that last item,
// which a following * or + repeats.
struct Frame {
    std::optional<Fragment> alternatives;
    std::optional<Fragment> sequence;
    std::optional<Fragment> last;
    bool lastRepeated = false;
};

} // namespace

// Builds the machine from the text with an explicit stack of open groups (Thompson's
// construction), so that nesting depth costs heap, not stack.
class PatternBuilder {
public:
    explicit PatternBuilder(ResourcePattern& pattern) : p_(pattern) {}

    bool Build(std::string_view text) {
        std::vector<Frame> frames(1);
        std::size_t pos = 0;
        while (pos < text.size()) {
            const char c = text[pos++];
            switch (c) {
            case '(':
                frames.emplace_back();
                break;
            case ')': {
                if (frames.size() == 1) {
                    return false;
                }
                Fragment group = Close(frames.back());
                frames.pop_back();
                AddItem(frames.back(), std::move(group));
                break;
            }
            case '|':
                EndAlternative(frames.back());
                break;
            case '*':
            case '+': {
                Frame& frame = frames.back();
                if (!frame.last || frame.lastRepeated) {
                    return false;
                }
                frame.last = Repeat(*frame.last, c == '+');
                frame.lastRepeated = true;
                break;
            }
            case '?':
                AddItem(frames.back(), Step(State{Kind::Any}));
                break;
            case '\\':
                if (pos >= text.size()) {
                    return false;
                }
                AddItem(frames.back(), Literal(text[pos++]));
                break;
            case '[': {
                State state{Kind::Class};
                if (!ClassBody(text, pos, &state)) {
                    return false;
                }
                AddItem(frames.back(), Step(state));
                break;
            }
            case '{':
            case '}':
                // Attribute expressions are not part of what this library matches.
                return false;
            default:
                AddItem(frames.back(), Literal(c));
                break;
            }
        }
        if (frames.size() != 1) {
            return false;
        }
        const Fragment whole = Close(frames.front());
        Connect(whole, Add(State{Kind::Match}));
        p_.start_ = whole.start;
        return true;
    }

private:
    std::size_t Add(const State& state) {
        p_.states_.push_back(state);
        return p_.states_.size() - 1;
    }

    void Connect(const Fragment& from, std::size_t to) {
        for (const Exit& exit : from.exits) {
            State& state = p_.states_[exit.state];
            (exit.other ? state.other : state.next) = to;
        }
    }

    Fragment Step(const State& state) {
        const std::size_t index = Add(state);
        return Fragment{index, {Exit{index, false}}};
    }

    Fragment Literal(char c) {
        State state{Kind::Literal};
        state.literal = Lower(c);
        return Step(state);
    }

    Fragment Concat(const Fragment& first, Fragment second) {
        Connect(first, second.start);
        return Fragment{first.start, std::move(second.exits)};
    }

    Fragment Alternate(Fragment first, Fragment second) {
        State split{Kind::Split};
        split.next = first.start;
        split.other = second.start;
        Fragment both{Add(split), std::move(first.exits)};
        both.exits.insert(both.exits.end(), second.exits.begin(), second.exits.end());
        return both;
    }

    // The loop's branch goes back into the item or on; the item starts the fragment when it
    // must match at least once.
    Fragment Repeat(const Fragment& item, bool atLeastOnce) {
        State split{Kind::Split};
        split.next = item.start;
        const std::size_t loop = Add(split);
        Connect(item, loop);
        return Fragment{atLeastOnce ? item.start : loop, {Exit{loop, true}}};
    }

    // The last item joins the sequence before it.
    void Flush(Frame& frame) {
        if (frame.last) {
            frame.sequence = frame.sequence ? Concat(*frame.sequence, std::move(*frame.last))
                                            : std::move(*frame.last);
            frame.last.reset();
        }
    }

    void AddItem(Frame& frame, Fragment item) {
        Flush(frame);
        frame.last = std::move(item);
        frame.lastRepeated = false;
    }

    // An empty alternative matches the empty text.
    Fragment EndSequence(Frame& frame) {
        Flush(frame);
        Fragment sequence = frame.sequence ? std::move(*frame.sequence) : Step(State{Kind::Jump});
        frame.sequence.reset();
        frame.lastRepeated = false;
        return sequence;
    }

    void EndAlternative(Frame& frame) {
        Fragment sequence = EndSequence(frame);
        frame.alternatives = frame.alternatives
                                 ? Alternate(std::move(*frame.alternatives), std::move(sequence))
                                 : std::move(sequence);
    }

    Fragment Close(Frame& frame) {
        EndAlternative(frame);
        Fragment whole = std::move(*frame.alternatives);
        frame.alternatives.reset();
        return whole;
    }

    // [list] or [^list] after the '['; a ']' right after the opening is a member.
    bool ClassBody(std::string_view text, std::size_t& pos, State* state) {
        ResourcePattern::Ranges ranges;
        if (pos < text.size() && text[pos] == '^') {
            state->negated = true;
            ++pos;
        }
        bool first = true;
        while (pos < text.size() && (first || text[pos] != ']')) {
            first = false;
            char low = text[pos++];
            if (low == '\\' && pos < text.size()) {
                low = text[pos++];
            }
            char high = low;
            if (pos + 1 < text.size() && text[pos] == '-' && text[pos + 1] != ']') {
                high = text[pos + 1];
                pos += 2;
                if (high == '\\' && pos < text.size()) {
                    high = text[pos++];
                }
            }
            if (Lower(high) < Lower(low)) {
                return false;
            }
            ranges.emplace_back(Lower(low), Lower(high));
        }
        if (pos >= text.size()) {
            return false;
        }
        ++pos;
        state->ranges = p_.classes_.size();
        p_.classes_.push_back(std::move(ranges));
        return true;
    }

    ResourcePattern& p_;
};

std::optional<ResourcePattern> ResourcePattern::Compile(std::string_view expression) {
    ResourcePattern pattern;
    if (!PatternBuilder(pattern).Build(expression)) {
        return std::nullopt;
    }
    return pattern;
}

bool ResourcePattern::Accepts(const State& state, char c) const {
    switch (state.kind) {
    case Kind::Literal:
        return Lower(c) == state.literal;
    case Kind::Any:
        return true;
    case Kind::Class: {
        const char lower = Lower(c);
        bool inside = false;
        for (const auto& [low, high] : classes_[state.ranges]) {
            inside = inside || (lower >= low && lower <= high);
        }
        return inside != state.negated;
    }
    default:
        return false;
    }
}

// Runs every path at once: the set of states reached after each character, each state at
// most once per character.
bool ResourcePattern::Matches(std::string_view name) const {
    std::vector<std::size_t> current;
    std::vector<std::size_t> next;
    std::vector<std::size_t> pending;
    std::vector<std::size_t> seen(states_.size(), 0);
    std::size_t generation = 1;
    const auto reach = [&](std::vector<std::size_t>& set, std::size_t from) {
        pending.push_back(from);
        while (!pending.empty()) {
            const std::size_t index = pending.back();
            pending.pop_back();
            if (seen[index] == generation) {
                continue;
            }
            seen[index] = generation;
            const State& state = states_[index];
            if (state.kind == Kind::Jump) {
                pending.push_back(state.next);
            } else if (state.kind == Kind::Split) {
                pending.push_back(state.other);
                pending.push_back(state.next);
            } else {
                set.push_back(index);
            }
        }
    };
    reach(current, start_);
    for (const char c : name) {
        ++generation;
        next.clear();
        for (const std::size_t index : current) {
            if (Accepts(states_[index], c)) {
                reach(next, states_[index].next);
            }
        }
        current.swap(next);
        if (current.empty()) {
            return false;
        }
    }
    for (const std::size_t index : current) {
        if (states_[index].kind == Kind::Match) {
            return true;
        }
    }
    return false;
}

} // namespace sim
