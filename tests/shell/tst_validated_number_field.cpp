/*
 * Drives a number box with typed keys, pastes and text set by the program, and checks what reaches
 * the variable bound to it. Each data row names a variable type and a list of steps, which run in
 * order on a bench built for that row alone. Meanwhile a watcher logs the variable at every text
 * change, and the presenter keeps each message with the box text of that moment. The comparisons
 * follow after the last step.
 */
#include "NumberText.h"
#include "RecordingPresenter.h"
#include "ValidatedNumberField.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <cstdint>
#include <optional>
#include <variant>

namespace {

// One box bound to one variable of the chosen type, with every change of the box watched after
// the field has handled it.
struct FieldBench {
    explicit FieldBench(const QString &type)
    {
        if (type == QLatin1String("byte"))
            variable = &byte;
        else if (type == QLatin1String("16-bit"))
            variable = &int16;
        else
            variable = &int32;
        // Must come before the connect below: Qt calls slots in the order they were connected, so
        // a field listening to the same signal has done its work when watch() runs.
        std::visit([this](auto *bound) { new ValidatedNumberField(box, bound, presenter); },
                   variable);
        presenter.snapshot = [this] {
            return box.text();
        };
        QObject::connect(&box, &QLineEdit::textChanged, &box,
                         [this](const QString &text) { watch(text); });
        box.show();
        box.activateWindow();
        if (!QTest::qWaitForWindowActive(&box))
            qWarning("the box did not become active");
        // A focus that comes by Tab makes QLineEdit select its whole text, which the first key or
        // paste then replaces instead of adding to it.
        box.setFocus(Qt::TabFocusReason);
    }

    std::int64_t value() const
    {
        return std::visit([](auto *bound) { return std::int64_t(*bound); }, variable);
    }

    // Parses as the bound type itself, so that type's range decides: 40000 can be a number for the
    // 32-bit variable but not for the 16-bit one.
    std::optional<std::int64_t> converted(const QString &text) const
    {
        return std::visit(
            [&text](auto *bound) -> std::optional<std::int64_t> {
                const auto number = k4::ParseNumber<std::remove_pointer_t<decltype(bound)>>(text);
                if (!number)
                    return std::nullopt;
                return std::int64_t(*number);
            },
            variable);
    }

    // After each change the variable holds the converted text, or what it held before.
    void watch(const QString &text)
    {
        const auto number = converted(text);
        const std::int64_t expected = number ? *number : lastSeen;
        // Only noted here, since a failed QCOMPARE would leave just this slot while the steps went
        // on. Once set, the flag stays set.
        if (value() != expected)
            writtenWrongly = true;
        // Logs changes, not signals: typing 007 gives 0, 0, 7 and is logged as 0, 7. A value that
        // returns later is logged again, as in 0, 45, 0.
        if (stored.isEmpty() || stored.last() != value())
            stored.append(value());
        lastSeen = value();
    }

    void run(const QString &step)
    {
        // All that follows the first colon, or empty for a step without one.
        const QString argument = step.section(u':', 1);
        if (step.startsWith(QLatin1String("type:"))) {
            // One key per character, so every prefix is a text of its own, whereas a paste arrives
            // as one change.
            QTest::keyClicks(&box, argument);
        } else if (step == QLatin1String("clear")) {
            QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&box, Qt::Key_Delete);
        } else if (step == QLatin1String("home")) {
            QTest::keyClick(&box, Qt::Key_Home);
        } else if (step.startsWith(QLatin1String("paste:"))) {
            QApplication::clipboard()->setText(argument);
            QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        } else if (step.startsWith(QLatin1String("set:"))) {
            box.setText(argument);
        } else {
            qFatal("unknown step %s", qPrintable(step));
        }
    }

    QLineEdit box;
    std::uint8_t byte = 0;
    std::int16_t int16 = 0;
    std::int32_t int32 = 0;
    // Points into this same object. QLineEdit cannot be copied or moved, so neither can the bench,
    // and the pointer stays valid.
    std::variant<std::uint8_t *, std::int16_t *, std::int32_t *> variable;
    RecordingPresenter presenter;

    // Starts with the 0 that the variables and lastSeen start with, so a first text of value 0
    // adds nothing.
    QList<qint64> stored{0};
    std::int64_t lastSeen = 0;
    bool writtenWrongly = false;
};

} // namespace

class ValidatedNumberFieldTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changesOfTheText_data();
    void changesOfTheText();
};

