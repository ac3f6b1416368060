#include "DialogRegistry.h"
#include "Program.h"
#include "TestBench.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// One dialog as the keyboard and a screen reader meet it.
struct DialogCase {
    const char *command;
    QSize clientSize;
    std::optional<QPoint> fixedPlace;
    const char *mainButton;
    const char *cancelButton; // null: the dialog has none
    // The entry points that one press of the main button calls, in order.
    std::vector<std::string> mainCalls;
};

const std::vector<DialogCase> &DialogCases()
{
    static const std::vector<DialogCase> cases = {
        {"Load", {194, 282}, std::nullopt, "IDOK", "IDCANCEL", {"LoadConnection_ex6"}},
        {"Unload", {195, 74}, QPoint(521, 472), "IDOK", nullptr, {"UnloadConnection_ex6"}},
        {"DB_Read", {362, 380}, std::nullopt, "cmdDBRead", nullptr, {"db_read_ex6"}},
        {"DB_Write", {362, 378}, std::nullopt, "cmdDBRead", nullptr, {"db_write_ex6"}},
        {"field_read", {361, 380}, std::nullopt, "cmdFRead", nullptr, {"field_read_ex6"}},
        {"field_write", {362, 380}, QPoint(579, 173), "cmdFRead", nullptr, {"field_write_ex6"}},
        {"AGInfo", {235, 98}, std::nullopt, "IDOK", "IDCANCEL", {"as_info_ex6", "as_zustand_ex6"}},
        {"DB_BUCH", {209, 285}, std::nullopt, "IDOK", "IDCANCEL", {"db_buch_ex6"}},
        {"DIAG_BUF", {535, 204}, std::nullopt, "IDOK", "IDCANCEL", {"read_diag_buf_ex6"}},
        {"BST_DIAG", {314, 98}, std::nullopt, "IDOK", nullptr, {"bst_read_diag_ex6"}},
        {"BST_STAT", {362, 356}, QPoint(333, 253), "cmdRead", nullptr, {"bst_read_stat_ex6"}},
        {"SetBit", {282, 157}, std::nullopt, "IDOK", nullptr, {"mb_setbit_ex6"}},
        {"BitTest", {312, 149}, std::nullopt, "IDOK", nullptr, {"mb_bittest_ex6"}},
    };
    return cases;
}

// The whole program around one dialog, opened as from its menu command.
struct OpenDialog {
    explicit OpenDialog(const DialogCase &dialog)
        : form(program.form(dialog.command))
    {
    }

    QDialog &show() { return bench.show(form); }

    std::vector<std::string> callsSince(std::size_t first) const
    {
        std::vector<std::string> names;
        for (std::size_t i = first; i < bench.library.calls.size(); ++i)
            names.push_back(bench.library.calls[i].entryPoint);
        return names;
    }

    TestBench bench;
    Program program{bench.library, bench.presenter};
    Form &form;
};

bool IsInput(const QWidget &widget)
{
    return qobject_cast<const QLineEdit *>(&widget) || qobject_cast<const QComboBox *>(&widget) ||
           qobject_cast<const QPlainTextEdit *>(&widget) ||
           qobject_cast<const QListWidget *>(&widget);
}

// The names of the dialog's inputs, in the order of its form (the line edit inside an editable
// combo box is the combo box's).
QStringList InputNames(const QDialog &window)
{
    QStringList names;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (IsInput(*widget) && !widget->focusProxy())
            names << widget->objectName();
    }
    return names;
}

// A caption as it reads: the & before an underlined letter left out, && as one &.
QString WithoutMnemonic(const QString &caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

// What the form says the input is: the name that it gives the input itself (one label may stand
// before several boxes, each with a name of its own), else the label whose buddy it is, else the
// title of the frame that holds it; empty when it has none of these.
QString FormLabel(const QDialog &window, const QWidget &input)
{
    if (!input.accessibleName().isEmpty())
        return input.accessibleName();
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (label->buddy() == &input)
            return WithoutMnemonic(label->text());
    }
    if (const auto *frame = qobject_cast<const QGroupBox *>(input.parentWidget()))
        return WithoutMnemonic(frame->title());
    return {};
}

