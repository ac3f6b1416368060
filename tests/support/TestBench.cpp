/*
 * Drives real dialogs as an operator would. A window is shown and made active first, then the
 * Operator functions send key and mouse events through QTest, or set a combo box directly. Typing
 * and clearing both go through EditorOf() to reach the widget that takes the text.
 */
#include "TestBench.h"

#include <QApplication>

TestBench::TestBench()
{
    // Reads the size at each box, so the count is the one at that moment.
    presenter.callCount = [this] {
        return library.calls.size();
    };
}

QDialog &TestBench::show(Form &form)
{
    return ShowActive(form);
}

QDialog &ShowActive(Form &form)
{
    QDialog &window = form.window();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("window %s did not become active", qPrintable(window.objectName()));
    return window;
}

namespace Operator {

namespace {

QWidget &EditorOf(QWidget &box)
{
    // An editable combo box takes its text in its line edit; one without a line edit gets the keys
    // itself.
    if (auto *combo = qobject_cast<QComboBox *>(&box); combo && combo->lineEdit())
        return *combo->lineEdit();
    return box;
}

} // namespace

void Type(QWidget &box, const QString &text)
{
    QWidget &editor = EditorOf(box);
    editor.setFocus(Qt::TabFocusReason);
    for (const QChar c : text) {
        // QTest knows keys for ASCII only; an umlaut is typed as the text of its key event.
        if (c.unicode() < 128)
            QTest::keyClick(&editor, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void Clear(QWidget &box)
{
    QWidget &editor = EditorOf(box);
    editor.setFocus(Qt::TabFocusReason);
    // Selecting everything first lets one Delete empty the box, wherever the cursor stood.
    QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Delete);
}

void Retype(QWidget &box, const QString &text)
{
    Clear(box);
    Type(box, text);
}

void Click(QAbstractButton &button)
{
    QTest::mouseClick(&button, Qt::LeftButton);
}

void Choose(QComboBox &box, const QString &item)
{
    const int index = box.findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        qFatal("no item %s", qPrintable(item));
    box.setFocus(Qt::MouseFocusReason);
    box.setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so it is
    // sent here, even if the item was already current.
    Q_EMIT box.activated(index);
}

void CloseWindow(QDialog &window)
{
    window.close();
}

} // namespace Operator
