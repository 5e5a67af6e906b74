#include "framework/property_page.h"

#include "framework/property_sheet.h"

#include <QWidget>

#include <memory>

namespace fw {

PropertyPage::PropertyPage(int templateId) : templateId_(templateId) {}

QString PropertyPage::caption() const {
    if (HasWindow()) {
        return window()->windowTitle();
    }
    if (!captionKnown_) {
        // The title is part of the template: build it, away from any window, to read it.
        BuildTemplate();
    }
    return caption_;
}

std::unique_ptr<QWidget> PropertyPage::BuildTemplate() const {
    auto probe = std::make_unique<QWidget>();
    const_cast<PropertyPage*>(this)->BuildControls(probe.get());
    if (!captionKnown_) {
        caption_ = probe->windowTitle();
        captionKnown_ = true;
    }
    return probe;
}

bool PropertyPage::OnInitDialog() {
    UpdateData(false);
    return true;
}

void PropertyPage::OnOK() {}

bool PropertyPage::OnApply() {
    OnOK();
    return true;
}

bool PropertyPage::OnSetActive() {
    return true;
}

bool PropertyPage::OnKillActive() {
    return UpdateData(true);
}

void PropertyPage::SetModified(bool changed) {
    modified_ = changed;
    if (sheet_ != nullptr) {
        sheet_->PageModified();
    }
}

} // namespace fw
