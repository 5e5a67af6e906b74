#include "framework/property_sheet.h"

#include "framework/focus_state.h"
#include "framework/modal_window.h"
#include "framework/owner_window.h"
#include "framework/property_page.h"
#include "framework/sheet_layout.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace fw {

namespace {

std::vector<QWidget*> TabChain(QWidget* page) {
    std::vector<QWidget*> chain;
    for (QWidget* w = page->nextInFocusChain(); w != nullptr && w != page;
         w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0) {
            chain.push_back(w);
        }
    }
    return chain;
}

QWidget* FirstControl(QWidget* page) {
    for (QWidget* w : TabChain(page)) {
        if (w->isEnabled() && w->isVisibleTo(page)) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

// The widgets of the sheet while it runs, and the filter that takes every way of switching
// pages away from the tab bar.
class PropertySheet::Impl : public QObject {
public:
    explicit Impl(PropertySheet& sheet) : sheet_(sheet) {}

    QTabBar* tabs = nullptr;
    QStackedWidget* stack = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* apply = nullptr;
    detail::PageLayout pageLayout;

    void Step(int step, bool keyboard) {
        const int n = sheet_.GetPageCount();
        if (n > 0) {
            sheet_.SwitchTo(((sheet_.active_ + step) % n + n) % n, keyboard);
        }
    }

    // Takes the tab bar's own ways of switching (its mouse, keys and wheel handling) away from
    // it, and catches every other change of its index.
    void TakeOverTabs() {
        tabs->installEventFilter(this);
        QObject::connect(tabs, &QTabBar::currentChanged, this,
                         [this](int index) { OnCurrentChanged(index); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != tabs) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton) {
                const int index = tabs->tabAt(me->position().toPoint());
                if (index >= 0) {
                    sheet_.SwitchTo(index, false);
                }
            }
            return true;
        }
        case QEvent::Wheel: {
            const QPoint d = static_cast<QWheelEvent*>(event)->angleDelta();
            const int delta = std::abs(d.y()) >= std::abs(d.x()) ? d.y() : d.x();
            if (delta != 0) {
                Neighbour(delta > 0 ? -1 : 1);
            }
            return true;
        }
        case QEvent::KeyPress: {
            // The tab bar moves on Left and Right whatever the modifiers (Shift, Ctrl, Alt,
            // Meta, the keypad's), mirrored right to left.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Left && key != Qt::Key_Right) {
                return false;
            }
            const bool back = (key == Qt::Key_Left) != tabs->isRightToLeft();
            Neighbour(back ? -1 : 1);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // The page next to the current one, without wrapping, as the tab bar itself moves.
    void Neighbour(int step) {
        const int target = sheet_.active_ + step;
        if (target >= 0 && target < sheet_.GetPageCount()) {
            sheet_.SwitchTo(target, false);
        }
    }

    // Whatever else changed the index (an accessibility action, a tab's mnemonic, a scroll
    // button): the bar shows the current page again, and the change goes through the switch,
    // which moves the bar when it takes place.
    void OnCurrentChanged(int index) {
        const int current = sheet_.active_;
        if (current < 0 || index == current) {
            return;
        }
        {
            const QSignalBlocker blocker(tabs);
            tabs->setCurrentIndex(current);
        }
        sheet_.SwitchTo(index, false);
    }

    PropertySheet& sheet_;
};

PropertySheet::PropertySheet() = default;

PropertySheet::~PropertySheet() {
    for (PropertyPage* page : pages_) {
        page->sheet_ = nullptr;
    }
}

void PropertySheet::SetTitle(const QString& caption) {
    title_ = caption;
    if (dialog_) {
        dialog_->setWindowTitle(caption);
    }
}

void PropertySheet::AddPage(PropertyPage* page) {
    if (page == nullptr || std::find(pages_.begin(), pages_.end(), page) != pages_.end()) {
        return;
    }
    pages_.push_back(page);
    page->sheet_ = this;
    if (impl_ != nullptr) {
        impl_->tabs->addTab(page->caption());
    }
}

void PropertySheet::RemovePage(PropertyPage* page) {
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) {
        return;
    }
    const int index = static_cast<int>(it - pages_.begin());
    if (impl_ != nullptr) {
        if (index == active_) {
            // Never leave the sheet without a current page while others remain.
            if (pages_.size() > 1) {
                ShowPage(index == 0 ? 1 : index - 1);
            }
        }
        page->SuspendHandlers(true);
        page->DestroyWindow();
        // The bar's index follows the removal; that is no switch.
        const QSignalBlocker blocker(impl_->tabs);
        impl_->tabs->removeTab(index);
    }
    pages_.erase(it);
    page->sheet_ = nullptr;
    if (active_ > index) {
        --active_;
    } else if (active_ == index) {
        active_ = -1;
    }
    PageModified();
}

PropertyPage* PropertySheet::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount()) {
        return nullptr;
    }
    return pages_[static_cast<std::size_t>(index)];
}

