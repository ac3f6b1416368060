/*
 * Checks how results of library calls are stored and shown, with a scripted library in place of
 * the real one and a presenter that records message boxes instead of opening them. A test scripts
 * the answers of an entry point, passes a call's result to ResultReporting, and then reads the
 * recorded boxes, the recorded calls and lastResult(). A failed call leads to a second one,
 * GetErrorMessage_ex6, whose text fills the box and whose own code becomes the last result. An
 * entry point that is absent takes another path: a box that names it, and no stored result.
 */
#include "FakeLibrary.h"
#include "RecordingPresenter.h"
#include "ResultReporting.h"

#include <QTest>

#include <vector>

using Bytes = std::vector<std::uint8_t>;
// Lets the byte vectors travel through QVariant, which QTest::addColumn and QFETCH use for the
// columns of a data table.
Q_DECLARE_METATYPE(Bytes)

namespace {

// Leaves out the terminating zero, so a row that needs a zero byte has to add it itself.
Bytes Text(const char *characters)
{
    return Bytes(characters, characters + std::strlen(characters));
}

Bytes Repeated(std::size_t count, std::uint8_t byte)
{
    return Bytes(count, byte);
}

// The first vector is taken by value: the caller's own stays as it was while the copy grows.
Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

class ResultReportingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportShowsTheLibrarysText_data();
    void reportShowsTheLibrarysText();
    void titleIsTheCodeInHexadecimal_data();
    void titleIsTheCodeInHexadecimal();
    void lastResultHoldsTheLookupsResult();
    void succeededStoresAndReportsOutsideTheSuccessCodes();
    void missingEntryPointShowsOneBoxAndStoresNothing();
    void missingLookupStillShowsOneBox();
    void successBoxesBearTheApplicationTitle();
};

void ResultReportingTest::reportShowsTheLibrarysText_data()
{
    QTest::addColumn<Bytes>("written");
    QTest::addColumn<QString>("shown");

    // The two lengths lie on either side of the limit: 200 characters end at their zero byte,
    // while a text without one is cut after 201.
    const QString twoHundred(200, u'x');
    const QString twoHundredOne(201, u'y');
    QTest::newRow("200 characters and a zero byte: whole")
        << Concat(Repeated(200, 'x'), {0}) << twoHundred;
    QTest::newRow("256 characters without a zero byte: first 201")
        << Repeated(256, 'y') << twoHundredOne;
    QTest::newRow("201 characters exactly: whole") << Repeated(201, 'y') << twoHundredOne;
    QTest::newRow("zero byte in the middle: text before it")
        << Concat(Text("abcde"), Concat({0}, Text("fghij"))) << QStringLiteral("abcde");
    QTest::newRow("untouched buffer: empty message") << Bytes{} << QString();
    QTest::newRow("umlauts of the 8-bit code page")
        << Text("Datenbaustein nicht vorhanden / data block does not exist \xfc\xe4\xf6\xdf")
        << QStringLiteral("Datenbaustein nicht vorhanden / data block does not exist üäöß");
    // In Latin-1 these three bytes would be control characters; in Windows-1252 they are the euro
    // sign, a low quotation mark and a Y with diaeresis.
    QTest::newRow("0x80 to 0x9f are Windows-1252, not Latin-1")
        << Bytes{0x80, 0x84, 0x9f} << QStringLiteral("€„Ÿ");
}

void ResultReportingTest::reportShowsTheLibrarysText()
{
    QFETCH(Bytes, written);
    QFETCH(QString, shown);

    FakeLibrary library;
    RecordingPresenter presenter;
    k4::ResultReporting results(library, presenter);
    library.script("GetErrorMessage_ex6", {{0, written, {}}});

    results.ReportLibraryError(28720);

    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QCOMPARE(presenter.boxes[0].title, QStringLiteral("0x7030"));
    QCOMPARE(presenter.boxes[0].text, shown);
    const auto lookup = library.callsOf("GetErrorMessage_ex6");
    QCOMPARE(lookup.size(), std::size_t(1));
    // The lookup got the code to explain, 28720, and the buffer length it may fill, 256.
    QCOMPARE(lookup[0].values, (std::vector<std::int64_t>{28720, 256}));
    QCOMPARE(lookup[0].bytes, Repeated(256, 0)); // a fresh zero buffer, 256 bytes offered
}

void ResultReportingTest::titleIsTheCodeInHexadecimal_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::newRow("28720") << 28720 << "0x7030";
    QTest::newRow("1") << 1 << "0x1";
    QTest::newRow("10") << 10 << "0xA";
    // A negative code is shown as its 32-bit pattern, without a sign: -1 gives eight F digits.
    QTest::newRow("-1") << -1 << "0xFFFFFFFF";
    QTest::newRow("minimum") << int(INT32_MIN) << "0x80000000";
    QTest::newRow("maximum") << int(INT32_MAX) << "0x7FFFFFFF";
}

