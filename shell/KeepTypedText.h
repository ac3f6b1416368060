#pragma once

class QComboBox;

// Makes an editable combo box keep the text as the operator typed it: completion only where the
// case matches, no item added by Enter, and no item put in place of the typed text on focus out.
void KeepTypedText(QComboBox &box);