void PropertySheet::PageModified() {
    if (impl_ == nullptr) {
        return;
    }
    const bool any =
        std::any_of(pages_.begin(), pages_.end(), [](PropertyPage* p) { return p->IsModified(); });
    impl_->apply->setEnabled(any);
}

int PropertySheet::DoModal() {
    if (dialog_ || detail::GuiApp() == nullptr) {
        return IDCANCEL;
    }
    const std::unique_ptr<detail::ModalWindow> dialog =
        std::make_unique<detail::ModalWindow>(OwnerWindow(), [this] { Close(IDCANCEL); });
    dialog_ = dialog.get();
    impl_ = std::make_unique<Impl>(*this);
    // However the run ends (a throw included): the pages' windows go first, then impl_, then
    // the window.
    struct EndRun {
        PropertySheet& sheet;
        ~EndRun() {
            sheet.DestroyPageWindows();
            sheet.impl_.reset();
        }
    } endRun{*this};
    dialog->setWindowTitle(title_);

    auto* layout = new QVBoxLayout(dialog.get());
    layout->setSpacing(0);
    BuildPageArea(*dialog, *layout);
    BuildButtons(*dialog, *layout);
    AddSwitchShortcuts(*dialog);
    ShowFirstPage();

    return detail::RunModal(*dialog) == IDOK ? IDOK : IDCANCEL;
}

// The tab bar over the stack of page windows, which takes the size of the largest page now, so
// that it keeps it when the other pages' windows are created. Measuring builds each template,
// which also gives the pages their captions. The column has no spacing, so that the tabs sit on
// the pages.
void PropertySheet::BuildPageArea(QDialog& dialog, QVBoxLayout& layout) {
    impl_->tabs = new QTabBar(&dialog);
    impl_->tabs->setObjectName(QStringLiteral("sheetTabs"));
    impl_->tabs->setFocusPolicy(Qt::StrongFocus);
    impl_->tabs->setExpanding(false);
    impl_->TakeOverTabs();
    impl_->pageLayout = detail::MeasurePages(pages_);
    for (PropertyPage* page : pages_) {
        page->sheet_ = this;
        impl_->tabs->addTab(page->caption());
    }
    impl_->stack = new QStackedWidget(&dialog);
    impl_->stack->setObjectName(QStringLiteral("sheetPages"));
    impl_->stack->setFrameShape(QFrame::StyledPanel);
    const int frame = 2 * impl_->stack->frameWidth();
    impl_->stack->setMinimumSize(impl_->pageLayout.size + QSize(frame, frame));
    layout.addWidget(impl_->tabs);
    layout.addWidget(impl_->stack, 1);
}

// OK (the default button), Cancel and Apply (disabled) at the bottom right, with the style's
// spacing (6 pixels where the style leaves it to the layout).
void PropertySheet::BuildButtons(QDialog& dialog, QVBoxLayout& layout) {
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    const int spacing = dialog.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    buttons->setSpacing(spacing >= 0 ? spacing : 6);
    buttons->addStretch(1);
    const auto makeButton = [&](const char* text, int id) {
        auto* b = new QPushButton(QString::fromLatin1(text), &dialog);
        b->setProperty("controlId", id);
        buttons->addWidget(b);
        return b;
    };
    impl_->ok = makeButton("OK", IDOK);
    impl_->cancel = makeButton("Cancel", IDCANCEL);
    impl_->apply = makeButton("Apply", ID_APPLY_NOW);
    impl_->ok->setDefault(true);
    impl_->apply->setEnabled(false);
    layout.addLayout(buttons);
    Impl* impl = impl_.get();
    QObject::connect(impl->ok, &QPushButton::clicked, impl, [this] { OnOK(); });
    QObject::connect(impl->cancel, &QPushButton::clicked, impl, [this] { Close(IDCANCEL); });
    QObject::connect(impl->apply, &QPushButton::clicked, impl, [this] { OnApplyNow(); });
}

