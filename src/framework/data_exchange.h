// Dialog data exchange: one pass that moves every bound value either from the controls to the
// members (saving) or from the members to the controls.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QWidget;

namespace fw {

class ControlHost;

class DataExchange {
public:
    DataExchange(ControlHost& host, bool saving);
    // A pass that moves nothing and only checks that each bound identifier names a control of
    // the template, of the kind the binding needs (framework/template_check.h).
    struct CheckTemplate {};
    DataExchange(ControlHost& host, CheckTemplate);

    // True when reading the controls into the members.
    bool saving() const { return saving_; }
    // True once a read has failed; every later binding of the pass then does nothing, so the
    // members bound after the failed one keep their values.
    bool failed() const { return failed_; }

    // Binds a control object to the control with this identifier (no value is moved).
    template <typename T> void Control(int id, T*& object) {
        if (checking_) {
            Expect(id, qobject_cast<T*>(Find(id)) != nullptr, T::staticMetaObject.className());
        } else if (!failed_) {
            object = qobject_cast<T*>(Find(id));
        }
    }

    // Check box: 1 when checked; writing checks it when value is non-zero.
    void Check(int id, int& value);
    // Radio group named by its first button: index of the checked button, -1 for none.
    void Radio(int firstId, int& value);
    // Drop-down list: index of the selected item, -1 for none.
    void ComboIndex(int id, int& value);
    // Edit holding an unsigned decimal number.
    void Decimal(int id, std::uint32_t& value);
    // Edit holding a signed decimal number (the "Return Value:" field).
    void SignedDecimal(int id, std::int32_t& value);
    // Edit holding text. A positive maxLength limits what the user types, pastes or drops:
    // text written to the control is shown whole and read as it stands until the user changes
    // it; a read of a longer text the user made fails.
    void Text(int id, std::string& value, int maxLength = -1);

private:
    template <typename T> void Number(int id, T& value, const char* failMessage);
    QWidget* Find(int id) const;
    // In a checking pass: reports the identifier when no control has it, or when rightKind is
    // false (the control is not kind). True when the pass moves values.
    bool Expect(int id, bool rightKind, const char* kind) const;
    // Tells the user, returns the focus to the field with its text selected, ends the pass.
    void Fail(int id, const QString& message);

    ControlHost& host_;
    bool saving_;
    bool checking_ = false;
    bool failed_ = false;
};

} // namespace fw
