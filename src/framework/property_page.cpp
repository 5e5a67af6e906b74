/*
 * Supplies a page's caption and its default life cycle: members go to the controls on
 * initialisation and are read back when the page is left, where a false result stops the sheet
 * from switching or applying.
 */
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

PropertyPage::Template PropertyPage::BuildTemplate() const {
    Template built{std::make_unique<QWidget>(), nullptr};
    built.page = new QWidget(built.holder.get());
    const_cast<PropertyPage*>(this)->BuildControls(built.page);
    // A caption set earlier is kept over the template's title.
    if (!captionKnown_) {
        caption_ = built.page->windowTitle();
        captionKnown_ = true;
    }
    return built;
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
