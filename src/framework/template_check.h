// A page or dialog whose message map or data exchange names a control its template lacks (a
// mistyped identifier) or a control of another kind would never run that handler or exchange
// that field. Every identifier of both is checked against the template once, when the host's
// window is first created, and each fault is told loudly: one line on standard error,
// "qxgpibconf: <class>: control <id> of its <message map|exchange> ...", and the observer, if
// any, which tests set to fail on it.
#pragma once

#include <QString>

#include <functional>

class QObject;

namespace fw {

// Receives each fault's text (the line without its prefix); an empty function removes it.
void SetTemplateFaultObserver(std::function<void(const QString& fault)> observer);

namespace detail {

// Tells a fault of host: control id of where (its "message map" or "exchange") is missing from
// the template when expected is null, else is not expected (e.g. "a check box").
void ReportTemplateFault(const QObject& host, int id, const char* where, const char* expected);

} // namespace detail

} // namespace fw
