// Result lines that the fuzz targets found read wrongly, read as they must be.
#include "TraceLines.h"

#include <QTest>

class TraceLinesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resultIsReadAsItStandsOrRefused_data();
    void resultIsReadAsItStandsOrRefused();
};

// Each row: what a result line holds after its entry, and the code read, or (when `refusal` is
// not empty) the words of the reason it is refused for. A code the library gave has 32 bits; a
// call that did not complete has a reason. Neither was ever written otherwise by a trace.
void TraceLinesTest::resultIsReadAsItStandsOrRefused_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<std::optional<qint32>>("code");
    QTest::addColumn<QString>("refusal");

    const auto code = [](const char *number) {
        return QByteArray(R"("code":)") + number + R"(,"outputs":{"state":3})";
    };
    QTest::newRow("zero") << code("0") << std::optional<qint32>(0) << QString();
    QTest::newRow("largest") << code("2147483647") << std::optional<qint32>(INT32_MAX) << QString();
    QTest::newRow("smallest") << code("-2147483648") << std::optional<qint32>(INT32_MIN)
                              << QString();
    QTest::newRow("beyond 32 bits, found by fuzz_trace_line")
        << code("21474836480") << std::optional<qint32>() << "\"code\"";
    QTest::newRow("one beyond") << code("2147483648") << std::optional<qint32>() << "\"code\"";
    QTest::newRow("one below") << code("-2147483649") << std::optional<qint32>() << "\"code\"";
    QTest::newRow("fraction") << code("1.5") << std::optional<qint32>() << "\"code\"";
    QTest::newRow("text") << code("\"0\"") << std::optional<qint32>() << "\"code\"";
    QTest::newRow("did not complete")
        << QByteArray(R"("notCompleted":"the library's process ended")") << std::optional<qint32>()
        << QString();
    QTest::newRow("did not complete, no reason, found by fuzz_trace_line")
        << QByteArray(R"("notCompleted":"")") << std::optional<qint32>()
        << "without its reason (\"notCompleted\")";
}

void TraceLinesTest::resultIsReadAsItStandsOrRefused()
{
    QFETCH(QByteArray, members);
    QFETCH(std::optional<qint32>, code);
    QFETCH(QString, refusal);
    const QByteArray line = R"({"seq":18,"event":"result","entry":"as_zustand_ex6",)" + members +
                            R"(,"durationMicros":3})";
    QString error;
    const std::optional<k4::TraceLine> result = k4::ReadTraceLine(line, 1, error);
    QCOMPARE(result.has_value(), refusal.isEmpty());
    if (result)
        QCOMPARE(result->code, code);
    else
        QVERIFY2(error.contains(refusal), qPrintable(error));
}

QTEST_GUILESS_MAIN(TraceLinesTest)
#include "tst_trace_lines.moc"
