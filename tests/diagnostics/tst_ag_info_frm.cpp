/*
 * Checks a dialog that reads a controller's order number and state with one press. The press calls
 * as_info_ex6 and then as_zustand_ex6, and the two results are handled differently: a failed order
 * number becomes a text in its own box, while a failed state leaves its box alone and raises a
 * message box. Most tests script both answers on a TestBench before pressing and then compare
 * texts, recorded calls and message boxes. The last test runs the same press against the simulator
 * and checks only the form of the answer.
 */
#include "AG_INFO_FRM.h"
#include "SimulatorBench.h"
#include "TestBench.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <span>
#include <vector>

namespace {

// Shown in place of the order number when as_info_ex6 fails; no message box goes with it.
const QString kNotReadable = QStringLiteral("MLFB lesen nicht möglich");

// What as_info_ex6 writes: six leading bytes of its own, then the order number's bytes.
std::vector<std::uint8_t> RecordWith(const QByteArray &mlfb)
{
    // The literal is read up to its first zero byte, so the six leading bytes must not contain
    // one. A full order number makes the record 6 + 20 = 26 bytes, two fewer than the 28 the
    // dialog passes.
    const QByteArray bytes = QByteArray("\x12\x34\x56\x78\x09\x0A") + mlfb;
    return {bytes.begin(), bytes.end()};
}

QByteArray Blanks(int count)
{
    return QByteArray(count, ' ');
}

} // namespace

// Each test builds its own bench and form, so scripts, recorded calls and box texts start out
// empty.
class AgInfoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowAsTheOperatorSeesIt();
    void pressShowsOrderNumberAndState_data();
    void pressShowsOrderNumberAndState();
    void everyPressPassesAFreshRecordAndZeroes();
    void failedStateKeepsTheEarlierStateWhileTheOrderNumberIsRewritten();
    void missingEntryPointEndsThePress();
    void cancelAndEscapeHideAndKeepTheTexts();
    void showsTheSimulatorsController();
};

