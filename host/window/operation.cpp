#include "operation.h"

#include "link/protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace window {

namespace {

// The protocol's waits, in seconds, of the steps a child goes through.
constexpr double kOpenSeconds =
    (kCfgCmdIdentify.waitMs + kCfgCmdEnterConfigMode.waitMs + kCfgCmdRequestImage.waitMs) / 1000.0;
constexpr double kWriteSeconds = (kCfgCmdAnnounceWrite.waitMs + kCfgImageWriteWaitMs +
                                  kCfgCmdAfterImage.waitMs + kCfgCmdEndOfWrite.waitMs) /
                                 1000.0;
constexpr double kReadBackSeconds =
    (kCfgCmdEnterConfigMode.waitMs + kCfgCmdRequestImage.waitMs) / 1000.0;
constexpr double kCloseSeconds = kCfgCmdLeaveConfigMode.waitMs / 1000.0;

struct Step {
    const char* text;
    double seconds;
};

constexpr std::array<Step, 2> kReadSteps{
    {{"Reading the configuration", kOpenSeconds}, {"Leaving configuration mode", kCloseSeconds}}};
constexpr std::array<Step, 4> kRestoreSteps{{{"Reading the configuration", kOpenSeconds},
                                             {"Writing the configuration", kWriteSeconds},
                                             {"Reading it back", kReadBackSeconds},
                                             {"Leaving configuration mode", kCloseSeconds}}};

std::vector<Step> Steps(OperationKind kind) {
    if (kind == OperationKind::Restore) {
        return {kRestoreSteps.begin(), kRestoreSteps.end()};
    }
    return {kReadSteps.begin(), kReadSteps.end()};
}

// The last JSON object on out: the whole text, or the part from the last line that opens one.
QJsonObject Document(const QString& out) {
    const QString text = out.trimmed();
    for (qsizetype from = text.size(); from >= 0;) {
        const qsizetype at = text.lastIndexOf(QLatin1Char('{'), from);
        if (at < 0) {
            break;
        }
        if (at == 0 || text[at - 1] == QLatin1Char('\n')) {
            const QJsonDocument document = QJsonDocument::fromJson(text.mid(at).toUtf8());
            if (document.isObject()) {
                return document.object();
            }
        }
        from = at - 1;
    }
    return {};
}

bool FromJson(const QJsonObject& document, OperationOutcome* outcome) {
    const QJsonArray results = document.value(QStringLiteral("results")).toArray();
    if (results.isEmpty() || !results[0].isObject()) {
        return false;
    }
    const QJsonObject result = results[0].toObject();
    outcome->outcome = result.value(QStringLiteral("outcome")).toString(outcome->outcome);
    outcome->exitStatus = result.value(QStringLiteral("exitStatus")).toInt(outcome->exitStatus);
    outcome->message = result.value(QStringLiteral("message")).toString();
    if (outcome->message.isEmpty()) {
        QStringList messages;
        for (const QJsonValue& line : result.value(QStringLiteral("messages")).toArray()) {
            messages << line.toString();
        }
        outcome->message = messages.join(QLatin1Char('\n'));
    }
    for (const QJsonValue& value : result.value(QStringLiteral("changes")).toArray()) {
        const QJsonObject change = value.toObject();
        outcome->changes.push_back({change.value(QStringLiteral("page")).toString(),
                                    change.value(QStringLiteral("name")).toString(),
                                    change.value(QStringLiteral("before")).toString(),
                                    change.value(QStringLiteral("after")).toString()});
    }
    for (const QJsonValue& warning : result.value(QStringLiteral("warnings")).toArray()) {
        outcome->warnings << warning.toString();
    }
    return true;
}

// "  VXI: Logical Address: 5 -> 0" lines of out.
std::vector<FieldChangeText> ChangeLines(const QString& out) {
    static const QRegularExpression line(QStringLiteral("^  ([^:]+): (.+): (.*) -> (.*)$"),
                                         QRegularExpression::MultilineOption);
    std::vector<FieldChangeText> changes;
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        changes.push_back(
            {match.captured(1), match.captured(2), match.captured(3), match.captured(4)});
    }
    return changes;
}

