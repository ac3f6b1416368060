#include "KeepTypedText.h"

#include <QComboBox>
#include <QCompleter>

void KeepTypedText(QComboBox &box)
{
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    // The default completer ignores case and, on focus out, swaps a typed "Byte" for the item
    // "BYTE"; the dialogs choose their codes by the exact text.
    if (QCompleter *completer = box.completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
}
