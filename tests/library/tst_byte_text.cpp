#include "ByteText.h"
#include "NumberText.h"
#include "TerminalText.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

class ByteTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parserTakesOnlyAMinusAndDigitsInRange_data();
    void parserTakesOnlyAMinusAndDigitsInRange();
    void byteListStopsAtTheBuffersEnd_data();
    void byteListStopsAtTheBuffersEnd();
    void wordPairsRunWhileTheIndexIsAtMostTheAmount_data();
    void wordPairsRunWhileTheIndexIsAtMostTheAmount();
    void bufferToTextKeepsZeroCharacters();
    void bufferToTextDecodesWindows1252Everywhere();
    void terminalTextEscapesControlsAndIndentsFurtherLines_data();
    void terminalTextEscapesControlsAndIndentsFurtherLines();
};

// Each row: the text and what it gives for a byte, a 16-bit and a 32-bit variable
// (an empty string: refused).
void ByteTextTest::parserTakesOnlyAMinusAndDigitsInRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("asByte");
    QTest::addColumn<QString>("as16");
    QTest::addColumn<QString>("as32");

    QTest::newRow("zero") << "0"
                          << "0"
                          << "0"
                          << "0";
    QTest::newRow("leading zeros") << "007"
                                   << "7"
                                   << "7"
                                   << "7";
    QTest::newRow("byte maximum") << "255"
                                  << "255"
                                  << "255"
                                  << "255";
    // One above the maximum is refused for the byte, not wrapped to 0.
    QTest::newRow("beyond a byte") << "256"
                                   << ""
                                   << "256"
                                   << "256";
    QTest::newRow("minus one") << "-1"
                               << ""
                               << "-1"
                               << "-1";
    // The sign alone is no reason to refuse: the value 0 fits the unsigned byte too, and is shown
    // without its minus.
    QTest::newRow("minus zero") << "-0"
                                << "0"
                                << "0"
                                << "0";
    QTest::newRow("16-bit minimum") << "-32768"
                                    << ""
                                    << "-32768"
                                    << "-32768";
    // Cut to 16 bits this would come out as -25536 (40000 - 65536), so the range has to be checked
    // before narrowing.
    QTest::newRow("beyond 16 bits") << "40000"
                                    << ""
                                    << ""
                                    << "40000";
    QTest::newRow("32-bit maximum") << "2147483647"
                                    << ""
                                    << ""
                                    << "2147483647";
    // The digits alone, 2147483648, do not fit a signed 32-bit number; they are accepted only
    // because of the minus. The next row has the same digits without it and is refused.
    QTest::newRow("32-bit minimum") << "-2147483648"
                                    << ""
                                    << ""
                                    << "-2147483648";
    QTest::newRow("beyond 32 bits") << "2147483648"
                                    << ""
                                    << ""
                                    << "";
    // Too long even for 64 bits, so adding up digits without a limit would overflow before any
    // range check.
    QTest::newRow("very long") << "99999999999999999999999999"
                               << ""
                               << ""
                               << "";
    QTest::newRow("lone minus") << "-"
                                << ""
                                << ""
                                << "";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("plus sign") << "+5"
                               << ""
                               << ""
                               << "";
    QTest::newRow("blank around") << " 5"
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("trailing blank") << "5 "
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("letter after digits") << "12a"
                                         << ""
                                         << ""
                                         << "";
    QTest::newRow("fraction") << "1.5"
                              << ""
                              << ""
                              << "";
    QTest::newRow("hexadecimal prefix") << "0x10"
                                        << ""
                                        << ""
                                        << "";
    QTest::newRow("double minus") << "--1"
                                  << ""
                                  << ""
                                  << "";
    // U+0663 counts as a digit in Unicode, so a test such as QChar::isDigit would let it through;
    // only '0' to '9' are taken.
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << ""
                                        << ""
                                        << "";
}

