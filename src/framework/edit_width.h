// Edits sized to what they hold, so that a page's fields are as wide as their values.
#pragma once

class QLineEdit;

namespace fw {

// Makes the edit exactly wide enough to show that many of the font's widest digits (0-9,
// a-f) with its frame and caret; longer text scrolls.
void SetWidthInDigits(QLineEdit* edit, int digits);

} // namespace fw