// Where the operator's eye meets the control: the frames around it from the outside in, then the
// middle of the control's first line. A frame is read as a block, so a button beside a frame
// comes after all of it. The middle, not the top: controls of one row are centred on one line,
// whatever height the style gives each of them.
std::vector<QPoint> ReadingPlace(const QWidget &control)
{
    const int firstLine = std::min(control.height(), 2 * control.fontMetrics().height());
    std::vector<QPoint> place{control.mapToGlobal(QPoint(0, firstLine / 2))};
    for (const QWidget *up = control.parentWidget(); up && !up->isWindow();
         up = up->parentWidget()) {
        if (qobject_cast<const QGroupBox *>(up))
            place.insert(place.begin(), up->mapToGlobal(QPoint(0, 0)));
    }
    return place;
}

bool ReadFirst(const std::vector<QPoint> &a, const std::vector<QPoint> &b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](const QPoint &p, const QPoint &q) {
            return std::pair(p.y(), p.x()) < std::pair(q.y(), q.x());
        });
}

// Heights that differ by an odd pixel leave centres a pixel apart: places whose heights lie
// within two pixels of each other are taken as one row, at the height of its topmost place.
void OneHeightPerRow(std::vector<std::vector<QPoint>> &places)
{
    std::vector<int> heights;
    for (const auto &place : places)
        for (const QPoint &point : place)
            heights.push_back(point.y());
    std::sort(heights.begin(), heights.end());
    std::map<int, int> row;
    for (const int height : heights) {
        const bool sameRow = !row.empty() && height - row.rbegin()->first <= 2;
        row.emplace(height, sameRow ? row.rbegin()->second : height);
    }
    for (auto &place : places)
        for (QPoint &point : place)
            point.setY(row[point.y()]);
}

// The controls that Tab reaches, in the order of their places on screen. The line edit inside
// an editable combo box hands its focus to the combo box, so it is not a stop of its own.
std::vector<QWidget *> TabStopsByPlace(QDialog &window)
{
    std::vector<QWidget *> stops;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        if (widget->isVisible() && widget->isEnabled() && !widget->focusProxy() &&
            (widget->focusPolicy() & Qt::TabFocus))
            stops.push_back(widget);
    }
    std::vector<std::vector<QPoint>> places;
    for (const QWidget *stop : stops)
        places.push_back(ReadingPlace(*stop));
    OneHeightPerRow(places);
    std::vector<std::size_t> order(stops.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&places](std::size_t a, std::size_t b) {
        return ReadFirst(places[a], places[b]);
    });
    std::vector<QWidget *> sorted;
    for (const std::size_t i : order)
        sorted.push_back(stops[i]);
    return sorted;
}

QString NameOf(const QWidget *widget)
{
    return widget ? widget->objectName() : QStringLiteral("(none)");
}

// The stop that holds the focus (a combo box for the line edit inside it).
QWidget *FocusedStop(const std::vector<QWidget *> &stops)
{
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (std::find(stops.begin(), stops.end(), widget) != stops.end())
            return widget;
    }
    return QApplication::focusWidget();
}

void Press(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key);
}

// What a screen reader announces for the control. On Linux Qt names an editable combo box by its
// current text and tells its label through the Label relation, which the reader announces.
QString AnnouncedName(QWidget &control)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&control);
    if (!accessible)
        return {};
    if (qobject_cast<QComboBox *>(&control)) {
        const auto labels = accessible->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    return accessible->text(QAccessible::Name);
}

// Where the operator's keys go: the open menu, else the control or the window that is active.
QWidget *KeyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = KeyTarget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

// The key of a caption's underlined letter.
Qt::Key MnemonicKey(const QString &caption)
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    return mnemonic.isEmpty() ? Qt::Key_unknown : mnemonic[0].key();
}

