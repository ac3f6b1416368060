// Trace lines that the fuzz targets found read wrongly, read as they must be.
#include "TraceLines.h"

#include <QTest>

class TraceLinesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resultCodeIsReadAsItStandsOrRefused_data();
    void resultCodeIsReadAsItStandsOrRefused();
};

// Each row: the code a result line holds, and the code read (none: the line is refused, with a
// reason). A code the library gave has 32 bits; anything else was never written by a trace.
void TraceLinesTest::resultCodeIsReadAsItStandsOrRefused_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<std::optional<qint32>>("read");

    QTest::newRow("zero") << QByteArray("0") << std::optional<qint32>(0);
    QTest::newRow("largest") << QByteArray("2147483647") << std::optional<qint32>(INT32_MAX);
    QTest::newRow("smallest") << QByteArray("-2147483648") << std::optional<qint32>(INT32_MIN);
    QTest::newRow("beyond 32 bits, found by fuzz_trace_line")
        << QByteArray("21474836480") << std::optional<qint32>();
    QTest::newRow("one beyond") << QByteArray("2147483648") << std::optional<qint32>();
    QTest::newRow("one below") << QByteArray("-2147483649") << std::optional<qint32>();
    QTest::newRow("fraction") << QByteArray("1.5") << std::optional<qint32>();
    QTest::newRow("text") << QByteArray("\"0\"") << std::optional<qint32>();
}

void TraceLinesTest::resultCodeIsReadAsItStandsOrRefused()
{
    QFETCH(QByteArray, code);
    QFETCH(std::optional<qint32>, read);
    const QByteArray line = R"({"seq":18,"event":"result","entry":"as_zustand_ex6","code":)" +
                            code + R"(,"outputs":{},"durationMicros":3})";
    QString error;
    const std::optional<k4::TraceLine> result = k4::ReadTraceLine(line, error);
    QCOMPARE(result.has_value(), read.has_value());
    if (result)
        QCOMPARE(result->code, read);
    else
        QVERIFY2(error.contains(QStringLiteral("\"code\"")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TraceLinesTest)
#include "tst_trace_lines.moc"
