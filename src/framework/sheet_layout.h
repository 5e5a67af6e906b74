// How the pages of a sheet share one size and, where their templates ask for it, one set of
// column widths. Not used outside src/framework.
//
// A page template whose top widget carries the dynamic property "sharedColumns" (true) and is
// laid out by a QGridLayout lines its columns up with the other such pages of its sheet: each
// column is as wide as the widest of that column on those pages, so that labels and fields
// stand in the same place whichever page is shown.
#pragma once

#include <QSize>

#include <vector>

class QWidget;

namespace fw {

class PropertyPage;

// Name of the dynamic property of a page template that lines its grid up with the others.
inline constexpr const char* kSharedColumnsProperty = "sharedColumns";
// A label with this dynamic property (int n > 0) is at least n average characters wide, so that
// what follows it stands in one place on pages whose other labels differ.
inline constexpr const char* kLabelWidthProperty = "labelWidth";
// Group boxes of a page laid out by a QGridLayout whose widget carries this dynamic property
// (int k > 0) start their grid column k at one x (the "x" prefixes of hex fields), whatever the
// other columns hold. The group boxes must stand at one x with one frame, one above the other.
inline constexpr const char* kAlignedColumnProperty = "alignedColumn";
// Room beside the text of a page's push buttons, in average characters.
inline constexpr int kButtonPaddingChars = 3;

namespace detail {

struct PageLayout {
    std::vector<int> columns; // the least width of each shared grid column
    QSize size;               // the size of the largest page, shared columns applied
};

// Measures the pages on their templates, built apart from their windows, so that the sheet
// can take its size before any page window exists and keep it when the others appear.
PageLayout MeasurePages(const std::vector<PropertyPage*>& pages);

// Gives a page window built from a "sharedColumns" template the columns of layout, after
// FitPage.
void ShareColumns(QWidget& page, const PageLayout& layout);

// What every page gets before it is measured or shown: the widths its labels ask for, its
// aligned group columns, and push buttons with kButtonPaddingChars beside their text (at least
// as wide as the style makes them). Running it again changes nothing.
void FitPage(QWidget& page);

} // namespace detail
} // namespace fw