// What standard error says: its warnings apart, the rest as the causes, without the
// program's name in front; lines that go on a line before are joined to it.
void ReadErrors(const QString& err, OperationOutcome* outcome) {
    static const QString kPrefix = QStringLiteral("quillon: ");
    static const QString kWarning = QStringLiteral("warning: ");
    QStringList causes;
    QStringList* last = nullptr;
    for (const QString& raw : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!raw.startsWith(kPrefix)) {
            if (last != nullptr && !last->isEmpty()) {
                last->back() += QLatin1Char('\n') + raw.trimmed();
            }
            continue;
        }
        const QString line = raw.mid(kPrefix.size());
        last = line.startsWith(kWarning) ? &outcome->warnings : &causes;
        last->append(line.startsWith(kWarning) ? line.mid(kWarning.size()) : line);
    }
    if (outcome->message.isEmpty()) {
        outcome->message = causes.join(QLatin1Char('\n'));
    }
}

// The outcome of a child without --json, from its exit status and its words.
void FromText(const OperationRequest& request, int exitStatus, const QString& out,
              const QString& err, OperationOutcome* outcome) {
    ReadErrors(err, outcome);
    const QString said = out.trimmed();
    const auto has = [&](const char* words) {
        return said.contains(QLatin1String(words)) || err.contains(QLatin1String(words));
    };
    if (exitStatus >= 128) {
        outcome->outcome = QStringLiteral("interrupted");
    } else if (has("is in use by another session")) {
        outcome->outcome = QStringLiteral("in use");
    } else if (request.kind == OperationKind::Save) {
        outcome->outcome = exitStatus == 0 ? QStringLiteral("saved") : QStringLiteral("failed");
    } else if (request.kind == OperationKind::Compare) {
        outcome->outcome = exitStatus == 0   ? QStringLiteral("equal")
                           : exitStatus == 1 ? QStringLiteral("different")
                                             : QStringLiteral("failed");
        outcome->changes = ChangeLines(out);
    } else if (has("nothing to write")) {
        outcome->outcome = QStringLiteral("nothing to write");
    } else if (has("Dry run: nothing written")) {
        outcome->outcome = QStringLiteral("dry run");
    } else if (has("Written and read back")) {
        outcome->outcome = QStringLiteral("verified");
    } else if (has("setters refuse")) {
        outcome->outcome = QStringLiteral("refused");
    } else if (has("but not verified") || has("but not read back") || has("holds neither")) {
        outcome->outcome = QStringLiteral("not verified");
    } else if (has("nothing was written")) {
        outcome->outcome = QStringLiteral("not written");
    } else {
        outcome->outcome = QStringLiteral("failed");
    }
    if (request.kind == OperationKind::Preview || request.kind == OperationKind::Restore) {
        outcome->changes = ChangeLines(out);
    }
    if (exitStatus == 0 || outcome->message.isEmpty()) {
        // The result line: the last line of out that is no change.
        const QStringList lines = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (!it->startsWith(QLatin1String("  ")) &&
                !it->startsWith(QLatin1String("Changes to "))) {
                outcome->message = *it;
                break;
            }
        }
    }
}

} // namespace

QStringList OperationArguments(const OperationRequest& request, bool json) {
    const QStringList target{QStringLiteral("--resource"), request.resource};
    QStringList words;
    switch (request.kind) {
    case OperationKind::Save:
        words << QStringLiteral("backup") << target << request.file;
        break;
    case OperationKind::Preview:
    case OperationKind::Restore:
        words << QStringLiteral("restore") << request.file << target;
        if (request.kind == OperationKind::Preview) {
            words << QStringLiteral("--dry-run");
        }
        if (request.keepAddresses) {
            words << QStringLiteral("--keep-addresses");
        }
        break;
    case OperationKind::Compare:
        words << QStringLiteral("diff") << request.file << target;
        break;
    }
    if (json) {
        words << QStringLiteral("--json");
    }
    return words;
}