// The command's place in the menu: its entry on the bar, and the drop-down that holds it (null
// for a command on the bar).
struct MenuPlace {
    int barIndex = -1;
    QAction *barEntry = nullptr;
    QMenu *dropDown = nullptr;
};

MenuPlace PlaceOf(QMenuBar &bar, const QAction &command)
{
    const QList<QAction *> entries = bar.actions();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i] == &command)
            return {i, entries[i], nullptr};
        if (QMenu *menu = entries[i]->menu(); menu && menu->actions().contains(&command))
            return {i, entries[i], menu};
    }
    return {};
}

} // namespace

class KeyboardAccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowHasItsSizeAndPlace_data() { everyDialog(); }
    void windowHasItsSizeAndPlace();
    void tabWalksTopToBottom_data() { everyDialog(); }
    void tabWalksTopToBottom();
    void enterPressesTheMainButton_data() { everyDialog(); }
    void enterPressesTheMainButton();
    void escapeCancelsOrCloses_data() { everyDialog(); }
    void escapeCancelsOrCloses();
    void everyInputHasAnAccessibleName_data() { everyDialog(); }
    void everyInputHasAnAccessibleName();
    void menuOpensEveryDialogByKeysAlone_data();
    void menuOpensEveryDialogByKeysAlone();

    void tableCoversEveryDialog();

private:
    static void everyDialog();
};

void KeyboardAccessibilityTest::everyDialog()
{
    QTest::addColumn<int>("dialog");
    for (std::size_t i = 0; i < DialogCases().size(); ++i)
        QTest::newRow(DialogCases()[i].command) << int(i);
}

// Sizes are logical pixels: at any scale factor the client area and the fixed place hold.
void KeyboardAccessibilityTest::windowHasItsSizeAndPlace()
{
    QFETCH(int, dialog);
    const DialogCase &expected = DialogCases()[dialog];
    OpenDialog open(expected);

    for (int build = 0; build < 2; ++build) {
        QDialog &window = open.show();
        // A window grows only where its layout needs more to show a value whole.
        QCOMPARE(window.size(), expected.clientSize);
        // At double scale a window of a fixed place may have been moved onto the screen
        // (tst_window_places); where it fits, it is at its place.
        if (expected.fixedPlace && window.screen()->availableGeometry().contains(
                                       QRect(*expected.fixedPlace, window.size()))) {
            QCOMPARE(window.geometry().topLeft(), *expected.fixedPlace);
            QCOMPARE(window.mapToGlobal(QPoint(0, 0)), *expected.fixedPlace);
        }
        // The layout asks for no more room than the window has, so nothing is squeezed.
        QVERIFY(window.minimumSizeHint().width() <= expected.clientSize.width());
        QVERIFY(window.minimumSizeHint().height() <= expected.clientSize.height());
        // The second build, after the close box, is laid out the same way.
        Operator::CloseWindow(window);
    }
}

// Tab visits every control from top to bottom, left to right within a row, and comes back to
// the first; the multi-line boxes and lists are stops in their place (the operator scrolls and
// copies them from the keyboard) and hand Tab on instead of taking it as a character.
void KeyboardAccessibilityTest::tabWalksTopToBottom()
{
    QFETCH(int, dialog);
    OpenDialog open(DialogCases()[dialog]);
    QDialog &window = open.show();
    const std::vector<QWidget *> stops = TabStopsByPlace(window);
    QVERIFY(stops.size() >= 2);

    // A new window starts at the top.
    QCOMPARE(NameOf(FocusedStop(stops)), NameOf(stops.front()));

    std::vector<QString> texts;
    for (auto *box : window.findChildren<QPlainTextEdit *>())
        texts.push_back(box->toPlainText());

    QStringList expected, visited;
    for (std::size_t i = 1; i <= stops.size(); ++i) {
        expected << NameOf(stops[i % stops.size()]);
        Press(Qt::Key_Tab);
        visited << NameOf(FocusedStop(stops));
    }
    QCOMPARE(visited, expected);

    expected.clear();
    visited.clear();
    for (std::size_t i = stops.size(); i-- > 0;) {
        expected << NameOf(stops[i]);
        Press(Qt::Key_Backtab);
        visited << NameOf(FocusedStop(stops));
    }
    QCOMPARE(visited, expected);

    std::size_t i = 0;
    for (auto *box : window.findChildren<QPlainTextEdit *>()) {
        QVERIFY(box->tabChangesFocus());
        QCOMPARE(box->toPlainText(), texts[i++]);
    }
}

