/*
 * Drives the connection dialog through simulated operator input and checks what reaches a
 * recording library, which message boxes appear and what the form keeps. A test builds a
 * LoadBench, scripts library answers where it needs a particular result, fills in the boxes,
 * presses IDOK and then reads the recorded calls. The connection number travels as a call value,
 * while station, slot and rack travel in a nine-byte record. Scripts have to be in place before
 * the press that should use them. The form object outlives its window, so several tests look at
 * the record and the controls across a cancel or a close.
 */
#include "LOAD_FRM.h"
#include "TestBench.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

QList<int> ListOf(const std::vector<std::uint8_t> &bytes)
{
    // The iterators do not convert to int, so these braces choose the range constructor and widen
    // each byte to an int. The results can then be compared with plain number lists.
    return {bytes.begin(), bytes.end()};
}

QList<int> ListOf(const k4::ConnectionRecord &record)
{
    // Takes bytes 0 to 8, the same nine that the open call announces as its length.
    return ListOf(std::vector<std::uint8_t>(record.data(), record.data() + 9));
}

// The connection dialog, open, with its controls at hand.
struct LoadBench {
    // The order of these three members matters: the form is built from bench.services and the
    // window from both, and destruction runs in reverse, so the bench outlives the form.
    TestBench bench;
    LOAD_FRM form{bench.services};
    // A pointer and not a reference, because a test that closes the dialog must point it at the
    // new window before it uses the accessors below again.
    QDialog *window = &bench.show(form);

    QComboBox &combo() { return Control<QComboBox>(*window, "ComboConNr"); }
    QLineEdit &station() { return Control<QLineEdit>(*window, "STATIONADR"); }
    QLineEdit &slot() { return Control<QLineEdit>(*window, "SLOTNO"); }
    QLineEdit &rack() { return Control<QLineEdit>(*window, "RACKNO"); }
    void press() { Operator::Click(Control<QPushButton>(*window, "IDOK")); }

    // The inputs as an operator gives them; an empty text leaves the box as it is.
    void enter(const QString &stationText, const QString &slotText, const QString &rackText)
    {
        if (!stationText.isEmpty())
            Operator::Retype(station(), stationText);
        if (!slotText.isEmpty())
            Operator::Retype(slot(), slotText);
        if (!rackText.isEmpty())
            Operator::Retype(rack(), rackText);
    }

    // Returns a copy, since the list of calls is local to this function. It stops the program with
    // qFatal when there is no call, because QCOMPARE and QVERIFY leave by a plain return, which a
    // function with a result cannot use.
    RecordedCall lastOpen() const
    {
        const auto opens = bench.library.callsOf("LoadConnection_ex6");
        if (opens.empty())
            qFatal("no LoadConnection_ex6 call");
        return opens.back();
    }
};

} // namespace

// Each test builds its own LoadBench, and a data-driven one builds it anew for each row, so no
// typed text, record or script carries over.
class LoadFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFormAsItOpens();
    void pressSendsTheRecord_data();
    void pressSendsTheRecord();
    void emptiedStationBoxSendsTheLastAcceptedAddress();
    void secondPressSendsTheSameBytesAgain();
    void cancelKeepsTheTypedNumbers();
    void closeBoxInitialisesAgain();
    void failureShowsTheLibrarysText();
    void enterPressesOpen();
    void textThatIsNoNumberIsRefusedBeforeAnything_data();
    void textThatIsNoNumberIsRefusedBeforeAnything();
};