OperationOutcome ReadOutcome(const OperationRequest& request, int exitStatus, bool crashed,
                             const QString& out, const QString& err) {
    OperationOutcome outcome;
    outcome.exitStatus = exitStatus;
    if (crashed) {
        outcome.outcome = QStringLiteral("failed");
        outcome.message = QStringLiteral("quillon ended unexpectedly");
        ReadErrors(err, &outcome);
        return outcome;
    }
    if (!FromJson(Document(out), &outcome)) {
        FromText(request, exitStatus, out, err, &outcome);
    } else if (outcome.message.isEmpty()) {
        ReadErrors(err, &outcome);
    }
    return outcome;
}

bool OutcomeIsSuccess(const OperationOutcome& outcome) {
    static const QStringList kGood{QStringLiteral("verified"), QStringLiteral("nothing to write"),
                                   QStringLiteral("dry run"), QStringLiteral("saved"),
                                   QStringLiteral("equal")};
    return kGood.contains(outcome.outcome);
}

QString ChangeText(const FieldChangeText& change) {
    return QStringLiteral("%1: %2: %3 -> %4")
        .arg(change.page, change.name, change.before, change.after);
}

QString OutcomeSentence(const OperationRequest& request, const OperationOutcome& outcome) {
    struct Sentence {
        const char* outcome;
        const char* text; // %1 the controller, %2 the file
    };
    static constexpr Sentence kSentences[] = {
        {"verified", "Written and verified: %1 holds the configuration of %2."},
        {"nothing to write", "Nothing to write: %1 holds the configuration of %2 already."},
        {"dry run", "The changes a restore of %2 would write to %1."},
        {"saved", "Saved the configuration of %1 in %2."},
        {"equal", "%1 and %2 hold the same configuration."},
        {"different", "%1 and %2 differ."},
        {"not written", "Not written: %1 keeps its old configuration."},
        {"not verified", "Written but not verified: the read-back from %1 failed; compare it "
                         "with %2 to see what it holds."},
        {"refused", "Refused: %2 holds values the pages refuse; nothing was written to %1."},
        {"in use", "%1 is in use by another session; nothing was done."},
        {"interrupted", "Interrupted; %1 left configuration mode."},
    };
    QString sentence = QStringLiteral("Failed: %1");
    for (const Sentence& entry : kSentences) {
        if (outcome.outcome == QLatin1String(entry.outcome)) {
            sentence = QString::fromLatin1(entry.text).arg(request.resource, request.file);
            break;
        }
    }
    if (sentence.startsWith(QLatin1String("Failed"))) {
        return sentence.arg(
            outcome.message.isEmpty()
                ? QStringLiteral("quillon ended with status %1").arg(outcome.exitStatus)
                : outcome.message);
    }
    const bool saysWhy = !OutcomeIsSuccess(outcome) &&
                         outcome.outcome != QLatin1String("different") &&
                         !outcome.message.isEmpty();
    return saysWhy ? sentence + QLatin1Char('\n') + outcome.message : sentence;
}

double ExpectedSeconds(OperationKind kind) {
    double total = 0;
    for (const Step& step : Steps(kind)) {
        total += step.seconds;
    }
    return total;
}

OperationStep StepAt(OperationKind kind, double elapsedSeconds) {
    const std::vector<Step> steps = Steps(kind);
    const double total = ExpectedSeconds(kind);
    double start = 0;
    for (const Step& step : steps) {
        if (elapsedSeconds < start + step.seconds || &step == &steps.back()) {
            const int permille = static_cast<int>(std::max(0.0, elapsedSeconds) / total * 1000);
            return {QString::fromLatin1(step.text), std::min(permille, 999)};
        }
        start += step.seconds;
    }
    return {};
}

} // namespace window