void ValidatedNumberFieldTest::changesOfTheText_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("steps");
    // The values the variable took, in order, from its first 0.
    QTest::addColumn<QList<qint64>>("stored");
    QTest::addColumn<QString>("finalText");
    // What the box showed while each "value not correct" was up.
    QTest::addColumn<QStringList>("shownAtRefusal");

    // 3 and 30 fit a byte and are stored; 300 exceeds 255, so the box is back at 30 by the time
    // the message is up.
    QTest::newRow("3, 0, 0 into a byte field")
        << "byte" << QStringList{"type:300"} << QList<qint64>{0, 3, 30} << "30"
        << QStringList{"30"};
    QTest::newRow("a lone minus") << "16-bit" << QStringList{"type:-"} << QList<qint64>{0} << "0"
                                  << QStringList{"0"};
    QTest::newRow("minus typed in front of the digits")
        << "16-bit" << QStringList{"type:5", "home", "type:-"} << QList<qint64>{0, 5, -5} << "-5"
        << QStringList{};
    // The refused 007x brings back the variable's value written as a number, 7, not the earlier
    // text 007.
    QTest::newRow("007 keeps its text, a refusal restores 7")
        << "byte" << QStringList{"type:007", "type:x"} << QList<qint64>{0, 7} << "7"
        << QStringList{"7"};
    QTest::newRow("a letter after 12") << "32-bit" << QStringList{"type:12a"}
                                       << QList<qint64>{0, 1, 12} << "12" << QStringList{"12"};
    QTest::newRow("40000 pasted into 16-bit")
        << "16-bit" << QStringList{"paste:40000"} << QList<qint64>{0} << "0" << QStringList{"0"};
    QTest::newRow("40000 pasted into 32-bit")
        << "32-bit" << QStringList{"paste:40000"} << QList<qint64>{0, 40000} << "40000"
        << QStringList{};
    QTest::newRow("-1 into a byte field")
        << "byte" << QStringList{"paste:-1"} << QList<qint64>{0} << "0" << QStringList{"0"};
    QTest::newRow("-1 into a 16-bit field")
        << "16-bit" << QStringList{"paste:-1"} << QList<qint64>{0, -1} << "-1" << QStringList{};
    QTest::newRow("-1 into a 32-bit field")
        << "32-bit" << QStringList{"paste:-1"} << QList<qint64>{0, -1} << "-1" << QStringList{};
    // An empty text is neither stored nor refused: the 5 stays and no message comes.
    QTest::newRow("emptied box keeps the variable")
        << "byte" << QStringList{"type:5", "clear"} << QList<qint64>{0, 5} << "" << QStringList{};
    QTest::newRow("a letter into the emptied box brings the old value back")
        << "byte" << QStringList{"type:5", "clear", "type:x"} << QList<qint64>{0, 5} << "5"
        << QStringList{"5"};
    QTest::newRow("the program's own text is handled alike")
        << "byte" << QStringList{"set:45", "set:300", "set:0"} << QList<qint64>{0, 45, 0} << "0"
        << QStringList{"45"};
    // 32768 is one above the range. Without the clear, it would be pasted onto the end of -32768.
    QTest::newRow("the ends of the 16-bit range")
        << "16-bit" << QStringList{"paste:-32768", "clear", "paste:32768"}
        << QList<qint64>{0, -32768} << "-32768" << QStringList{"-32768"};
}

void ValidatedNumberFieldTest::changesOfTheText()
{
    QFETCH(QString, type);
    QFETCH(QStringList, steps);
    QFETCH(QList<qint64>, stored);
    QFETCH(QString, finalText);
    QFETCH(QStringList, shownAtRefusal);

    FieldBench bench(type);
    for (const QString &step : steps)
        bench.run(step);

    QCOMPARE(bench.box.text(), finalText);
    QCOMPARE(bench.stored, stored);
    // The watcher sees the variable only when the text changes; this also catches a write after
    // the last change.
    QCOMPARE(bench.value(), stored.last());
    QVERIFY2(!bench.writtenWrongly, "the variable got a value that no text of the box gave");
    QStringList shown;
    for (const ShownBox &box : bench.presenter.boxes) {
        QCOMPARE(box.title, k4::kApplicationTitle);
        QCOMPARE(box.text, QStringLiteral("value not correct"));
        shown.append(box.snapshot);
    }
    // Comparing whole lists checks the number of refusals too; an empty list demands that there
    // was none.
    QCOMPARE(shown, shownAtRefusal);
}

QTEST_MAIN(ValidatedNumberFieldTest)
#include "tst_validated_number_field.moc"