void LoadFormTest::theFormAsItOpens()
{
    LoadBench load;
    QDialog &window = *load.window;
    QCOMPARE(window.objectName(), QStringLiteral("LOAD_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Load"));
    QCOMPARE(window.size(), QSize(194, 282));

    auto &frame1 = Control<QGroupBox>(window, "Frame1");
    QCOMPARE(frame1.title(), QStringLiteral("Verbindung/connection"));
    QVERIFY(frame1.autoFillBackground());
    QCOMPARE(frame1.palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(load.combo().parentWidget(), &frame1);
    QVERIFY(load.combo().isEditable());
    QCOMPARE(load.combo().count(), 64);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(load.combo().itemText(i), QString::number(i));
    QCOMPARE(load.combo().currentText(), QStringLiteral("0"));

    auto &frame2 = Control<QGroupBox>(window, "Frame2");
    QCOMPARE(frame2.title(), QStringLiteral("LOAD"));
    // Pairs each label with its box and runs parallel to the captions below. The order is station,
    // slot, rack, so Label4 comes before Label3.
    const std::pair<const char *, QLineEdit *> labels[] = {
        {"Label1", &load.station()}, {"Label4", &load.slot()}, {"Label3", &load.rack()}};
    const QStringList captions{"station adr", "slot no", "rack no"};
    for (int i = 0; i < 3; ++i) {
        auto &label = Control<QLabel>(window, labels[i].first);
        QCOMPARE(label.text(), captions[i]);
        // The buddy link ties the caption to its input box, so a swapped pair would fail here even
        // if both captions were right.
        QCOMPARE(label.buddy(), labels[i].second);
        QCOMPARE(labels[i].second->parentWidget(), &frame2);
        QCOMPARE(labels[i].second->text(), QStringLiteral("0"));
    }

    auto &open = Control<QPushButton>(window, "IDOK");
    auto &cancel = Control<QPushButton>(window, "IDCANCEL");
    QCOMPARE(open.text(), QStringLiteral("öffnen/open"));
    QCOMPARE(cancel.text(), QStringLiteral("zurück/cancel"));
    QVERIFY(open.isDefault());
    // Both edges are mapped into window coordinates, so the comparison holds whatever the buttons'
    // parents are: the right edge of open may touch the left edge of cancel but not pass it.
    QVERIFY(open.mapTo(&window, QPoint(open.width(), 0)).x() <=
            cancel.mapTo(&window, QPoint()).x());

    // Escape hides the window but does not destroy it; the form still hands out the same one
    // afterwards.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QCOMPARE(load.form.existingWindow(), &window);
}

// An empty text leaves its control untouched, so such a row sends the value that the dialog opened
// with. In the record, byte 0 is the station, byte 7 the slot and byte 8 the rack; byte 6 is 1 in
// each row and the others stay 0.
void LoadFormTest::pressSendsTheRecord_data()
{
    QTest::addColumn<QString>("stationText");
    QTest::addColumn<QString>("slotText");
    QTest::addColumn<QString>("rackText");
    // "choose:" an item of the list, or "type:" a text into the combo box.
    QTest::addColumn<QString>("connection");
    QTest::addColumn<int>("connectionNumber");
    QTest::addColumn<QList<int>>("record");

    QTest::newRow("right after opening") << ""
                                         << ""
                                         << ""
                                         << "" << 0 << QList<int>{0, 0, 0, 0, 0, 0, 1, 0, 0};
    // Station 45 lands in byte 0 and slot 2 in byte 7, giving 45, 0, 0, 0, 0, 0, 1, 2, 0.
    // Connection 1 does not appear in the record; it is expected as the first call value.
    QTest::newRow("station 45, slot 2, rack 0, connection 1")
        << "45"
        << "2"
        << "0"
        << "choose:1" << 1 << QList<int>{45, 0, 0, 0, 0, 0, 1, 2, 0};
    QTest::newRow("connection 100, not in the list")
        << ""
        << ""
        << ""
        << "type:100" << 100 << QList<int>{0, 0, 0, 0, 0, 0, 1, 0, 0};
    // The upper limits: 255 is the most a single byte holds, and 32767 is the most a signed 16-bit
    // number holds.
    QTest::newRow("the largest numbers")
        << "255"
        << "255"
        << "255"
        << "type:32767" << 32767 << QList<int>{255, 0, 0, 0, 0, 0, 1, 255, 255};
    // The lower limit of the connection number. The minus sign must reach the library unchanged,
    // as -32768 and not as a wrapped positive value.
    QTest::newRow("a negative connection number")
        << ""
        << ""
        << "7"
        << "type:-32768" << -32768 << QList<int>{0, 0, 0, 0, 0, 0, 1, 0, 7};
}

void LoadFormTest::pressSendsTheRecord()
{
    QFETCH(QString, stationText);
    QFETCH(QString, slotText);
    QFETCH(QString, rackText);
    QFETCH(QString, connection);
    QFETCH(int, connectionNumber);
    QFETCH(QList<int>, record);

    LoadBench load;
    load.enter(stationText, slotText, rackText);
    // section(u':', 1) yields what follows the first colon, so "type:-32768" types -32768. An
    // empty text matches neither prefix and leaves the combo box alone.
    if (connection.startsWith(QLatin1String("choose:")))
        Operator::Choose(load.combo(), connection.section(u':', 1));
    else if (connection.startsWith(QLatin1String("type:")))
        Operator::Retype(load.combo(), connection.section(u':', 1));
    load.press();

    // Counts calls of any kind, so a success must not trigger an error text lookup.
    QCOMPARE(load.bench.library.calls.size(), std::size_t(1));
    const RecordedCall call = load.lastOpen();
    QCOMPARE(call.values, (std::vector<std::int64_t>{connectionNumber, 9}));
    QCOMPARE(call.text, std::string("K4ONLINE"));
    QCOMPARE(ListOf(call.bytes), record);
    // The form's own record must agree with what was sent, also after the call has returned.
    QCOMPARE(ListOf(load.form.record()), record);

    QCOMPARE(load.bench.presenter.boxes.size(), std::size_t(1));
    const ShownBox &box = load.bench.presenter.boxes.front();
    QCOMPARE(box.title, k4::kApplicationTitle);
    QCOMPARE(box.text, QStringLiteral("OK"));
    // The single library call has already been made when the box appears, so the box reports a
    // result and does not announce an attempt.
    QCOMPARE(box.callsBefore, std::size_t(1));
    QVERIFY(load.window->isVisible());
}

// Clearing the station box is not refused, unlike clearing the rack box: the record keeps 45, the
// last number typed there, although the box itself stays empty.
void LoadFormTest::emptiedStationBoxSendsTheLastAcceptedAddress()
{
    LoadBench load;
    load.enter("45", "3", "");
    Operator::Clear(load.station());
    load.press();

    QCOMPARE(load.station().text(), QString());
    QCOMPARE(ListOf(load.lastOpen().bytes), (QList<int>{45, 0, 0, 0, 0, 0, 1, 3, 0}));
}

// The scripted answer keeps bytes 0 and 7 as typed and puts 9 into the other seven. The second
// press must still send 0 in bytes 1 to 5, 1 in byte 6 and rack 3 in byte 8.
void LoadFormTest::secondPressSendsTheSameBytesAgain()
{
    LoadBench load;
    load.enter("45", "2", "3");
    // A library that writes into the record must not change what the next press sends.
    load.bench.library.script("LoadConnection_ex6",
                              {ScriptedAnswer(0, {45, 9, 9, 9, 9, 9, 9, 2, 9})});
    load.press();
    load.press();

    const auto opens = load.bench.library.callsOf("LoadConnection_ex6");
    QCOMPARE(opens.size(), std::size_t(2));
    const QList<int> sent{45, 0, 0, 0, 0, 0, 1, 2, 3};
    QCOMPARE(ListOf(opens[0].bytes), sent);
    QCOMPARE(ListOf(opens[1].bytes), sent);
    QCOMPARE(load.bench.presenter.boxes.size(), std::size_t(2));
}

// Cancel hides the dialog without discarding it, so showing the form again brings back the same
// window with its texts, and a press sends them.
void LoadFormTest::cancelKeepsTheTypedNumbers()
{
    LoadBench load;
    load.enter("45", "2", "3");
    Operator::Retype(load.combo(), QStringLiteral("7"));
    QDialog *first = load.window;
    Operator::Click(Control<QPushButton>(*first, "IDCANCEL"));
    QVERIFY(!first->isVisible());

    load.window = &load.bench.show(load.form);
    // The same pointer proves that the window was reused and not rebuilt with equal contents.
    QCOMPARE(load.window, first);
    QCOMPARE(load.station().text(), QStringLiteral("45"));
    QCOMPARE(load.slot().text(), QStringLiteral("2"));
    QCOMPARE(load.rack().text(), QStringLiteral("3"));
    QCOMPARE(load.combo().currentText(), QStringLiteral("7"));
    QCOMPARE(load.combo().count(), 64);
    load.press();
    QCOMPARE(load.lastOpen().values, (std::vector<std::int64_t>{7, 9}));
    QCOMPARE(ListOf(load.lastOpen().bytes), (QList<int>{45, 0, 0, 0, 0, 0, 1, 2, 3}));
}

// The close box discards the window, while the form and its record live on. The next show builds
// new controls that start at 0.
void LoadFormTest::closeBoxInitialisesAgain()
{
    LoadBench load;
    load.enter("45", "2", "3");
    Operator::Retype(load.combo(), QStringLiteral("7"));
    load.press();
    Operator::CloseWindow(*load.window);
    QVERIFY(!load.form.existingWindow());

    // The old pointer is no longer usable after the close, and the accessors go through this
    // member, so it must be replaced before they are called.
    load.window = &load.bench.show(load.form);
    QCOMPARE(load.station().text(), QStringLiteral("0"));
    QCOMPARE(load.slot().text(), QStringLiteral("0"));
    QCOMPARE(load.rack().text(), QStringLiteral("0"));
    QCOMPARE(load.combo().currentText(), QStringLiteral("0"));
    QCOMPARE(load.combo().count(), 64);
    // The boxes set their bytes back to 0; the bytes that only a press sets keep their values.
    QCOMPARE(ListOf(load.form.record()), (QList<int>{0, 0, 0, 0, 0, 0, 1, 0, 3}));

    // This press reads the rack box again, which turns byte 8 from the leftover 3 into 0.
    load.press();
    QCOMPARE(load.lastOpen().values, (std::vector<std::int64_t>{0, 9}));
    QCOMPARE(ListOf(load.lastOpen().bytes), (QList<int>{0, 0, 0, 0, 0, 0, 1, 0, 0}));
}

// The result code becomes the title in hexadecimal, 28721 being 0x7031, and the looked-up text
// becomes the message.
void LoadFormTest::failureShowsTheLibrarysText()
{
    LoadBench load;
    load.bench.library.script("LoadConnection_ex6", {ScriptedAnswer(28721)});
    // "Verbindung gestört" in the library's 8-bit code page, ended by a zero byte.
    load.bench.library.script("GetErrorMessage_ex6",
                              {ScriptedAnswer(0, LibraryText("Verbindung gest\xF6rt"))});
    load.press();

    QCOMPARE(load.bench.presenter.boxes.size(), std::size_t(1));
    const ShownBox &box = load.bench.presenter.boxes.front();
    QCOMPARE(box.title, QStringLiteral("0x7031"));
    QCOMPARE(box.text, QStringLiteral("Verbindung gestört"));
    const auto lookups = load.bench.library.callsOf("GetErrorMessage_ex6");
    QCOMPARE(lookups.size(), std::size_t(1));
    // The lookup must be asked about the very code that the open call returned.
    QCOMPARE(lookups[0].values, (std::vector<std::int64_t>{28721, 256}));
    QVERIFY(load.window->isVisible());
}

// Return must work as the default button from inside the combo box as well as from a line edit,
// with exactly one open call per key.
void LoadFormTest::enterPressesOpen()
{
    LoadBench load;
    Operator::Retype(load.combo(), QStringLiteral("12"));
    QTest::keyClick(load.combo().lineEdit(), Qt::Key_Return);
    Operator::Retype(load.rack(), QStringLiteral("4"));
    QTest::keyClick(&load.rack(), Qt::Key_Return);

    const auto opens = load.bench.library.callsOf("LoadConnection_ex6");
    QCOMPARE(opens.size(), std::size_t(2));
    QCOMPARE(opens[0].values, (std::vector<std::int64_t>{12, 9}));
    QCOMPARE(opens[1].values, (std::vector<std::int64_t>{12, 9}));
    QCOMPARE(ListOf(opens[1].bytes), (QList<int>{0, 0, 0, 0, 0, 0, 1, 0, 4}));
    // An editable QComboBox by default adds typed text to its list on Return; here 12 must not
    // turn up as a 65th item.
    QCOMPARE(load.combo().count(), 64);
    QVERIFY(load.window->isVisible());
}

// Rack texts must be whole numbers from 0 to 255 and connection texts must fit -32768 to 32767.
// 256 and 32768 lie just outside, and a leading blank is refused although a number follows it.
void LoadFormTest::textThatIsNoNumberIsRefusedBeforeAnything_data()
{
    QTest::addColumn<QString>("rackText");
    QTest::addColumn<QString>("connectionText");
    QTest::addColumn<QString>("refusedBox");

    QTest::newRow("rack 256") << "256"
                              << "1"
                              << "RACKNO";
    QTest::newRow("rack empty") << ""
                                << "1"
                                << "RACKNO";
    QTest::newRow("rack x") << "x"
                            << "1"
                            << "RACKNO";
    QTest::newRow("rack -1") << "-1"
                             << "1"
                             << "RACKNO";
    QTest::newRow("rack with a blank") << " 1"
                                       << "1"
                                       << "RACKNO";
    QTest::newRow("connection empty") << "0"
                                      << ""
                                      << "ComboConNr";
    QTest::newRow("connection 32768") << "0"
                                      << "32768"
                                      << "ComboConNr";
    QTest::newRow("connection abc") << "0"
                                    << "abc"
                                    << "ComboConNr";
    QTest::newRow("connection 1.5") << "0"
                                    << "1.5"
                                    << "ComboConNr";
    // With both texts wrong, one box appears and the focus goes to RACKNO, which fixes the order
    // of the checks.
    QTest::newRow("both: the rack first") << "x"
                                          << "abc"
                                          << "RACKNO";
}

void LoadFormTest::textThatIsNoNumberIsRefusedBeforeAnything()
{
    QFETCH(QString, rackText);
    QFETCH(QString, connectionText);
    QFETCH(QString, refusedBox);

    LoadBench load;
    // A failed press first, so that the record, lastResult and the boxes hold something to keep.
    load.enter("45", "2", "3");
    // The 9s differ from what a press puts into the record, so a refused press that had already
    // begun to fill it would be noticed.
    load.bench.library.script("LoadConnection_ex6",
                              {ScriptedAnswer(28721, {45, 9, 9, 9, 9, 9, 9, 2, 9})});
    load.bench.library.script("GetErrorMessage_ex6", {ScriptedAnswer(77)});
    load.press();
    const QList<int> recordBefore = ListOf(load.form.record());
    const std::size_t callsBefore = load.bench.library.calls.size();
    const std::size_t boxesBefore = load.bench.presenter.boxes.size();
    // lastResult holds 77, the result of the text lookup, and not the 28721 of the open call that
    // led to it.
    QCOMPARE(load.bench.results.lastResult(), 77);

    // Clear and Type are used here because enter() skips an empty text, and the row with the empty
    // rack has to empty the box for real.
    Operator::Clear(load.rack());
    Operator::Type(load.rack(), rackText);
    Operator::Clear(load.combo());
    Operator::Type(load.combo(), connectionText);
    load.press();

    QCOMPARE(load.bench.library.calls.size(), callsBefore);
    QCOMPARE(load.bench.presenter.boxes.size(), boxesBefore + 1);
    const ShownBox &box = load.bench.presenter.boxes.back();
    QCOMPARE(box.title, k4::kApplicationTitle);
    QCOMPARE(box.text, QStringLiteral("value not correct"));
    // In the rows with a wrong connection the rack text 0 is valid, yet it must not reach the
    // record: both texts are checked before anything is stored.
    QCOMPARE(ListOf(load.form.record()), recordBefore);
    QCOMPARE(load.bench.results.lastResult(), 77);

    QLineEdit &editor =
        refusedBox == QLatin1String("RACKNO") ? load.rack() : *load.combo().lineEdit();
    // The refused box gets the focus with its whole text selected, so the next key replaces it.
    // For an empty box both sides of the comparison are empty.
    QVERIFY(editor.hasFocus());
    QCOMPARE(editor.selectedText(), editor.text());
    QCOMPARE(load.rack().text(), rackText);
    QCOMPARE(load.combo().currentText(), connectionText);
}

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(LoadFormTest)
#include "tst_load_frm.moc"