void ByteTextTest::parserTakesOnlyAMinusAndDigitsInRange()
{
    QFETCH(QString, text);
    QFETCH(QString, asByte);
    QFETCH(QString, as16);
    QFETCH(QString, as32);
    // Turns a refused number into an empty string, which is what the rows hold for it. The 64-bit
    // cast keeps the value and sign of all three types.
    const auto shown = [](auto value) {
        return value ? QString::number(std::int64_t(*value)) : QString();
    };
    QCOMPARE(shown(k4::ParseNumber<std::uint8_t>(text)), asByte);
    QCOMPARE(shown(k4::ParseNumber<std::int16_t>(text)), as16);
    QCOMPARE(shown(k4::ParseNumber<std::int32_t>(text)), as32);
}

void ByteTextTest::byteListStopsAtTheBuffersEnd_data()
{
    // A row's values must have exactly the type of their column, hence the qint64 casts in the
    // rows.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("numbersShown");
    QTest::newRow("none") << qint64(0) << 0;
    QTest::newRow("negative") << qint64(-5) << 0;
    QTest::newRow("three") << qint64(3) << 3;
    QTest::newRow("whole buffer") << qint64(1025) << 1025;
    QTest::newRow("one beyond") << qint64(1026) << 1025;
    QTest::newRow("far beyond") << qint64(INT32_MAX) << 1025;
}

void ByteTextTest::byteListStopsAtTheBuffersEnd()
{
    QFETCH(qint64, count);
    QFETCH(int, numbersShown);
    // The first 256 bytes count from 0 to 255, the next 768 stay 0, and the last is 9, so the end
    // of the text tells whether the last byte was reached.
    std::array<std::uint8_t, 1025> buffer{};
    std::iota(buffer.begin(), buffer.begin() + 256, 0);
    buffer[1024] = 9;

    const QString text = k4::ByteListText(buffer, count);

    // Every number is written with a blank before it, so the blanks count the numbers.
    QCOMPARE(text.count(u' '), numbersShown);
    if (numbersShown == 3)
        QCOMPARE(text, QStringLiteral(" 0 1 2"));
    // The 768 zeros after 255 are the two in the first literal and the 766 repeated ones.
    if (numbersShown == 1025)
        QVERIFY(text.endsWith(QStringLiteral(" 255 0 0") + QStringLiteral(" 0").repeated(766) +
                              QStringLiteral(" 9")));
}

void ByteTextTest::wordPairsRunWhileTheIndexIsAtMostTheAmount_data()
{
    // Pairs start at indexes 0, 2, 4 and so on while the index is at most the amount: 3 gives
    // those at 0 and 2, 4 adds the one at 4, and 0 still gives one. The first pair of the six
    // bytes is 1 + 2 * 256 = 513.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("amount");
    QTest::addColumn<QString>("text");
    const QByteArray six("\x01\x02\x03\x04\x05\x06", 6);
    QTest::newRow("0: one pair") << six << 0 << " 513";
    QTest::newRow("3: two pairs") << six << 3 << " 513 1027";
    QTest::newRow("4: three pairs") << six << 4 << " 513 1027 1541";
    QTest::newRow("negative: none") << six << -1 << "";
    QTest::newRow("minimum: none") << six << int(INT32_MIN) << "";
    // Byte i + 1 is the high byte; pairs that ran their two numbers together read alike.
    QTest::newRow("18 52") << QByteArray("\x12\x34", 2) << 0 << " 13330";
    // 122 + 1 * 256 = 378 and 22 + 11 * 256 = 2838.
    QTest::newRow("122 1 and 22 11") << QByteArray("\x7a\x01\x16\x0b", 4) << 2 << " 378 2838";
    // The length is passed because the bytes begin with a zero, which would end a C string. 65535
    // shows that the pair is unsigned.
    QTest::newRow("zero and largest") << QByteArray("\x00\x00\xff\xff", 4) << 2 << " 0 65535";
}

void ByteTextTest::wordPairsRunWhileTheIndexIsAtMostTheAmount()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, amount);
    QFETCH(QString, text);
    // Bytes after the row's own stay 0, so one pair too many would add a " 0".
    std::array<std::uint8_t, 1025> buffer{};
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    QCOMPARE(k4::WordPairText(buffer, amount), text);
}

