/*
 * Builds the text of a template fault, prints it on standard error and then passes it to the
 * single observer, if one is set.
 */
#include "framework/template_check.h"

#include <QObject>

#include <cstdio>
#include <utility>

namespace fw {

namespace {

std::function<void(const QString&)>& Observer() {
    // Created on first use, so it can be set even while other static objects are being
    // constructed.
    static std::function<void(const QString&)> observer;
    return observer;
}

} // namespace

void SetTemplateFaultObserver(std::function<void(const QString& fault)> observer) {
    Observer() = std::move(observer);
}

namespace detail {

void ReportTemplateFault(const QObject& host, int id, const char* where, const char* expected) {
    const QString what = expected == nullptr ? QStringLiteral("is not in its template")
                                             : QStringLiteral("is not %1").arg(expected);
    // Gives, for example, "SomePage: control 1001 of its exchange is not a check box".
    const QString fault = QStringLiteral("%1: control %2 of its %3 %4")
                              .arg(QString::fromLatin1(host.metaObject()->className()))
                              .arg(id)
                              .arg(QString::fromLatin1(where), what);
    std::fprintf(stderr, "qxgpibconf: %s\n", fault.toLocal8Bit().constData());
    std::fflush(stderr);
    // Calling an empty std::function would throw.
    if (Observer()) {
        Observer()(fault);
    }
}

} // namespace detail

} // namespace fw
