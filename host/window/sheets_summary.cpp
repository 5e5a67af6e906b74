/*
 * Turns the outcome of a configuration session into one status sentence and a list of changed
 * fields. Both come from the same comparison: the image read and the image held are decoded into
 * records and diffed field by field. The sentence tests for failures first and compares images
 * only once none applies, while the list is left empty after a failed write.
 */
#include "sheets_summary.h"

#include "cli/field_table.h"
#include "config/cfg_image.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace window {
namespace {

// The size must match exactly because the copy fills a fixed-size array; on a mismatch, an empty
// image included, record stays untouched.
bool Decoded(const QByteArray& bytes, CfgRecord* record) {
    CfgImage image{};
    if (bytes.size() != static_cast<qsizetype>(image.size())) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), image.begin());
    CfgDecode(image, record);
    return true;
}

// At most this many changes are named in the sentence; the table below it lists them all.
constexpr std::size_t kNamedChanges = 3;

QString ChangeList(const std::vector<FieldChangeText>& changes) {
    QStringList parts;
    for (const FieldChangeText& change : changes) {
        // Tested before each append, so three changes give no tail, while five give three names
        // and "and 2 more"; the subtraction below cannot wrap.
        if (static_cast<std::size_t>(parts.size()) == kNamedChanges) {
            parts << QStringLiteral("and %1 more").arg(changes.size() - kNamedChanges);
            break;
        }
        parts << ChangeText(change);
    }
    return parts.join(QStringLiteral(", "));
}

// The fields the session changed; nothing when the module told no images.
std::optional<std::vector<FieldChangeText>> Changes(const module_host::ConfigureResult& result) {
    CfgRecord read{};
    CfgRecord held{};
    // Either image missing gives nullopt, kept apart from an empty list, which means both were
    // compared and no field differs.
    if (!Decoded(result.imageRead, &read) || !Decoded(result.imageHeld, &held)) {
        return std::nullopt;
    }
    std::vector<FieldChangeText> changes;
    for (const cli::FieldChange& change : cli::DiffFields(read, held)) {
        changes.push_back({QString::fromStdString(change.page), QString::fromStdString(change.name),
                           QString::fromStdString(change.before),
                           QString::fromStdString(change.after)});
    }
    return changes;
}

} // namespace

std::vector<FieldChangeText> SheetsChanges(const module_host::ConfigureResult& result) {
    if (result.writeFailed) {
        return {};
    }
    return Changes(result).value_or(std::vector<FieldChangeText>{});
}

QString SheetsSummary(const QString& resource, const module_host::ConfigureResult& result,
                      bool* good) {
    *good = false;
    // The first failure that applies decides the sentence, so a failed close step hides a nonzero
    // result; good stays false through all four.
    if (!result.called) {
        return QStringLiteral("%1 was not configured: %2.").arg(resource, result.problem);
    }
    if (!result.leftConfigMode) {
        return QStringLiteral("%1 may still be in configuration mode: the close step failed.")
            .arg(resource);
    }
    if (result.result != 0) {
        return QStringLiteral("%1 could not be configured (the message said why).").arg(resource);
    }
    if (result.writeFailed) {
        return QStringLiteral("A write to %1 failed: it may hold its old configuration or the new "
                              "one; Save Configuration reads what it holds.")
            .arg(resource);
    }
    *good = true;
    const std::optional<std::vector<FieldChangeText>> changes = Changes(result);
    if (!changes) {
        return QStringLiteral("The configuration of %1 is closed.").arg(resource);
    }
    if (changes->empty()) {
        return QStringLiteral("Nothing was written to %1.").arg(resource);
    }
    const int count = static_cast<int>(changes->size());
    // The first arg fills %1; the second call fills %2 to %4 in one pass, so a percent sign in the
    // resource or a field value is not taken for a placeholder.
    return QStringLiteral("Written: %1 %2 changed on %3 (%4).")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("field") : QStringLiteral("fields"), resource,
             ChangeList(*changes));
}

} // namespace window