void ByteTextTest::bufferToTextKeepsZeroCharacters()
{
    const std::array<std::uint8_t, 6> bytes{'a', 0, 'b', 0xfc, 0, 0};
    // The number is the last index, not a count: 4 takes bytes 0 to 4, five characters, and leaves
    // out the sixth. 0xfc becomes ü.
    const QString text = k4::BufferToText(bytes, 4);
    QCOMPARE(text.size(), 5);
    QCOMPARE(text, QString(QStringLiteral("a") + QChar(0) + QStringLiteral("bü") + QChar(0)));
    QCOMPARE(k4::TextBeforeFirstZero(text), QStringLiteral("a"));
    QCOMPARE(k4::BufferToText(bytes, 100).size(), 6); // never beyond the buffer
}

// Qt's own Windows-1252 codec exists only where Qt was built with ICU; without it every text
// came out empty. All 256 bytes, on every platform.
void ByteTextTest::bufferToTextDecodesWindows1252Everywhere()
{
    std::array<std::uint8_t, 256> bytes{};
    std::iota(bytes.begin(), bytes.end(), std::uint8_t(0));
    // Index 255 is the last, giving 256 characters.
    const QString text = k4::BufferToText(bytes, 255);
    QCOMPARE(text.size(), 256);
    for (int byte = 0; byte < 0x80; ++byte)
        QCOMPARE(text[byte].unicode(), char16_t(byte));
    // Unassigned 0x81, 0x8d, 0x8f, 0x90 and 0x9d keep their own code, as on Windows.
    QCOMPARE(text.mid(0x80, 32), QStringLiteral(u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f"
                                                u"\u0090‘’“”•–—˜™š›œ\u009džŸ"));
    // From 0xa0 on, Windows-1252 agrees with Latin-1, whose codes are the Unicode ones.
    for (int byte = 0xa0; byte < 0x100; ++byte)
        QCOMPARE(text[byte].unicode(), char16_t(byte));
}

void ByteTextTest::terminalTextEscapesControlsAndIndentsFurtherLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // with the indent "> "

    const auto with = [](const char *text, char16_t control) {
        return QString::fromUtf8(text).replace(u'#', QChar(control));
    };
    QTest::newRow("plain") << QStringLiteral(u"Zähler 3 / counter 3")
                           << QStringLiteral(u"Zähler 3 / counter 3");
    QTest::newRow("colours") << with("#[31mred#[0m", 0x1b) << R"(\x1b[31mred\x1b[0m)";
    QTest::newRow("a line like one of the program's")
        << QStringLiteral("gone\n1: db_read_ex6: OK\n\nend\n")
        << "gone\n> 1: db_read_ex6: OK\n\n> end\n";
    QTest::newRow("NUL") << with("a#b", 0) << R"(a\x00b)";
    QTest::newRow("carriage return") << with("a#b", u'\r') << R"(a\x0db)";
    QTest::newRow("tab") << with("a#b", u'\t') << R"(a\x09b)";
    QTest::newRow("DEL") << with("a#b", 0x7f) << R"(a\x7fb)";
    QTest::newRow("C1") << with("a#b", 0x9b) << R"(a\x9bb)";
    // A backslash is doubled only where it would begin an escape.
    QTest::newRow("a path") << R"(C:\K4\lib)"
                            << R"(C:\K4\lib)";
    QTest::newRow("a backslash before x") << R"(\x1b)"
                                          << R"(\\x1b)";
    QTest::newRow("two backslashes") << R"(a\\b)"
                                     << R"(a\\\b)";
    QTest::newRow("a backslash before an escape") << with("\\#", 0x1b) << R"(\\\x1b)";
    QTest::newRow("a backslash at the end") << R"(a\)"
                                            << R"(a\)";
}

void ByteTextTest::terminalTextEscapesControlsAndIndentsFurtherLines()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(k4::TerminalText(text, u"> "), shown);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ByteTextTest)
#include "tst_byte_text.moc"