void ResultReportingTest::titleIsTheCodeInHexadecimal()
{
    QFETCH(int, code);
    QFETCH(QString, title);
    QCOMPARE(k4::ResultCodeTitle(code), title);
}

// The failed unload returns 99 and is reported, and the lookup for that report returns 5. The
// later 5 replaces the 99, while the box still bears 99 in its title as 0x63.
void ResultReportingTest::lastResultHoldsTheLookupsResult()
{
    FakeLibrary library;
    RecordingPresenter presenter;
    k4::ResultReporting results(library, presenter);
    QCOMPARE(results.lastResult(), 0);
    library.script("UnloadConnection_ex6", {{99, {}, {}}});
    library.script("GetErrorMessage_ex6", {{5, {}, {}}});

    QVERIFY(!results.succeeded(library.UnloadConnection_ex6(3)));

    QCOMPARE(results.lastResult(), 5);
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QCOMPARE(presenter.boxes[0].title, QStringLiteral("0x63"));
}

void ResultReportingTest::succeededStoresAndReportsOutsideTheSuccessCodes()
{
    FakeLibrary library;
    RecordingPresenter presenter;
    k4::ResultReporting results(library, presenter);
    // The three answers are used up in order, one per call. The same code 28720 comes twice: first
    // with 28720 named as a success code, last with the default codes, where only 0 has been seen
    // to pass.
    library.script("UnloadConnection_ex6", {{28720, {}, {}}, {0, {}, {}}, {28720, {}, {}}});

    QVERIFY(results.succeeded(library.UnloadConnection_ex6(0), {0, 28720}));
    QCOMPARE(results.lastResult(), 28720);
    QVERIFY(results.succeeded(library.UnloadConnection_ex6(0)));
    QCOMPARE(results.lastResult(), 0);
    QVERIFY(presenter.boxes.empty());
    QVERIFY(!results.succeeded(library.UnloadConnection_ex6(0)));
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
}

void ResultReportingTest::missingEntryPointShowsOneBoxAndStoresNothing()
{
    FakeLibrary library;
    RecordingPresenter presenter;
    k4::ResultReporting results(library, presenter);
    library.script("UnloadConnection_ex6", {{42, {}, {}}});
    QVERIFY(!results.succeeded(library.UnloadConnection_ex6(1)));
    // From here on the fake answers this call as a library without the entry point would, and
    // records no call for it.
    library.remove("db_buch_ex6");

    std::int32_t count = 0;
    std::uint8_t buffer[1025] = {};
    QVERIFY(!results.succeeded(library.db_buch_ex6(1024, buffer, &count)));

    // The code 42 was replaced by the lookup's 0, and the absent entry point changed nothing after
    // that.
    QCOMPARE(results.lastResult(), 0); // the lookup's result of the first report
    QCOMPARE(presenter.boxes.size(), std::size_t(2));
    QCOMPARE(presenter.boxes[1].title, QStringLiteral("K4 Test"));
    QVERIFY(presenter.boxes[1].text.contains(QStringLiteral("db_buch_ex6")));
    QVERIFY(library.callsOf("db_buch_ex6").empty());
    QVERIFY(library.callsOf("GetErrorMessage_ex6").size() == 1);
}

// When the lookup itself is absent, the box keeps the code in its title, and its text names the
// lookup in place of the library's message.
void ResultReportingTest::missingLookupStillShowsOneBox()
{
    FakeLibrary library;
    RecordingPresenter presenter;
    k4::ResultReporting results(library, presenter);
    library.remove("GetErrorMessage_ex6");

    results.ReportLibraryError(28720);

    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QCOMPARE(presenter.boxes[0].title, QStringLiteral("0x7030"));
    QVERIFY(presenter.boxes[0].text.contains(QStringLiteral("GetErrorMessage_ex6")));
}

// These boxes need no text from the library, so no call is recorded.
void ResultReportingTest::successBoxesBearTheApplicationTitle()
{
    FakeLibrary library;
    RecordingPresenter presenter;
    k4::ResultReporting results(library, presenter);
    results.showOK();
    results.showLowerCaseOk();
    QCOMPARE(presenter.boxes.size(), std::size_t(2));
    QCOMPARE(presenter.boxes[0].title, QStringLiteral("K4 Test"));
    QCOMPARE(presenter.boxes[0].text, QStringLiteral("OK"));
    QCOMPARE(presenter.boxes[1].text, QStringLiteral("ok"));
    QVERIFY(library.calls.empty());
}

QTEST_GUILESS_MAIN(ResultReportingTest)
#include "tst_result_reporting.moc"
