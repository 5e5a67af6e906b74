// A page of a property sheet, with the life cycle and virtual operations that the pages build
// on. The page object outlives its window: the window is created the first time the sheet
// shows the page and destroyed when the sheet closes.
#pragma once

#include "control_host.h"

#include <QString>

#include <memory>

#include "framework/windows_names.h"

namespace fw {

class PropertySheet;

class PropertyPage : public ControlHost {
    Q_OBJECT
public:
    explicit PropertyPage(int templateId);

    int templateId() const { return templateId_; }
    // The tab caption: the window title of the page's template, trailing blanks included
    // (read from the template once, on a temporary widget, unless SetCaption gave it).
    QString caption() const;
    void SetCaption(const QString& caption) {
        caption_ = caption;
        captionKnown_ = true;
    }
    // The page's template built apart from the page's window and its message map, to read
    // what the template says (its title, its size) before the page is first shown: page is a
    // child of holder, as the page's window is a child of the sheet, so that its layout takes
    // the margins it has there (a window's are wider).
    struct Template {
        std::unique_ptr<QWidget> holder;
        QWidget* page = nullptr;
    };
    Template BuildTemplate() const;

    // Called once, when the window has been created. Base: writes the members to the
    // controls and returns true.
    virtual bool OnInitDialog();
    // Base: nothing.
    virtual void OnOK();
    // Base: OnOK(), then true.
    virtual bool OnApply();
    // Base: true.
    virtual bool OnSetActive();
    // Base: UpdateData(true).
    virtual bool OnKillActive();

    // Marks the page changed; the sheet enables Apply while any page is marked.
    void SetModified(bool changed = true);
    bool IsModified() const { return modified_; }

    PropertySheet* sheet() const { return sheet_; }

private:
    friend class PropertySheet;
    int templateId_;
    mutable QString caption_;
    mutable bool captionKnown_ = false;
    bool modified_ = false;
    PropertySheet* sheet_ = nullptr;
};

} // namespace fw
