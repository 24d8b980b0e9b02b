#pragma once

class QComboBox;

namespace kvitor {

// Keeps the text of an editable drop-down list readable when it is longer than the edit
// field. Whenever the field is not being typed into (an item set by the program or
// chosen in the list or with the arrow keys, the focus leaving the field), it shows the
// text's beginning rather than its end; and while the text does not fit, the
// drop-down's tooltip holds the whole of it (a text that fits has no tooltip).
// Typing is left alone: the cursor stays where the user put it.
void keepBeginningInView(QComboBox* combo);

} // namespace kvitor
