// A line of a k4call script or of its prompt read as a call (cli/ScriptLine): the repetition
// options, the words as quotes and comments part them, and the refusal that names what is wrong.
#include "ScriptLine.h"

#include "CallFrame.h"
#include "NameText.h"

#include <QTest>

namespace {

// "name=value" of a scalar (decimal) or a text (its characters) that the frame holds.
QString Value(const CallFrame &frame, const QString &name)
{
    const k4::EntryInfo &entry = frame.entry();
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (k4::NameText(param.name) != name)
            continue;
        if (param.isScalar())
            return name + u'=' + QString::number(frame.scalar(param.name));
        // Whatever is not a scalar is read as a text here, so a row may name scalars and texts but
        // no byte buffers.
        const std::string &text = frame.text(i);
        return name + u'=' + QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    return name + QStringLiteral(": no such parameter");
}

} // namespace

// The rows of lineToCall_data go one by one through lineToCall. A row expects one of three
// outcomes: a call, nothing at all (no entry, no error), or an error without a call.
class TestScriptLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lineToCall_data();
    void lineToCall();
};

void TestScriptLines::lineToCall_data()
{
    QTest::addColumn<QByteArray>("line");
    // The call's entry point; empty when the line makes none.
    QTest::addColumn<QString>("entry");
    // What the frame holds afterwards, "name=value" each.
    QTest::addColumn<QStringList>("values");
    // The repetition: every, count (-1: none) and show.
    QTest::addColumn<int>("every");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("show");
    QTest::addColumn<QString>("error");

    // The same -1 that lineToCall puts in place of an absent every or count; the two must stay
    // equal. It cannot be mistaken for a real count, as counts start at 1.
    const int none = -1;
    const int statistics = int(Show::Statistics);
    const auto call = [&](const char *name, const QByteArray &line, const char *entry,
                          const QStringList &values) {
        QTest::newRow(name) << line << QString::fromLatin1(entry) << values << none << none
                            << statistics << QString();
    };
    const auto nothing = [&](const char *name, const QByteArray &line) {
        QTest::newRow(name) << line << QString() << QStringList() << none << none << statistics
                            << QString();
    };
    // The repetition columns only fill the row here: lineToCall returns before it compares them
    // when there is no frame.
    const auto wrong = [&](const char *name, const QByteArray &line, const QString &error) {
        QTest::newRow(name) << line << QString() << QStringList() << none << none << statistics
                            << error;
    };

    call("a call", "db_read_ex6 bn=2 amount=4", "db_read_ex6", {"blockNumber=2", "amount=4"});
    call("blanks around and between", "  db_read_ex6\tbn=2   amount=4  ", "db_read_ex6",
         {"blockNumber=2", "amount=4"});
    // Written out because the helpers above expect no repetition. The entry is given as db_r, yet
    // the frame reports the full name db_read_ex6.
    QTest::newRow("repeated") << QByteArray("--every 20 --count 3 --show values db_r bn=1")
                              << QStringLiteral("db_read_ex6") << QStringList{"blockNumber=1"} << 20
                              << 3 << int(Show::Values) << QString();
    nothing("blank", "   ");
    nothing("a comment", "# LoadConnection_ex6 cn=1");
    call("a comment after the words", "db_read_ex6 bn=2 #bn=3", "db_read_ex6", {"blockNumber=2"});
    // A # starts a comment only where a word starts; after "apn=a" it is an ordinary character.
    call("a # inside a word", "LoadConnection_ex6 apn=a#b", "LoadConnection_ex6",
         {"accessPointName=a#b"});

    // Quotes, as a shell reads them.
    call("double quotes keep a blank", "LoadConnection_ex6 apn=\"A B\"", "LoadConnection_ex6",
         {"accessPointName=A B"});
    call("single quotes keep a blank", "LoadConnection_ex6 apn='A B'", "LoadConnection_ex6",
         {"accessPointName=A B"});
    call("single quotes keep double ones", "LoadConnection_ex6 apn='say \"hi\"'",
         "LoadConnection_ex6", {"accessPointName=say \"hi\""});
    call("double quotes keep a single one", "LoadConnection_ex6 apn=\"it's\"", "LoadConnection_ex6",
         {"accessPointName=it's"});
    call("a quoted # is no comment", "LoadConnection_ex6 apn=\"A #1\" cn=2", "LoadConnection_ex6",
         {"accessPointName=A #1", "connectionNumber=2"});
    call("a single-quoted # is no comment", "LoadConnection_ex6 apn='#1'", "LoadConnection_ex6",
         {"accessPointName=#1"});
    // The line holds a"""b, which gives a"b: the three quotes together stand for one literal quote
    // and open no quoted run.
    call("three double quotes are one", "LoadConnection_ex6 apn=a\"\"\"b", "LoadConnection_ex6",
         {"accessPointName=a\"b"});
    // Runs that touch form one word whatever their quotes: A B, C D and E join without a blank
    // between them, and the blanks inside the quotes stay.
    call("quoted runs joined", "LoadConnection_ex6 apn='A B'\"C D\"E", "LoadConnection_ex6",
         {"accessPointName=A BC DE"});
    call("a quoted entry point", "'db_read_ex6' bn=1", "db_read_ex6", {"blockNumber=1"});

    // The length is passed because a QByteArray made from the literal alone would end before the
    // NUL. The words take 16 bytes, so the NUL is byte 17, counted from 1.
    wrong("a NUL byte", QByteArray("db_read_ex6 bn=1\0", 17),
          QStringLiteral("a NUL byte (at byte 17)"));
    // Positions count from 1: the entry point takes 18 characters, the blank is 19, apn= is 20 to
    // 23, and the quote is 24.
    wrong("a single quote not closed", "LoadConnection_ex6 apn='A B",
          QStringLiteral("the single quote at character 24 is not closed ('A B' keeps a blank, "
                         "\"it's\" a quote)"));
    wrong("an apostrophe unquoted", "LoadConnection_ex6 apn=it's",
          QStringLiteral("the single quote at character 26 is not closed ('A B' keeps a blank, "
                         "\"it's\" a quote)"));
    wrong("an option of the command line only", "--trace t.jsonl db_read_ex6",
          QStringLiteral("--trace: a line may begin with --every MS, --count N and --show "
                         "values|changes only"));
    wrong("a repetition without its value", "--count", QStringLiteral("--count wants a value"));
    wrong("a repetition without a call", "--count 2",
          QStringLiteral("no call after --every or --count"));
    // The 0x prefix without digits is no number. The upper bound is the largest 32-bit signed
    // value.
    wrong("a count that is no number", "--count 0x db_read_ex6",
          QStringLiteral("--count: \"0x\" is no whole number from 1 to 2147483647"));
    // The option and its value are both valid here; the line is refused because nothing is
    // repeated.
    wrong("--show without repeats", "--show values db_read_ex6",
          QStringLiteral("--show belongs to --every or --count"));
    wrong("no such entry point", "bogus bn=1",
          QStringLiteral("no entry point \"bogus\" (--help lists them)"));
    // The refusal of a parameter's value comes through unchanged, with the same text as the
    // call-words reader gives for this word.
    wrong("a word of the call", "db_read_ex6 bn=32768",
          QStringLiteral("blockNumber: \"32768\" is not a number from -32768 to 32767"));
}

void TestScriptLines::lineToCall()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, entry);
    QFETCH(QStringList, values);
    QFETCH(int, every);
    QFETCH(int, count);
    QFETCH(int, show);
    QFETCH(QString, error);

    const LineCall read = LineToCall(line);
    QCOMPARE(read.error, error);
    // A missing frame counts as an empty name, so this one line checks both that a call was made
    // and which one, and that blank, comment and wrong lines made none.
    QCOMPARE(read.frame ? k4::NameText(read.frame->entry().name) : QString(), entry);
    // Needed before the frame is used below; for rows without a call the test is complete here.
    if (!read.frame)
        return;
    for (const QString &expected : values)
        QCOMPARE(Value(*read.frame, expected.section(u'=', 0, 0)), expected);
    QCOMPARE(read.repetition.everyMillis.value_or(-1), every);
    QCOMPARE(read.repetition.count.value_or(-1), count);
    // The column holds an int, so the enum is compared by its number and need not be made known to
    // Qt's meta-type system.
    QCOMPARE(int(read.repetition.show), show);
}

QTEST_GUILESS_MAIN(TestScriptLines)
#include "tst_script_lines.moc"
