#include "framework/sheet_layout.h"

#include "framework/property_page.h"

#include <QGridLayout>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace fw::detail {

namespace {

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

} // namespace

PageLayout MeasurePages(const std::vector<PropertyPage*>& pages) {
    std::vector<PropertyPage::Template> templates;
    templates.reserve(pages.size());
    for (const PropertyPage* page : pages) {
        templates.push_back(page->BuildTemplate());
    }
    PageLayout layout;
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
        layout.columns.resize(std::max(layout.columns.size(), count), 0);
        for (std::size_t c = 0; c < count; ++c) {
            const int width = grid->cellRect(0, static_cast<int>(c)).width();
            layout.columns[c] = std::max(layout.columns[c], width);
        }
    }
    for (const auto& built : templates) {
        ShareColumns(*built.page, layout);
        layout.size = layout.size.expandedTo(TemplateSize(*built.page));
    }
    return layout;
}

void ShareColumns(QWidget& page, const PageLayout& layout) {
    QGridLayout* grid = SharedGrid(page);
    if (grid == nullptr) {
        return;
    }
    const auto count =
        std::min(layout.columns.size(), static_cast<std::size_t>(grid->columnCount()));
    for (std::size_t c = 0; c < count; ++c) {
        grid->setColumnMinimumWidth(static_cast<int>(c), layout.columns[c]);
    }
}

} // namespace fw::detail