// Return in any single-line input presses the main button, and only that: the press makes the
// main button's calls, and a combo box keeps its list as it was. A button that has the focus is
// pressed by Return itself, as everywhere on the desktop.
void KeyboardAccessibilityTest::enterPressesTheMainButton()
{
    QFETCH(int, dialog);
    const DialogCase &expected = DialogCases()[dialog];
    OpenDialog open(expected);
    QDialog *window = &open.show();

    // The table's calls are what a click on the main button makes.
    std::size_t first = open.bench.library.calls.size();
    Operator::Click(Control<QPushButton>(*window, expected.mainButton));
    QCOMPARE(open.callsSince(first), expected.mainCalls);

    // A text that is in no combo box's list and that every press takes.
    const QString unlisted = QStringLiteral("64");
    for (const QString &inputName : InputNames(*window)) {
        const QByteArray latin1 = inputName.toLatin1();
        const char *name = latin1.constData();
        QWidget &input = Control<QWidget>(*window, name);
        auto *combo = qobject_cast<QComboBox *>(&input);
        if (!qobject_cast<QLineEdit *>(&input) && !combo)
            continue;
        int items = 0;
        if (combo) {
            QCOMPARE(combo->findText(unlisted), -1);
            items = combo->count();
            Operator::Retype(*combo, unlisted);
        }
        input.setFocus(Qt::TabFocusReason);
        first = open.bench.library.calls.size();
        Press(Qt::Key_Return);
        QVERIFY2(open.callsSince(first) == expected.mainCalls, name);
        QVERIFY2(window->isVisible(), name);
        if (combo) {
            QCOMPARE(combo->count(), items);
            QCOMPARE(combo->findText(unlisted), -1);
        }
    }

    QStringList names;
    for (QPushButton *button : window->findChildren<QPushButton *>())
        names << button->objectName();
    for (const QString &name : names) {
        window = &open.show();
        auto &button = Control<QPushButton>(*window, qPrintable(name));
        QSignalSpy pressed(&button, &QPushButton::clicked);
        std::vector<std::unique_ptr<QSignalSpy>> others;
        for (QPushButton *other : window->findChildren<QPushButton *>()) {
            if (other != &button)
                others.push_back(std::make_unique<QSignalSpy>(other, &QPushButton::clicked));
        }
        button.setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Return);
        QVERIFY2(pressed.count() == 1, qPrintable(name));
        for (const auto &other : others)
            QVERIFY2(other->isEmpty(), qPrintable(name));
    }
}

// Escape from any control: the cancel button's job where there is one (the window is hidden and
// kept), else the close box's (the window is discarded).
void KeyboardAccessibilityTest::escapeCancelsOrCloses()
{
    QFETCH(int, dialog);
    const DialogCase &expected = DialogCases()[dialog];
    OpenDialog open(expected);
    QStringList names;
    for (QWidget *stop : TabStopsByPlace(open.show()))
        names << stop->objectName();

    // Escape presses no button that calls the library.
    const std::size_t first = open.bench.library.calls.size();
    for (const QString &name : names) {
        QDialog &window = open.show();
        Control<QWidget>(window, qPrintable(name)).setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Escape);
        QVERIFY2(!window.isVisible(), qPrintable(name));
        if (expected.cancelButton)
            QVERIFY2(open.form.existingWindow() == &window, qPrintable(name));
        else
            QVERIFY2(!open.form.existingWindow(), qPrintable(name));
    }
    QCOMPARE(open.callsSince(first), std::vector<std::string>());
}