// Ctrl+Tab and Ctrl+PgDn to the next page, Ctrl+Shift+Tab and Ctrl+PgUp to the previous one,
// wrapping around.
void PropertySheet::AddSwitchShortcuts(QDialog& dialog) {
    Impl* impl = impl_.get();
    const auto addShortcut = [&](const QKeySequence& keys, int step) {
        auto* shortcut = new QShortcut(keys, &dialog);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, impl,
                         [impl, step] { impl->Step(step, true); });
    };
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

// A new sheet starts unchanged, with Apply disabled, on its first page with the focus on the
// page's first control.
void PropertySheet::ShowFirstPage() {
    for (PropertyPage* page : pages_) {
        page->modified_ = false;
    }
    active_ = -1;
    if (!pages_.empty()) {
        ShowPage(0);
        if (QWidget* first = FirstControl(pages_.front()->window())) {
            first->setFocus(Qt::OtherFocusReason);
        }
    }
    PageModified();
}

// The pages stay in the sheet; their windows go with the sheet's.
void PropertySheet::DestroyPageWindows() {
    for (PropertyPage* page : pages_) {
        page->SuspendHandlers(true);
        page->DestroyWindow();
    }
    active_ = -1;
}

void PropertySheet::ShowPage(int index) {
    PropertyPage* page = pages_[static_cast<std::size_t>(index)];
    bool created = false;
    if (!page->HasWindow()) {
        QWidget* w = page->CreateWindow(impl_->stack);
        // A template laid out by coordinates has no layout to tell its size.
        if (w->layout() == nullptr) {
            w->setMinimumSize(w->size());
        }
        detail::ShareColumns(*w, impl_->pageLayout);
        impl_->stack->addWidget(w);
        const std::vector<QWidget*> chain = TabChain(w);
        QWidget* previous = impl_->tabs;
        for (QWidget* c : chain) {
            QWidget::setTabOrder(previous, c);
            previous = c;
        }
        QWidget::setTabOrder(previous, impl_->ok);
        QWidget::setTabOrder(impl_->ok, impl_->cancel);
        QWidget::setTabOrder(impl_->cancel, impl_->apply);
        created = true;
    }
    active_ = index;
    impl_->stack->setCurrentWidget(page->window());
    impl_->tabs->setCurrentIndex(index);
    if (created) {
        page->OnInitDialog();
    }
    page->OnSetActive();
}

void PropertySheet::SwitchTo(int index, bool keyboard) {
    if (impl_ == nullptr || index < 0 || index >= GetPageCount() || index == active_) {
        return;
    }
    PropertyPage* current = GetPage(active_);
    if (current != nullptr && current->HasWindow()) {
        // Take the focus from the edit first, so that its leave handler runs; a failed read
        // there keeps the user on the field.
        QWidget* focus = QApplication::focusWidget();
        if (focus != nullptr && current->window()->isAncestorOf(focus)) {
            const detail::FailedReadWatch watch;
            impl_->tabs->setFocus(Qt::OtherFocusReason);
            if (watch.failed()) {
                return;
            }
        }
        if (!current->OnKillActive()) {
            return;
        }
    }
    // impl_ is still there: the leave handler and OnKillActive run (and may run modal windows)
    // inside DoModal's modal run, which only DoModal beneath them can end.
    ShowPage(index);
    if (keyboard) {
        if (QWidget* first = FirstControl(pages_[static_cast<std::size_t>(index)]->window())) {
            first->setFocus(Qt::TabFocusReason);
        }
    }
}

bool PropertySheet::KillActive() {
    PropertyPage* current = GetPage(active_);
    return current == nullptr || !current->HasWindow() || current->OnKillActive();
}

bool PropertySheet::ApplyPages() {
    // While the pages apply, a progress window may take the activation and with it the focus
    // from a field: that is no leave of the field.
    for (PropertyPage* page : pages_) {
        page->SuspendHandlers(true);
    }
    bool ok = true;
    for (PropertyPage* page : pages_) {
        if (page->HasWindow() && !page->OnApply()) {
            ok = false;
            break;
        }
    }
    for (PropertyPage* page : pages_) {
        page->SuspendHandlers(false);
        if (ok) {
            page->modified_ = false;
        }
    }
    PageModified();
    return ok;
}

void PropertySheet::OnOK() {
    if (KillActive() && ApplyPages()) {
        Close(IDOK);
    }
}

void PropertySheet::OnApplyNow() {
    if (KillActive()) {
        ApplyPages();
    }
}

void PropertySheet::Close(int result) {
    if (!dialog_) {
        return;
    }
    for (PropertyPage* page : pages_) {
        page->SuspendHandlers(true);
    }
    dialog_->done(result);
}

} // namespace fw
