/*
 * Turns results into table text and into a JSON document, and reads the first result of such a
 * document back. ToJson writes one result and ResultsToJson wraps a list of them; ResultFromJson
 * takes them apart with Text and Texts, which give empty values for a string or list that is
 * missing or of another type. No state is shared, but the member names must agree in both
 * directions.
 */
#include "cli/result.h"

#include <nlohmann/json.hpp>

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

Json ToJson(const Result& result) {
    // Started as an array, so that a result without changes gives [] and not null.
    Json changes = Json::array();
    for (const FieldChange& change : result.changes) {
        changes.push_back({{"page", change.page},
                           {"name", change.name},
                           {"before", change.before},
                           {"after", change.after}});
    }
    Json out = {
        {"resource", result.resource},     {"outcome", std::string(OutcomeName(result.outcome))},
        {"exitStatus", result.exitStatus}, {"messages", result.messages},
        {"warnings", result.warnings},     {"changes", changes},
        {"seconds", result.seconds}};
    // What ended a child that did not tell its end; null for every other.
    out["signal"] = result.signal.empty() ? Json() : Json(result.signal);
    // Left out when empty; Text reads the missing member back as an empty string.
    if (!result.file.empty()) {
        out["file"] = result.file;
    }
    return out;
}

// Items that are not strings are dropped: ["a", 3, "b"] gives a and b.
std::vector<std::string> Texts(const Json& value) {
    std::vector<std::string> out;
    if (value.is_array()) {
        for (const Json& item : value) {
            if (item.is_string()) {
                out.push_back(item.get<std::string>());
            }
        }
    }
    return out;
}

std::string Text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

bool CauseShown(const Result& result) {
    return SeverityOf(result.outcome) == Severity::Trouble && !result.messages.empty();
}

std::string OutcomeText(const Result& result, bool withCause) {
    std::string text(OutcomeWords(result.outcome));
    if (withCause && CauseShown(result)) {
        // One line in a table: a message's own line breaks become blanks.
        std::string cause = result.messages.back();
        for (char& c : cause) {
            c = c == '\n' ? ' ' : c;
        }
        text += ": " + cause;
    }
    return text;
}

std::string ResultsToJson(const std::string& command, const std::string& file,
                          const std::vector<Result>& results, int exitStatus) {
    Json list = Json::array();
    for (const Result& result : results) {
        list.push_back(ToJson(result));
    }
    const Json document = {
        {"command", command}, {"file", file}, {"results", list}, {"exitStatus", exitStatus}};
    return document.dump(2, ' ', true) + "\n";
}

bool ResultFromJson(const std::string& text, Result* result) {
    // With false, text that is not JSON gives a discarded value instead of an exception.
    const Json document = Json::parse(text, nullptr, false);
    // The order matters: operator[] on a const object needs its key to exist, and [0] needs an
    // element. When this fails, result is left as it was.
    if (document.is_discarded() || !document.is_object() || !document.contains("results") ||
        !document["results"].is_array() || document["results"].empty() ||
        !document["results"][0].is_object()) {
        return false;
    }
    const Json& first = document["results"][0];
    result->resource = Text(first, "resource");
    // A name that is no outcome is a document that cannot be trusted: it failed.
    result->outcome = OutcomeNamed(Text(first, "outcome")).value_or(Outcome::Failed);
    result->file = Text(first, "file");
    result->signal = Text(first, "signal");
    // A missing status reads as 1, the failure a new Result starts with.
    result->exitStatus = first.value("exitStatus", 1);
    result->seconds = first.value("seconds", 0.0);
    result->messages = Texts(first.value("messages", Json::array()));
    result->warnings = Texts(first.value("warnings", Json::array()));
    // The caller's Result may still hold changes from earlier use.
    result->changes.clear();
    for (const Json& change : first.value("changes", Json::array())) {
        if (change.is_object()) {
            result->changes.push_back({Text(change, "page"), Text(change, "name"),
                                       Text(change, "before"), Text(change, "after")});
        }
    }
    return true;
}

} // namespace cli
