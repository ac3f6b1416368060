// The call-words reader (library/calls/CallWords): a script line's words into a frame, or the
// refusal that names what is wrong. Front ends print these refusals as they come.
#include "CallWords.h"

#include <QTest>

namespace {

// "name=value" of what the frame holds: a scalar in decimal, a text or bytes as hex digits.
QString Held(const CallFrame &frame, const QString &name)
{
    // The loop runs by index because text() takes the parameter's position, while scalar() and
    // heldBytes() take its name.
    const k4::EntryInfo &entry = frame.entry();
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (QString::fromLatin1(param.name.data(), qsizetype(param.name.size())) != name)
            continue;
        if (param.isScalar())
            return name + u'=' + QString::number(frame.scalar(param.name));
        if (param.kind == k4::ParamKind::Text) {
            // Hex shows the bytes after conversion to the library's code page, so a row can tell
            // them from the UTF-8 bytes of its line.
            const std::string &text = frame.text(i);
            return name + u'=' +
                   QString::fromLatin1(QByteArray(text.data(), qsizetype(text.size())).toHex());
        }
        // The bytes given; the frame holds as many more as their length offers.
        const auto bytes = frame.heldBytes(param.name);
        // The smaller count wins: the length parameter may be below what the frame holds, and a
        // negative length, huge once cast to size_t, falls back to the held size.
        const auto given =
            std::min<std::size_t>(bytes.size(), std::size_t(frame.scalar(param.length)));
        return name + u'=' +
               QString::fromLatin1(
                   QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(given))
                       .toHex());
    }
    // This text has no "=value", so a row that names a wrong parameter fails its comparison and
    // shows the name.
    return name + QStringLiteral(": no such parameter");
}

} // namespace

// Qt Test pairs the slots by the _data suffix: frameOrRefusal_data fills the table once, then
// frameOrRefusal runs once for each row.
class TestCallWords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frameOrRefusal_data();
    void frameOrRefusal();
};