// Every input is announced by what its form says it is: its label, or a name of its own.
void KeyboardAccessibilityTest::everyInputHasAnAccessibleName()
{
    QFETCH(int, dialog);
    OpenDialog open(DialogCases()[dialog]);
    QDialog &window = open.show();

    const QStringList inputs = InputNames(window);
    QVERIFY(!inputs.isEmpty());
    for (const QString &name : inputs) {
        QWidget &input = Control<QWidget>(window, qPrintable(name));
        const QString label = FormLabel(window, input);
        QVERIFY2(!label.isEmpty(), qPrintable(name + QStringLiteral(": no label and no name")));
        QVERIFY2(AnnouncedName(input) == label,
                 qPrintable(QStringLiteral("%1: announced as \"%2\", shown as \"%3\"")
                                .arg(name, AnnouncedName(input), label)));
    }
}

void KeyboardAccessibilityTest::menuOpensEveryDialogByKeysAlone_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<bool>("byArrows");
    for (std::size_t i = 0; i < DialogCases().size(); ++i) {
        QTest::addRow("%s, letters", DialogCases()[i].command) << int(i) << false;
        QTest::addRow("%s, F10 and arrows", DialogCases()[i].command) << int(i) << true;
    }
}

// From the main window with no mouse: Alt and the entry's underlined letter, then the command's
// letter in its drop-down; or F10, which opens the first drop-down, the arrows along the bar and
// down the drop-down, and Enter. Either opens the command's dialog, modally.
void KeyboardAccessibilityTest::menuOpensEveryDialogByKeysAlone()
{
    QFETCH(int, dialog);
    QFETCH(bool, byArrows);
    OpenDialog open(DialogCases()[dialog]);
    MainForm &window = open.program.mainForm();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QMenuBar &bar = *window.menuBar();
    QAction &command = window.command(DialogCases()[dialog].command);
    const MenuPlace place = PlaceOf(bar, command);
    QVERIFY(place.barEntry);

    // The dialog that comes up modally: whether it is the command's, owned by the main window;
    // closed again once seen.
    std::optional<bool> opened;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &window, [&] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = modal == open.form.existingWindow() && modal->parentWidget() == &window;
            modal->reject();
        }
    });
    watch.start(10);

    if (!byArrows) {
        const Qt::Key entryKey = MnemonicKey(place.barEntry->text());
        const Qt::Key commandKey = MnemonicKey(command.text());
        QVERIFY2(entryKey != Qt::Key_unknown, qPrintable(place.barEntry->text()));
        QVERIFY2(commandKey != Qt::Key_unknown, qPrintable(command.text()));
        PressKey(entryKey, Qt::AltModifier);
        if (place.dropDown) {
            QTRY_COMPARE(QApplication::activePopupWidget(), place.dropDown);
            PressKey(commandKey);
        }
    } else {
        PressKey(Qt::Key_F10);
        QTRY_VERIFY(QApplication::activePopupWidget());
        // Along the bar to the command's entry, as far as the arrows take it.
        const int first = int(bar.actions().indexOf(bar.activeAction()));
        for (int i = first; i != place.barIndex; i += place.barIndex > first ? 1 : -1)
            PressKey(place.barIndex > first ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(bar.activeAction(), place.barEntry);
        if (place.dropDown) {
            // Down opens the drop-down where it is not open yet, then walks it to the command.
            for (int step = 0; step <= place.dropDown->actions().size() &&
                               place.dropDown->activeAction() != &command;
                 ++step)
                PressKey(Qt::Key_Down);
            QCOMPARE(place.dropDown->activeAction(), &command);
        }
        PressKey(Qt::Key_Return);
    }
    QTRY_VERIFY(opened.has_value());
    QVERIFY(*opened);
}

void KeyboardAccessibilityTest::tableCoversEveryDialog()
{
    QStringList commands;
    for (const DialogCase &dialog : DialogCases())
        commands << QString::fromLatin1(dialog.command);
    QCOMPARE(UncoveredCommands(commands), QString());
}

QTEST_MAIN(KeyboardAccessibilityTest)
#include "tst_keyboard_accessibility.moc"
