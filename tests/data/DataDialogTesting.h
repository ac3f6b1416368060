#pragma once

// What the tests of the data block and field dialogs share: the operator's way of entering a
// number or a type, and the expected texts written out independently of the dialogs' code.

#include "TestBench.h"

#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DataDialogTesting {

// Types a number as an operator must into a validated field, which refuses a lone "-":
// the digits first, then the minus sign in front of them.
inline void EnterNumber(QLineEdit &box, const QString &text)
{
    if (!text.startsWith(u'-')) {
        Operator::Retype(box, text);
        return;
    }
    Operator::Retype(box, text.mid(1));
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClicks(&box, QStringLiteral("-"));
}

// Chooses an item of the list by mouse, or types any other text key by key.
inline void EnterType(QComboBox &box, const QString &text)
{
    if (box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        Operator::Choose(box, text);
    else
        Operator::Retype(box, text);
}

// The bytes i % 251 for i = 0 to count - 1: no two neighbours alike, so a shifted list shows.
inline QByteArray RampBytes(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(i % 251));
    return bytes;
}

// The test pattern as the library must receive it: 1024 offered bytes, i below 256, else 0.
inline std::vector<std::uint8_t> OfferedPattern()
{
    std::vector<std::uint8_t> bytes(1024, 0);
    for (int i = 0; i < 256; ++i)
        bytes[std::size_t(i)] = std::uint8_t(i);
    return bytes;
}

// The error text that the library's lookup writes.
inline ScriptedAnswer ErrorText(const std::string &text)
{
    return ScriptedAnswer(0, {text.begin(), text.end()});
}

inline std::vector<std::uint8_t> BytesOf(const QByteArray &bytes)
{
    return {bytes.begin(), bytes.end()};
}

// " a b c": a blank before each value.
inline QString BlankList(const std::vector<int> &values)
{
    QString text;
    for (int value : values)
        text += u' ' + QString::number(value);
    return text;
}

// The values of bytes 0 to count - 1 of a 1025-byte buffer that holds `bytes` from byte 0.
inline std::vector<int> BufferValues(const QByteArray &bytes, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i < bytes.size() ? std::uint8_t(bytes[i]) : 0);
    return values;
}

// The amount that the library leaves behind its pointer, after a success or a failure: the amount
// box shows it (without refusing anything) and the next press passes it.
inline void AmountLeftRows()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("shown");
    QTest::newRow("success, fewer") << "10" << 0 << 5 << "5";
    QTest::newRow("failure, fewer") << "10" << 28720 << 3 << "3";
    QTest::newRow("failure, from negative to zero") << "-4" << 10 << 0 << "0";
    QTest::newRow("unchanged: the typed text stays") << "010" << 0 << 10 << "010";
    QTest::newRow("largest") << "5" << 0 << 2147483647 << "2147483647";
    QTest::newRow("smallest") << "5" << 0 << (-2147483647 - 1) << "-2147483648";
}

template <typename Dialog> void CheckAmountLeft(const char *entryPoint)
{
    QFETCH(QString, typed);
    QFETCH(int, code);
    QFETCH(int, left);
    QFETCH(QString, shown);
    Dialog dialog;
    dialog.bench.library.script(entryPoint, {ScriptedAnswer(code, {}, left), ScriptedAnswer(0)});
    dialog.bench.library.script("GetErrorMessage_ex6", {ErrorText("Fehler")});
    EnterNumber(dialog.box("txtAmount"), typed);
    dialog.press();
    QCOMPARE(dialog.box("txtAmount").text(), shown);
    // The press's own box and no other: showing the amount refused nothing.
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(dialog.bench.presenter.boxes[0].text,
             code == 0 ? QStringLiteral("OK") : QStringLiteral("Fehler"));

    dialog.press();
    const auto calls = dialog.bench.library.callsOf(entryPoint);
    QCOMPARE(calls.size(), std::size_t(2));
    QCOMPARE(calls[1].values.at(3), left);
}

} // namespace DataDialogTesting
