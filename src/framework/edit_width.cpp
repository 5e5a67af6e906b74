#include "framework/edit_width.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStringView>

#include <algorithm>

namespace fw {

void SetWidthInDigits(QLineEdit* edit, int digits) {
    if (edit == nullptr || digits <= 0) {
        return;
    }
    const QFontMetrics metrics(edit->font());
    int widest = 0;
    for (QChar c : QStringView(u"0123456789abcdef")) {
        widest = std::max(widest, metrics.horizontalAdvance(c));
    }
    // QLineEdit's own size hint is the width of 17 'x' with its margins and frame: keep the
    // margins and frame, replace the text.
    const int frame = edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    const int caret = 2;
    edit->setFixedWidth(frame + digits * widest + caret);
}

} // namespace fw
