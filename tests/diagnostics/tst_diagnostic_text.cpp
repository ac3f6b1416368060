/*
 * Calls DirectoryLines, DiagnosticLines and OrderNumberText directly, without a dialog or a
 * library, on spans that end early or in the middle of an entry. The tables pair such spans with
 * counts that claim more than is there. In each case the length of the span must win over the
 * count, and only whole entries within it may give lines.
 */
#include "ControllerInfoRecord.h"
#include "DiagnosticLines.h"
#include "DirectoryLines.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <vector>

// The byte-to-text routines on their own, with spans shorter than the dialogs' buffers: they
// must stay inside whatever span they are given, whatever count comes with it.
class DiagnosticTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void directoryStaysInsideTheSpan_data();
    void directoryStaysInsideTheSpan();
    void diagnosticEntriesStayInsideTheSpan_data();
    void diagnosticEntriesStayInsideTheSpan();
    void orderNumberStaysInsideTheSpan_data();
    void orderNumberStaysInsideTheSpan();
};

using Bytes = std::vector<std::uint8_t>;

void DiagnosticTextTest::directoryStaysInsideTheSpan_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty span") << Bytes{} << 100 << QStringList{};
    QTest::newRow("half an entry") << Bytes{7} << 2 << QStringList{};
    // 7 + 1 * 256 = 263. The count allows 50 entries, but the third byte has no partner and is
    // dropped.
    QTest::newRow("three bytes, large count") << Bytes{7, 1, 9} << 100 << QStringList{"263"};
    QTest::newRow("largest count")
        << Bytes{1, 0, 2, 0} << std::numeric_limits<std::int32_t>::max() << QStringList{"1", "2"};
}

void DiagnosticTextTest::directoryStaysInsideTheSpan()
{
    QFETCH(Bytes, bytes);
    QFETCH(int, count);
    QFETCH(QStringList, lines);
    QCOMPARE(k4::DirectoryLines(bytes, count), lines);
}

void DiagnosticTextTest::diagnosticEntriesStayInsideTheSpan_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("lineCount");

    QTest::newRow("empty span") << 0 << 20 << 0;
    QTest::newRow("19 bytes: no whole entry") << 19 << 20 << 0;
    // The count asks for 50 entries. Only the first 20 bytes make a whole one; the 19 left over
    // are not filled up with zeros.
    QTest::newRow("39 bytes, large count") << 39 << 1000 << 1;
    QTest::newRow("40 bytes, largest count") << 40 << std::numeric_limits<std::int32_t>::max() << 2;
}

void DiagnosticTextTest::diagnosticEntriesStayInsideTheSpan()
{
    QFETCH(int, size);
    QFETCH(int, count);
    QFETCH(int, lineCount);
    // 255 gives the longest text for each byte, so the width of 98 is checked with the columns
    // full.
    const Bytes bytes(std::size_t(size), 255);
    const QStringList lines = k4::DiagnosticLines(bytes, count);
    QCOMPARE(lines.size(), lineCount);
    for (const QString &line : lines)
        QCOMPARE(line.size(), 98);
}

void DiagnosticTextTest::orderNumberStaysInsideTheSpan_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("leading bytes only") << QByteArray("ABCDEF") << "";
    QTest::newRow("three characters of the number") << QByteArray("ABCDEFxyz") << "xyz";
    // The number starts after six bytes and takes at most 20 characters, so X, Y and the ten Q are
    // left out. A shorter record gives what it has from the seventh byte on.
    QTest::newRow("longer than the record: 20 characters")
        << QByteArray("ABCDEF01234567890123456789XY") + QByteArray(10, 'Q')
        << "01234567890123456789";
}

void DiagnosticTextTest::orderNumberStaysInsideTheSpan()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, text);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(record.constData());
    // The length is passed along with the pointer, so the end of the span, not a closing zero
    // byte, has to stop the routine.
    QCOMPARE(k4::OrderNumberText({bytes, std::size_t(record.size())}), text);
}

QTEST_MAIN(DiagnosticTextTest)
#include "tst_diagnostic_text.moc"