void TestCallWords::frameOrRefusal_data()
{
    QTest::addColumn<QByteArray>("line");
    // What the frame holds afterwards, "name=value" each; empty when the words are refused.
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QString>("refusal");

    // The empty refusal also tells the test that a frame must exist, so an accepted row needs no
    // flag of its own.
    const auto accepted = [](const char *name, const char *line, QStringList held) {
        QTest::newRow(name) << QByteArray(line) << held << QString();
    };
    const auto refused = [](const char *name, const char *line, const QString &refusal) {
        QTest::newRow(name) << QByteArray(line) << QStringList() << refusal;
    };

    accepted("full names", "db_read_ex6 blockNumber=5 amount=4", {"blockNumber=5", "amount=4"});
    accepted("short names, hex", "db_read_ex6 bn=0x10 sn=0x7fff",
             {"blockNumber=16", "startNumber=32767"});
    accepted("lowest of a signed width", "db_read_ex6 bn=-32768", {"blockNumber=-32768"});
    // A beginning is enough when one entry point has it: db_r fits db_read_ex6 alone, while db_
    // further down fits three and is refused.
    accepted("an entry by its beginning", "db_r bn=1", {"blockNumber=1"});
    accepted("a code by its name, any case", "db_read_ex6 dtc=dword", {"dataTypeCode=6"});
    // W is matched at the start of a name only: it begins WORD, and the W inside DWORD does not
    // make it ambiguous.
    accepted("a code by a beginning", "db_read_ex6 dtc=W", {"dataTypeCode=4"});
    accepted("a code by its number", "db_read_ex6 dtc=2", {"dataTypeCode=2"});
    accepted("a field code with an umlaut", "field_read_ex6 ftc=z\xc3\xa4hlerwort",
             {"fieldTypeCode=122"});
    accepted("a text with a blank, quoted", "LoadConnection_ex6 accessPointName=\"A B\"",
             {"accessPointName=412042"});
    // The line is UTF-8: c3 a4 is one character and e2 82 ac another, and each becomes a single
    // byte of Windows-1252, e4 and 80.
    accepted("a text in the code page beyond ASCII",
             "LoadConnection_ex6 accessPointName=\xc3\xa4\xe2\x82\xac", {"accessPointName=e480"});
    accepted("bytes in as hex", "db_write_ex6 bufferLength=2 buffer=0aFF",
             {"bufferLength=2", "buffer=0aff"});
    // Without the comment rule, bn=3 would be refused as given twice.
    accepted("a comment ends the words", "db_read_ex6 bn=2 #bn=3", {"blockNumber=2"});

    refused("no entry point", "bogus", QStringLiteral("no entry point \"bogus\""));
    refused("a beginning of several", "db_",
            QStringLiteral("\"db_\" begins more than one entry point: db_read_ex6, db_write_ex6, "
                           "db_buch_ex6"));
    refused("not name=value", "db_read_ex6 amount", QStringLiteral("\"amount\" is not name=value"));
    refused("no such parameter", "as_zustand_ex6 nope=1",
            QStringLiteral("as_zustand_ex6 has no parameter \"nope\" (its parameters: state)"));
    // Short and full name lead to the same parameter, so the repeat is found although the words
    // differ, and the refusal uses the full name.
    refused("given twice, by both names", "db_read_ex6 bn=1 blockNumber=2",
            QStringLiteral("blockNumber: given twice"));
    refused("beyond the width", "db_read_ex6 bn=32768",
            QStringLiteral("blockNumber: \"32768\" is not a number from -32768 to 32767"));
    refused("negative for an unsigned width", "db_read_ex6 dtc=-1",
            QStringLiteral("dataTypeCode: \"-1\" is not a number from 0 to 255, nor one of BYTE, "
                           "WORD, DWORD"));
    // The whole word has to convert; the leading 12 is not taken on its own.
    refused("not a number", "db_read_ex6 bn=12ab",
            QStringLiteral("blockNumber: \"12ab\" is not a number from -32768 to 32767"));
    refused("a code's beginning of several", "bst_read_diag_ex6 btc=F",
            QStringLiteral("blockTypeCode: \"F\" begins more than one name: FB, FC"));
    refused("a text outside the code page", "LoadConnection_ex6 accessPointName=\xe4\xb8\xad",
            QStringLiteral("accessPointName: \"\u4e2d\" has a character outside the library's "
                           "code page (Windows-1252) or a zero"));
    refused("bytes not hex", "db_write_ex6 buffer=0g",
            QStringLiteral("buffer: \"0g\" is not bytes as pairs of hex digits"));
    refused("more bytes than offered", "db_write_ex6 bufferLength=1 buffer=0102",
            QStringLiteral("buffer: 2 bytes given, more than the 1 that bufferLength offers"));
    // One byte above the limit of 1048576 (1024 * 1024). No buffer is given, so the length is
    // refused by itself.
    refused("more offered than can be", "db_read_ex6 bufferLength=1048577",
            QStringLiteral("bufferLength: at most 1048576 bytes can be offered"));
}

void TestCallWords::frameOrRefusal()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, held);
    QFETCH(QString, refusal);

    QString error;
    // Splitting the line and filling the frame report into the same string. The split is an
    // argument of FrameOf, so it is done before FrameOf starts.
    const std::unique_ptr<CallFrame> frame = FrameOf(*ScriptWords(line, error), error);
    // QCOMPARE leaves the function when it fails. Comparing the texts first makes a failure show
    // the refusal itself, and the frame check after it keeps the loop from using a null frame.
    QCOMPARE(error, refusal);
    QCOMPARE(bool(frame), refusal.isEmpty());
    // The part before the first = picks the parameter: "blockNumber=5" asks for blockNumber and is
    // compared with the whole "blockNumber=5". Refused rows have an empty list and skip the loop.
    for (const QString &expected : held)
        QCOMPARE(Held(*frame, expected.section(u'=', 0, 0)), expected);
}

QTEST_GUILESS_MAIN(TestCallWords)
#include "tst_call_words.moc"
