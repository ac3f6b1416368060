#pragma once

#include "Controls.h"
#include "FakeLibrary.h"
#include "Form.h"
#include "RecordingPresenter.h"
#include "ResultReporting.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

// A dialog's world in a test: the recording fake library, the recording presenter and the
// result reporting that joins them.
struct TestBench {
    TestBench();

    FakeLibrary library;
    RecordingPresenter presenter;
    k4::ResultReporting results{library, presenter};
    Services services{library, results, presenter};

    // Shows the form's window, active, as ShowActive does.
    QDialog &show(Form &form);
};

// Builds the form's window if needed and shows it, active, as the menu would (not modally, so
// that the test can go on driving it).
QDialog &ShowActive(Form &form);

// The operator's hands: every keystroke is its own change; a click moves the focus.
namespace Operator {
void Type(QWidget &box, const QString &text);
// Selects all text of the box and deletes it with the keyboard.
void Clear(QWidget &box);
// Clears the box, then types the text.
void Retype(QWidget &box, const QString &text);
void Click(QAbstractButton &button);
// Chooses the item with this text from a combo box's list, as by mouse.
void Choose(QComboBox &box, const QString &item);
// The close box of the window's title bar.
void CloseWindow(QDialog &window);
} // namespace Operator
