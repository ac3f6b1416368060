// The two lists that every read appends to, the diagnostic buffer and the data block directory,
// as the operator reads them: the latest read in view, lines selected and copied.
#include "DB_BUCH_FRM.h"
#include "DIAG_BUF_FRM.h"
#include "TestBench.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An answer of `lines` distinct entries, numbered from `first`, and its count.
ScriptedAnswer diagnosticEntries(int first, int lines)
{
    Bytes bytes;
    for (int k = first; k < first + lines; ++k) {
        Bytes one(20, 0);
        one[0] = std::uint8_t(k >> 8);
        one[1] = std::uint8_t(k & 0xFF);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return ScriptedAnswer(0, bytes, 20 * lines);
}

ScriptedAnswer directoryEntries(int first, int lines)
{
    Bytes bytes;
    for (int k = first; k < first + lines; ++k) {
        bytes.push_back(std::uint8_t((k + 1) & 0xFF));
        bytes.push_back(std::uint8_t((k + 1) >> 8));
    }
    return ScriptedAnswer(0, bytes, 2 * lines);
}

// One of the two dialogs, open, its list and button at hand.
struct ListDialog {
    explicit ListDialog(const QString &command)
    {
        if (command == QStringLiteral("DIAG_BUF")) {
            form = std::make_unique<DIAG_BUF_FRM>(bench.services);
            entryPoint = "read_diag_buf_ex6";
            entries = diagnosticEntries;
            listName = "lstDiagBuf";
        } else {
            form = std::make_unique<DB_BUCH_FRM>(bench.services);
            entryPoint = "db_buch_ex6";
            entries = directoryEntries;
            listName = "ID_DBBUCH_LIST";
        }
        window = &bench.show(*form);
    }

    QListWidget &list() { return Control<QListWidget>(*window, listName); }
    // One read that appends `lines` lines, numbered on from the lines there.
    void read(int lines)
    {
        bench.library.script(entryPoint, {entries(list().count(), lines)});
        Operator::Click(Control<QPushButton>(*window, "IDOK"));
    }
    QStringList lines(int first, int last)
    {
        QStringList texts;
        for (int row = first; row <= last; ++row)
            texts << list().item(row)->text();
        return texts;
    }
    void clickLine(int row, Qt::KeyboardModifiers modifiers = {})
    {
        list().scrollToItem(list().item(row));
        QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers,
                          list().visualItemRect(list().item(row)).center());
    }

    TestBench bench;
    std::unique_ptr<Form> form;
    QDialog *window = nullptr;
    const char *entryPoint = nullptr;
    ScriptedAnswer (*entries)(int, int) = nullptr;
    const char *listName = nullptr;
};

} // namespace

class ResultListsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyDialog_data();
    void theFirstLineOfTheLatestReadIsInView_data() { everyDialog_data(); }
    void theFirstLineOfTheLatestReadIsInView();
    void selectedLinesAreCopiedOneALine_data() { everyDialog_data(); }
    void selectedLinesAreCopiedOneALine();
};

void ResultListsTest::everyDialog_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("DIAG_BUF") << "DIAG_BUF";
    QTest::newRow("DB_BUCH") << "DB_BUCH";
}

void ResultListsTest::theFirstLineOfTheLatestReadIsInView()
{
    QFETCH(QString, command);
    ListDialog dialog(command);
    QListWidget &list = dialog.list();
    const auto topOf = [&list](int row) {
        return list.visualItemRect(list.item(row)).top();
    };

    dialog.read(40);
    QCOMPARE(topOf(0), 0);
    // The lines after it fill the view: the read's first line is at its top.
    dialog.read(40);
    QCOMPARE(list.count(), 80);
    QCOMPARE(topOf(40), 0);
    // Too few lines after it to fill the view: the list is at its end, the line in view.
    dialog.read(2);
    const QRect first = list.visualItemRect(list.item(80));
    QVERIFY(first.top() >= 0 && first.bottom() < list.viewport()->height());
    QCOMPARE(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
}

void ResultListsTest::selectedLinesAreCopiedOneALine()
{
    QFETCH(QString, command);
    ListDialog dialog(command);
    QListWidget &list = dialog.list();
    dialog.read(30);
    QGuiApplication::clipboard()->clear();

    list.setFocus();
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), dialog.lines(0, 29).join(u'\n'));

    // A range by Shift and one line more by Ctrl, copied in the list's order.
    dialog.clickLine(20);
    dialog.clickLine(2);
    dialog.clickLine(4, Qt::ShiftModifier);
    dialog.clickLine(20, Qt::ControlModifier);
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             (dialog.lines(2, 4) + dialog.lines(20, 20)).join(u'\n'));
}

QTEST_MAIN(ResultListsTest)
#include "tst_result_lists.moc"
