/*
 * Works out one common size and one set of column widths for a sheet's pages by laying out
 * templates built for the purpose. MeasurePages first runs FitPage on each template, then collects
 * the widest width of each shared column, and last applies those widths through ShareColumns and
 * takes the page sizes. The resulting PageLayout is the only thing carried over to a real page
 * window, where ShareColumns repeats the same fitting and widths, so window and measurement agree.
 */
#include "framework/sheet_layout.h"

#include "framework/property_page.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QRect>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

namespace fw::detail {

namespace {

// Null when the page did not ask for shared columns, and also when it did but its layout is not a
// grid; callers skip the page in both cases.
QGridLayout* SharedGrid(QWidget& page) {
    if (!page.property(kSharedColumnsProperty).toBool()) {
        return nullptr;
    }
    return qobject_cast<QGridLayout*>(page.layout());
}

// A template laid out by coordinates has no layout to tell its size: its geometry does.
QSize TemplateSize(const QWidget& page) {
    return page.layout() != nullptr ? page.sizeHint() : page.size();
}

constexpr const char* kPaddedStyleName = "paddedButtonStyle";

// The application's style, with the room beside a push button's text that the pages ask for.
class PaddedButtonStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type == CT_PushButton && option != nullptr) {
            // With an average character of 7 pixels and contents 40 wide this asks for 40 + 2 * 21
            // = 82; a style that already gives more keeps its width.
            const int padding = kButtonPaddingChars * option->fontMetrics.averageCharWidth();
            size.setWidth(std::max(size.width(), contents.width() + 2 * padding));
        }
        return size;
    }
};

// Column k of every grid starts where it starts in the grid that needs it furthest right.
void AlignColumns(const std::vector<std::pair<QGridLayout*, int>>& grids) {
    // cellRect means something only after a layout pass, so the grid is first laid out at its own
    // preferred size.
    const auto left = [](QGridLayout* grid, int column) {
        grid->setGeometry(QRect(QPoint(0, 0), grid->sizeHint()));
        return grid->cellRect(0, column).left();
    };
    int target = 0;
    for (const auto& [grid, column] : grids) {
        target = std::max(target, left(grid, column));
    }
    for (const auto& [grid, column] : grids) {
        // If column 1 starts at 60 in one grid and at 84 in another, target is 84 and the first
        // grid's column 0 grows by 24. A second run finds nothing missing.
        const int missing = target - left(grid, column);
        if (missing > 0) {
            // The columns before keep their widths (a cell spanning them would otherwise give
            // up in one what the last one gains), the last one takes what is missing.
            for (int c = 0; c < column; ++c) {
                const int width = grid->cellRect(0, c).width();
                grid->setColumnMinimumWidth(c, c + 1 < column ? width : width + missing);
            }
            grid->invalidate();
        }
    }
}

} // namespace

void FitPage(QWidget& page) {
    std::vector<std::pair<QGridLayout*, int>> aligned;
    for (QWidget* child : page.findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(child)) {
            // An unset property reads as 0 and leaves the label alone; 12 at 7 pixels a character
            // gives a minimum of 84.
            const int chars = label->property(kLabelWidthProperty).toInt();
            if (chars > 0) {
                label->setMinimumWidth(chars * label->fontMetrics().averageCharWidth());
            }
        }
        const int column = child->property(kAlignedColumnProperty).toInt();
        if (auto* grid = qobject_cast<QGridLayout*>(child->layout());
            grid != nullptr && column > 0 && column < grid->columnCount()) {
            aligned.emplace_back(grid, column);
        }
        if (auto* button = qobject_cast<QPushButton*>(child);
            button != nullptr && dynamic_cast<PaddedButtonStyle*>(button->style()) == nullptr) {
            // One style object serves all buttons of the page. The page owns it, because setStyle
            // does not take ownership.
            auto* style =
                page.findChild<QProxyStyle*>(kPaddedStyleName, Qt::FindDirectChildrenOnly);
            if (style == nullptr) {
                style = new PaddedButtonStyle;
                style->setObjectName(kPaddedStyleName);
                style->setParent(&page);
            }
            button->setStyle(style);
        }
    }
    // Must follow the loop: label minimums and button padding change the column widths that are
    // compared here.
    AlignColumns(aligned);
}

PageLayout MeasurePages(const std::vector<PropertyPage*>& pages) {
    std::vector<PropertyPage::Template> templates;
    templates.reserve(pages.size());
    for (const PropertyPage* page : pages) {
        templates.push_back(page->BuildTemplate());
    }
    PageLayout layout;
    for (const auto& built : templates) {
        FitPage(*built.page);
    }
    for (const auto& built : templates) {
        QWidget* probe = built.page;
        QGridLayout* grid = SharedGrid(*probe);
        if (grid == nullptr) {
            continue;
        }
        // Laid out at its own size, each column takes the width its cells need, spanning
        // cells included.
        grid->setGeometry(QRect(QPoint(0, 0), probe->sizeHint()));
        const auto count = static_cast<std::size_t>(grid->columnCount());
        // Grows only, new columns starting at 0: pages with widths {50, 120} and {70, 90, 30} end
        // as {70, 120, 30}.
        layout.columns.resize(std::max(layout.columns.size(), count), 0);
        for (std::size_t c = 0; c < count; ++c) {
            const int width = grid->cellRect(0, static_cast<int>(c)).width();
            layout.columns[c] = std::max(layout.columns[c], width);
        }
    }
    for (const auto& built : templates) {
        ShareColumns(*built.page, layout);
        // Width and height grow separately, so pages of 300x200 and 250x260 give 300x260. With no
        // pages the size stays invalid.
        layout.size = layout.size.expandedTo(TemplateSize(*built.page));
    }
    return layout;
}

void ShareColumns(QWidget& page, const PageLayout& layout) {
    FitPage(page);
    QGridLayout* grid = SharedGrid(page);
    if (grid == nullptr) {
        return;
    }
    // Pages may have fewer columns than the widest grid; the surplus widths are ignored rather
    // than adding columns to this one.
    const auto count =
        std::min(layout.columns.size(), static_cast<std::size_t>(grid->columnCount()));
    for (std::size_t c = 0; c < count; ++c) {
        grid->setColumnMinimumWidth(static_cast<int>(c), layout.columns[c]);
    }
}

} // namespace fw::detail