void AgInfoTest::windowAsTheOperatorSeesIt()
{
    TestBench bench;
    AG_INFO_FRM form(bench.services);
    QDialog &window = bench.show(form);
    QCOMPARE(window.objectName(), QStringLiteral("AG_INFO_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("AG Infos"));
    QCOMPARE(window.size(), QSize(235, 98));
    QCOMPARE(Control<QLabel>(window, "Label1").text(), QStringLiteral("MLFB:"));
    QCOMPARE(Control<QLabel>(window, "Label1").buddy(), &Control<QLineEdit>(window, "txtMLFB"));
    QCOMPARE(Control<QLabel>(window, "Label2").text(), QStringLiteral("Zustand:"));
    QCOMPARE(Control<QLabel>(window, "Label2").buddy(), &Control<QLineEdit>(window, "txtZustand"));
    QCOMPARE(Control<QPushButton>(window, "IDOK").text(), QStringLiteral("lesen/read"));
    QVERIFY(Control<QPushButton>(window, "IDOK").isDefault());
    QCOMPARE(Control<QPushButton>(window, "IDCANCEL").text(), QStringLiteral("zurück/cancel"));
    QVERIFY(Control<QLineEdit>(window, "txtMLFB").text().isEmpty());
    QVERIFY(Control<QLineEdit>(window, "txtZustand").text().isEmpty());
    // No initialisation: opening calls nothing.
    QVERIFY(bench.library.calls.empty());

    // Tab walks the controls from top to bottom.
    QWidget *expected[] = {
        &Control<QLineEdit>(window, "txtMLFB"), &Control<QLineEdit>(window, "txtZustand"),
        &Control<QPushButton>(window, "IDOK"), &Control<QPushButton>(window, "IDCANCEL")};
    // The first box gets the focus directly, and the loop then expects each Tab to land on the
    // following entry. The key is sent to whichever widget holds the focus, so a wrong stop fails
    // at once at the comparison.
    expected[0]->setFocus(Qt::TabFocusReason);
    for (QWidget *next : std::span(expected).subspan(1)) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // Enter in a text box presses the read button.
    expected[0]->setFocus(Qt::TabFocusReason);
    // The line edit lets Return through to the dialog, which clicks its default button. One
    // as_info_ex6 call shows that the key counts as a single press.
    QTest::keyClick(expected[0], Qt::Key_Return);
    QCOMPARE(bench.library.callsOf("as_info_ex6").size(), std::size_t(1));
}

// Each row: what the two calls give back, and what the boxes and message boxes then show.
void AgInfoTest::pressShowsOrderNumberAndState_data()
{
    QTest::addColumn<int>("infoResult");
    QTest::addColumn<QByteArray>("mlfb");
    QTest::addColumn<int>("stateResult");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("shownMLFB");
    QTest::addColumn<QString>("shownState");
    QTest::addColumn<QString>("boxTitle"); // empty: no box

    // Exactly 20 characters, the longest order number used here, so a text cut one short would
    // show.
    const QByteArray full("AB1-CPU 99-1XY0-0Z12");
    QTest::newRow("all 20 characters") << 0 << full << 0 << 3 << QString::fromLatin1(full) << "3"
                                       << "";
    // 28801 counts as success for the order number: the text appears as with 0, and there is no
    // box.
    QTest::newRow("28801 like 0") << 28801 << full << 0 << 3 << QString::fromLatin1(full) << "3"
                                  << "";
    // The length is given because the text has a zero byte inside: 6 characters, the zero and 3
    // more make 10. Without it the array would end at the zero and the row would test nothing.
    QTest::newRow("cut at the first zero byte")
        << 0 << QByteArray("CPU 12\0XYZ", 10) << 0 << 3 << "CPU 12"
        << "3"
        << "";
    QTest::newRow("trailing blanks before zeros kept")
        << 0 << QByteArray("CPU 12") + Blanks(4) << 0 << 3 << "CPU 12    "
        << "3"
        << "";
    // 6 characters and 14 blanks fill all 20 places, so no zero byte follows within them to mark
    // the end; the blanks must still survive.
    QTest::newRow("trailing blanks to the end kept")
        << 0 << QByteArray("CPU 12") + Blanks(14) << 0 << 3 << "CPU 12" + QString(14, u' ') << "3"
        << "";
    // 0x80 and 0x9F are the telling bytes: Windows-1252 makes them € and Ÿ, while Latin-1 would
    // make them control characters. The other four are the same in both.
    QTest::newRow("bytes of 128 and more in the 8-bit code page")
        << 0 << QByteArray("\x80\xE4\xF6\xFC\xDF\x9F") << 0 << 3 << QStringLiteral("€äöüßŸ") << "3"
        << "";
    // Only the six leading bytes are written. The rest of the record is still zero, so the text is
    // empty and not the failure text.
    QTest::newRow("nothing written") << 0 << QByteArray() << 0 << 3 << ""
                                     << "3"
                                     << "";
    QTest::newRow("state 0") << 0 << full << 0 << 0 << QString::fromLatin1(full) << "0"
                             << "";
    QTest::newRow("state 255") << 0 << full << 0 << 255 << QString::fromLatin1(full) << "255"
                               << "";
    QTest::newRow("order number failing") << 5 << full << 0 << 3 << kNotReadable << "3"
                                          << "";
    QTest::newRow("negative code failing") << -1 << full << 0 << 3 << kNotReadable << "3"
                                           << "";
    // The state is still read after the order number has failed. Its own failure, 28720 or 0x7030,
    // is the one that gets the box.
    QTest::newRow("both failing: one box, for the state")
        << 5 << full << 28720 << 3 << kNotReadable << ""
        << "0x7030";
    QTest::newRow("state failing") << 0 << full << 1 << 3 << QString::fromLatin1(full) << ""
                                   << "0x1";
}

void AgInfoTest::pressShowsOrderNumberAndState()
{
    QFETCH(int, infoResult);
    QFETCH(QByteArray, mlfb);
    QFETCH(int, stateResult);
    QFETCH(int, state);
    QFETCH(QString, shownMLFB);
    QFETCH(QString, shownState);
    QFETCH(QString, boxTitle);

    TestBench bench;
    AG_INFO_FRM form(bench.services);
    QDialog &window = bench.show(form);
    auto &txtMLFB = Control<QLineEdit>(window, "txtMLFB");
    auto &txtZustand = Control<QLineEdit>(window, "txtZustand");
    // Joins both texts as they stand when a message box comes up, which is what makes the order of
    // display and report testable.
    bench.presenter.snapshot = [&] {
        return txtMLFB.text() + u'|' + txtZustand.text();
    };
    // Each entry point gets one answer, enough for the one press below. The error text is scripted
    // for all rows, though only the rows with a failing state look it up.
    bench.library.script("as_info_ex6", {{infoResult, RecordWith(mlfb), std::nullopt}});
    bench.library.script("as_zustand_ex6", {{stateResult, {}, state}});
    bench.library.script("GetErrorMessage_ex6", {{0, {'k', 'a', 'p', 'u', 't', 't'}, {}}});

    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QCOMPARE(txtMLFB.text(), shownMLFB);
    QCOMPARE(txtZustand.text(), shownState);
    QCOMPARE(bench.library.callsOf("as_info_ex6").size(), std::size_t(1));
    QCOMPARE(bench.library.callsOf("as_zustand_ex6").size(), std::size_t(1));
    if (boxTitle.isEmpty()) {
        QVERIFY(bench.presenter.boxes.empty());
        // The state's result is the one that remains. In the row where the order number fails with
        // 5, the last result is still 0.
        QCOMPARE(bench.results.lastResult(), stateResult);
        return;
    }
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    const ShownBox &box = bench.presenter.boxes.front();
    QCOMPARE(box.title, boxTitle);
    QCOMPARE(box.text, QStringLiteral("kaputt"));
    // The order number is already shown while the state's failure is reported.
    QCOMPARE(box.snapshot, shownMLFB + u'|');
    // The last call is the lookup of the error text, and it is given the state's code. In the row
    // where both fail that is 28720, not 5.
    QCOMPARE(bench.library.calls.back().values.front(), std::int64_t(stateResult));
}

void AgInfoTest::everyPressPassesAFreshRecordAndZeroes()
{
    TestBench bench;
    AG_INFO_FRM form(bench.services);
    QDialog &window = bench.show(form);
    // One answer for two presses: the second press gets the fake's plain success, which writes
    // nothing into the record.
    bench.library.script("as_info_ex6", {{0, RecordWith("FIRST ORDER NUMBER 1"), {}}});
    bench.library.script("as_zustand_ex6", {{0, {}, 3}});

    Operator::Click(Control<QPushButton>(window, "IDOK"));
    Operator::Click(Control<QPushButton>(window, "IDOK"));

    // The order number comes first and the state second within each press, and nothing else is
    // called in between.
    const std::vector<std::string> order{"as_info_ex6", "as_zustand_ex6", "as_info_ex6",
                                         "as_zustand_ex6"};
    QCOMPARE(bench.library.calls.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        QCOMPARE(bench.library.calls[i].entryPoint, order[i]);
    for (const RecordedCall &info : bench.library.callsOf("as_info_ex6")) {
        // The fake records the buffer as it was handed over, before the answer is written into it.
        // The second record being all zero therefore proves that the first order number was not
        // passed back in; 28 is the buffer's length.
        QCOMPARE(info.values, (std::vector<std::int64_t>{28, 0}));
        QCOMPARE(info.bytes, std::vector<std::uint8_t>(28, 0));
    }
    // The state variable also starts at 0 on each press, so the 3 from the first one does not
    // reach the second call.
    for (const RecordedCall &state : bench.library.callsOf("as_zustand_ex6"))
        QCOMPARE(state.values, std::vector<std::int64_t>{0});
    // The second call wrote nothing into its fresh record: nothing of the first is left.
    QCOMPARE(Control<QLineEdit>(window, "txtMLFB").text(), QString());
}

void AgInfoTest::failedStateKeepsTheEarlierStateWhileTheOrderNumberIsRewritten()
{
    TestBench bench;
    AG_INFO_FRM form(bench.services);
    QDialog &window = bench.show(form);
    auto &txtMLFB = Control<QLineEdit>(window, "txtMLFB");
    auto &txtZustand = Control<QLineEdit>(window, "txtZustand");
    bench.presenter.snapshot = [&] {
        return txtMLFB.text() + u'|' + txtZustand.text();
    };
    // The second order number arrives with 28801 and must replace the first like any success. The
    // second state fails with 9 but still delivers 77, a value that must not be shown.
    bench.library.script("as_info_ex6",
                         {{0, RecordWith("FIRST"), {}}, {28801, RecordWith("SECOND"), {}}});
    bench.library.script("as_zustand_ex6", {{0, {}, 8}, {9, {}, 77}});

    Operator::Click(Control<QPushButton>(window, "IDOK"));
    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QCOMPARE(txtMLFB.text(), QStringLiteral("SECOND"));
    QCOMPARE(txtZustand.text(), QStringLiteral("8"));
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(bench.presenter.boxes.front().title, QStringLiteral("0x9"));
    // While the box is up, the new order number stands beside the old state: the first is written
    // before the state is reported, and the failure does not clear the second.
    QCOMPARE(bench.presenter.boxes.front().snapshot, QStringLiteral("SECOND|8"));
}

void AgInfoTest::missingEntryPointEndsThePress()
{
    TestBench bench;
    AG_INFO_FRM form(bench.services);
    QDialog &window = bench.show(form);
    // With the entry point gone, the press stops at its first call. The state is not read either,
    // and the box names the function that could not be called.
    bench.library.remove("as_info_ex6");

    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QVERIFY(bench.library.calls.empty());
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    QVERIFY(bench.presenter.boxes.front().text.contains(QStringLiteral("as_info_ex6")));
    // The box stays empty here; the failure text is for a call that was made and returned an error
    // code.
    QVERIFY(Control<QLineEdit>(window, "txtMLFB").text().isEmpty());
}

void AgInfoTest::cancelAndEscapeHideAndKeepTheTexts()
{
    TestBench bench;
    AG_INFO_FRM form(bench.services);
    QDialog &window = bench.show(form);
    bench.library.script("as_info_ex6", {{0, RecordWith("KEPT"), {}}});
    bench.library.script("as_zustand_ex6", {{0, {}, 4}});
    Operator::Click(Control<QPushButton>(window, "IDOK"));

    Operator::Click(Control<QPushButton>(window, "IDCANCEL"));
    QVERIFY(!window.isVisible());
    // Both ways out only hide the window. Showing the form again gives the same object, so the
    // references taken earlier stay valid and the texts are still there.
    QCOMPARE(&bench.show(form), &window);
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QCOMPARE(&bench.show(form), &window);

    QCOMPARE(Control<QLineEdit>(window, "txtMLFB").text(), QStringLiteral("KEPT"));
    QCOMPARE(Control<QLineEdit>(window, "txtZustand").text(), QStringLiteral("4"));
    // Two calls, both from the one press: neither hiding nor showing again reads anything.
    QCOMPARE(bench.library.calls.size(), std::size_t(2));
}

void AgInfoTest::showsTheSimulatorsController()
{
    SimulatorBench simulator;
    // Fails the test if the simulator is not loaded and skips it if the connection is refused. It
    // returns from the function it stands in, so it has to be used directly in the test, before
    // the services are taken.
    K4_REQUIRE_CONNECTION(simulator);
    AG_INFO_FRM form(simulator.services());
    QDialog &window = form.window();
    window.show();

    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QVERIFY(simulator.presenter.boxes.empty());
    // The real order number depends on the simulator, so only its full length of 20 is checked.
    QCOMPARE(Control<QLineEdit>(window, "txtMLFB").text().size(), 20);
    const QString state = Control<QLineEdit>(window, "txtZustand").text();
    // toInt gives 0 for text that is no number, and 0 is an allowed state. Turning the value back
    // into text catches that: an empty box would give "0" and differ.
    const auto value = state.toInt();
    QCOMPARE(QString::number(value), state);
    QVERIFY(value >= 0 && value <= 255);
}

QTEST_MAIN(AgInfoTest)
#include "tst_ag_info_frm.moc"
