/*
 * Checks that every entry point is found under whichever name a library exports it by, and that
 * arguments and results cross the call intact. Echoing libraries in three naming forms are loaded
 * in process or through the host; each entry is called with the pointers of an Arguments object,
 * and the code and outputs are compared with what EchoedCall.h works out from the same inputs.
 * Those inputs must be captured before the call, which overwrites variables behind pointers. Other
 * slots check the candidate names, the answer for a missing entry point and the listing printed by
 * k4call.
 */
#include "EchoedCall.h"

#include "CommunicationLibrary.h"
#include "ExportNames.h"
#include "HostClient.h"
#include "LibraryBinding.h"
#include "LibraryExports.h"
#include "ResultReporting.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// The three spellings of an export: name, name@N and _name@N, where N is the number of stack
// bytes.
enum class Form { Plain, Mingw, Msvc };

// The name that a stand-in of this form exports the entry point by. Every parameter of the
// description is at most 4 bytes wide and takes one slot of the stack.
std::string ExpectedName(const k4::EntryInfo &entry, Form form)
{
    const std::string plain(entry.name);
    // Seven parameters give 28, so the names are db_read_ex6@28 and _db_read_ex6@28.
    const std::string bytes = std::to_string(4 * entry.params.size());
    // Where the platform has no __stdcall decorations, all three forms are expected to export the
    // plain name, so the same rows run everywhere.
    if (!k4::kStdcallDecorations || form == Form::Plain)
        return plain;
    return form == Form::Msvc ? '_' + plain + '@' + bytes : plain + '@' + bytes;
}

// The library, loaded into this process or by the library host.
struct Loaded {
    // Null when loading failed; failure then holds the text that the tests print.
    std::unique_ptr<k4::CommunicationLibrary> library;
    QString failure;
};

// Hides the way of loading from the tests: client and binding both end up behind the
// CommunicationLibrary interface, so the same calls and checks run on either.
Loaded Load(const QString &folder, bool throughHost)
{
    if (throughHost) {
        k4::HostClient::Outcome outcome =
            k4::HostClient::start(QStringLiteral(K4HOST_PATH), {{folder}, false}, nullptr);
        return {std::move(outcome.client), outcome.failure};
    }
    k4::LibraryBinding::Outcome outcome = k4::LibraryBinding::load({{folder}, false});
    return {std::move(outcome.binding), outcome.failure};
}

// Each buffer is allocated with 41 bytes but offered as 40; the byte at index 40 keeps kUntouched
// unless the library writes beyond the offer.
constexpr std::int64_t kOffered = 40;
constexpr std::uint8_t kUntouched = 0xee;

// One call's arguments, each parameter with a value of its own so that one out of place shows:
// scalars from the entry's and the parameter's index, 40 bytes offered for every buffer and
// record, each followed by a byte the library must not touch.
class Arguments {
public:
    // Works in two passes: the first gives every parameter its value and pointer, the second sets
    // the lengths. m_pointers refers to this object's own vectors and text, so these are sized
    // before a pointer is taken and must not be resized afterwards.
    explicit Arguments(const k4::EntryInfo &entry)
        : m_scalars(entry.params.size())
        , m_bytes(entry.params.size())
    {
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            const k4::ParamInfo &param = entry.params[i];
            if (param.isScalar()) {
                // Entry 3, parameter 2 gives 0xa5030282. A narrow scalar keeps only the low end,
                // 0x82 or 0x0282, which still tells the parameters of one entry apart; the entry's
                // index shows in 32-bit ones.
                k4::WriteScalar(param, &m_scalars[i],
                                std::int64_t(0xa5000000u | (unsigned(entry.entry) << 16) |
                                             unsigned(i << 8) | unsigned(0x80 + i)));
                m_pointers.push_back(&m_scalars[i]);
            } else if (param.kind == k4::ParamKind::Text) {
                m_pointers.push_back(m_text.data());
            } else {
                // An OUT buffer stays filled with kUntouched; only inputs get values in the loop
                // below.
                m_bytes[i].assign(std::size_t(kOffered) + 1, kUntouched);
                // The bytes count up from a start that differs by parameter: parameter 5 runs from
                // 0x35 to 0x5c. Swapped buffers therefore differ from the first byte on.
                for (std::size_t at = 0; param.isInput() && at < std::size_t(kOffered); ++at)
                    m_bytes[i][at] = std::uint8_t(0x30 + i + at);
                m_pointers.push_back(m_bytes[i].data());
            }
        }
        // Done after the first pass because that pass gives length parameters an ordinary pattern
        // value, wherever they stand in the list. The pattern would offer a wrong number of bytes,
        // so it is replaced by 40 here.
        for (const k4::ParamInfo &param : entry.params) {
            if (!param.isBytes())
                continue;
            const auto length = std::size_t(entry.indexOf(param.length));
            k4::WriteScalar(entry.params[length], &m_scalars[length], kOffered);
        }
    }

    // The object may be const and still receive the outputs: const covers the pointers, not the
    // storage they lead to.
    k4::Arguments pointers() const { return m_pointers.data(); }
    const std::vector<std::uint8_t> &bytes(std::size_t index) const { return m_bytes[index]; }
    std::int64_t scalar(const k4::ParamInfo &param, std::size_t index) const
    {
        return k4::ReadScalar(param, &m_scalars[index]);
    }

private:
    std::vector<std::int64_t> m_scalars;
    std::vector<std::vector<std::uint8_t>> m_bytes;
    std::string m_text = "K4ONLINE";
    std::vector<void *> m_pointers;
};

// The value of `param`'s width and sign that `value` becomes when stored.
std::int64_t Stored(const k4::ParamInfo &param, std::int64_t value)
{
    // 64 bits hold a scalar of any width; writing and reading back through the description cuts
    // the value to the parameter's width and sign.
    std::int64_t storage = 0;
    k4::WriteScalar(param, &storage, value);
    return k4::ReadScalar(param, &storage);
}

// The exit code and standard output of one k4call run; -1 stands for a run that did not end
// normally.
struct Run {
    int status = -1;
    QString out;
};

Run K4Call(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(K4CALL_PATH), arguments);
    // Without a finished process there is nothing to compare, so the whole test program is aborted
    // after at most 60 seconds of waiting for the end.
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        qFatal("k4call did not run");
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

// Takes the file name from LibrarySearch, so that the path follows the platform's naming.
QString LibraryFile(const char *folder)
{
    return QDir(QString::fromUtf8(folder)).filePath(k4::LibrarySearch::fileName());
}

} // namespace

class ExportNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decoratedNamesCountTheStackBytes_data();
    void decoratedNamesCountTheStackBytes();
    void everyParameterTakesOneSlot();
    void everyEntryPointIsFoundAndCalledWithItsArguments_data();
    void everyEntryPointIsFoundAndCalledWithItsArguments();
    void aMissingEntryPointIsNamedWithTheNamesLookedFor_data();
    void aMissingEntryPointIsNamedWithTheNamesLookedFor();
    void k4callListsTheNamesFound_data();
    void k4callListsTheNamesFound();
    void k4callNamesWhatALibraryLacks();
};

void ExportNamesTest::decoratedNamesCountTheStackBytes_data()
{
    // The order of the list matters, as it is compared element by element: plain, _name@N, name@N.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("decorated");

    // Counted by hand from the prototypes: bytes and words are pushed as 4 bytes each.
    QTest::newRow("7 parameters") << "db_read_ex6"
                                  << QStringList{"db_read_ex6", "_db_read_ex6@28",
                                                 "db_read_ex6@28"};
    QTest::newRow("text and record")
        << "LoadConnection_ex6"
        << QStringList{"LoadConnection_ex6", "_LoadConnection_ex6@16", "LoadConnection_ex6@16"};
    QTest::newRow("one word") << "UnloadConnection_ex6"
                              << QStringList{"UnloadConnection_ex6", "_UnloadConnection_ex6@4",
                                             "UnloadConnection_ex6@4"};
    // A word and two bytes are 4 bytes of data but take three slots, hence 12.
    QTest::newRow("two bytes") << "mb_setbit_ex6"
                               << QStringList{"mb_setbit_ex6", "_mb_setbit_ex6@12",
                                              "mb_setbit_ex6@12"};
    // A pointer counts as 4 bytes in the name even when the test itself is built for 64 bits.
    QTest::newRow("one pointer") << "as_zustand_ex6"
                                 << QStringList{"as_zustand_ex6", "_as_zustand_ex6@4",
                                                "as_zustand_ex6@4"};
}

void ExportNamesTest::decoratedNamesCountTheStackBytes()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, decorated);
    const k4::EntryInfo *info = k4::FindEntry(entry.toStdString());
    // Ends the row here for an unknown name, before info is dereferenced below.
    QVERIFY(info);

    const auto texts = [](const std::vector<std::string> &names) {
        QStringList list;
        for (const std::string &name : names)
            list << QString::fromStdString(name);
        return list;
    };
    // Passing the flag checks both lists on every platform; the call without it must follow the
    // platform's own setting.
    QCOMPARE(texts(k4::ExportNames(*info, true)), decorated);
    QCOMPARE(texts(k4::ExportNames(*info, false)), QStringList{entry});
    QCOMPARE(texts(k4::ExportNames(*info)),
             k4::kStdcallDecorations ? decorated : QStringList{entry});
}

void ExportNamesTest::everyParameterTakesOneSlot()
{
    // ExpectedName and the @N suffixes rely on this: a parameter wider than one slot would make 4
    // times the count wrong.
    for (const k4::EntryInfo &entry : k4::kEntries)
        QCOMPARE(k4::StackBytes(entry), 4u * entry.params.size());
}

void ExportNamesTest::everyEntryPointIsFoundAndCalledWithItsArguments_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<Form>("form");
    QTest::addColumn<bool>("throughHost");

    // Three naming forms by two ways of loading, six rows in all.
    for (const bool host : {false, true}) {
        const char *way = host ? ", through the host" : ", in process";
        QTest::addRow("plain%s", way) << K4_ECHO_PLAIN_DIR << Form::Plain << host;
        QTest::addRow("name@N%s", way) << K4_ECHO_MINGW_DIR << Form::Mingw << host;
        QTest::addRow("_name@N%s", way) << K4_ECHO_MSVC_DIR << Form::Msvc << host;
    }
}

// The stand-in echoes what it received: the code is a checksum of the inputs' bytes, each OUT
// buffer and record holds them, each variable behind a pointer its complement. Each entry is
// called twice: a stack left unbalanced by a call would show on the next.
void ExportNamesTest::everyEntryPointIsFoundAndCalledWithItsArguments()
{
    QFETCH(QString, folder);
    QFETCH(Form, form);
    QFETCH(bool, throughHost);
    const Loaded loaded = Load(folder, throughHost);
    QVERIFY2(loaded.library, qPrintable(loaded.failure));
    const std::optional<k4::LibraryExports> exports = k4::ExportsOf(*loaded.library);
    QVERIFY(exports);
    QCOMPARE(QFileInfo(exports->file).canonicalFilePath(),
             QFileInfo(QDir(folder).filePath(k4::LibrarySearch::fileName())).canonicalFilePath());

    for (const k4::EntryInfo &entry : k4::kEntries) {
        // Copied by length into a QByteArray, which ends in a zero, because the name's data is not
        // relied on to do so and QVERIFY2 takes a C string.
        const QByteArray name(entry.name.data(), qsizetype(entry.name.size()));
        QCOMPARE(QString::fromStdString(exports->names[std::size_t(entry.entry)]),
                 QString::fromStdString(ExpectedName(entry, form)));
        for (int call = 0; call < 2; ++call) {
            // Made anew for each call, since the call before has overwritten the outputs.
            const Arguments arguments(entry);
            // Taken before the call: afterwards the variables behind pointers hold their
            // complements, and the checksum would no longer match what the library received.
            const std::vector<std::uint8_t> inputs = echo::InputBytes(entry, arguments.pointers());
            std::vector<std::int64_t> before;
            // Entries that are not scalars get a 0 to keep the indexes in step with the
            // parameters.
            for (std::size_t i = 0; i < entry.params.size(); ++i)
                before.push_back(entry.params[i].isScalar() ? arguments.scalar(entry.params[i], i)
                                                            : 0);

            const k4::CallResult result = loaded.library->call(entry.entry, arguments.pointers());
            // Checked first, so that an entry point not found is reported as such and not as a
            // wrong code.
            QVERIFY2(!result.missingEntryPoint(), name);
            QVERIFY2(result.reason().empty(), result.reason().c_str());
            // The entry's index is the first byte of the checksum, so reaching a different entry
            // point shows even if the arguments are alike.
            QVERIFY2(result.code() == echo::Checksum(inputs), name);
            for (std::size_t i = 0; i < entry.params.size(); ++i) {
                const k4::ParamInfo &param = entry.params[i];
                const QByteArray what = name + '.' + QByteArray(param.name.data());
                if (param.isBytes() && param.direction == k4::Direction::Out) {
                    const std::vector<std::uint8_t> &bytes = arguments.bytes(i);
                    // The echo is cut to the 40 bytes offered; with fewer input bytes, only that
                    // many are compared.
                    const std::size_t echoed = std::min(inputs.size(), std::size_t(kOffered));
                    QVERIFY2(std::equal(inputs.begin(), inputs.begin() + std::ptrdiff_t(echoed),
                                        bytes.begin()),
                             what);
                    QVERIFY2(bytes[std::size_t(kOffered)] == kUntouched, what);
                } else if (param.isScalar() && param.kind != k4::ParamKind::Value) {
                    // The complement is formed in 64 bits and must be cut to width before
                    // comparing: for a one-byte 0x82 it is -131, stored as 0x7d. An offered length
                    // of 40 behind a 32-bit pointer comes back as -41.
                    QVERIFY2(arguments.scalar(param, i) == Stored(param, ~before[i]), what);
                }
            }
        }
    }
}

void ExportNamesTest::aMissingEntryPointIsNamedWithTheNamesLookedFor_data()
{
    QTest::addColumn<bool>("throughHost");
    QTest::newRow("in process") << false;
    QTest::newRow("through the host") << true;
}

void ExportNamesTest::aMissingEntryPointIsNamedWithTheNamesLookedFor()
{
    QFETCH(bool, throughHost);
    const Loaded loaded = Load(QStringLiteral(K4_PARTIAL_LIBRARY_DIR), throughHost);
    // A library that lacks entry points still loads; what is missing shows only in the export
    // names and when it is called.
    QVERIFY2(loaded.library, qPrintable(loaded.failure));
    const std::optional<k4::LibraryExports> exports = k4::ExportsOf(*loaded.library);
    QVERIFY(exports);
    QCOMPARE(QString::fromStdString(exports->names[std::size_t(k4::Entry::mb_setbit_ex6)]),
             QStringLiteral("mb_setbit_ex6"));
    // The names are indexed by entry, and an empty one marks an entry point that was not found.
    QVERIFY(exports->names[std::size_t(k4::Entry::db_read_ex6)].empty());

    // The arguments are valid, with one byte more than the 16 offered, so the missing entry point
    // is the only reason for the call to fail.
    std::int32_t amount = 0, length = 16, spare = 0;
    std::array<std::uint8_t, 17> buffer{};
    const k4::CallResult missing =
        loaded.library->db_read_ex6(1, 2, 0, &amount, &length, buffer.data(), &spare);
    QCOMPARE(QByteArray(missing.missingEntryPoint()), QByteArray("db_read_ex6"));
    // With decorations the message lists all the names tried, in the order of ExportNames; without
    // them there is only one, and the bracket is left out.
    QCOMPARE(k4::MissingEntryPointText(missing.missingEntryPoint()),
             k4::kStdcallDecorations
                 ? QStringLiteral("The communication library has no entry point db_read_ex6 "
                                  "(looked for db_read_ex6, _db_read_ex6@28 or db_read_ex6@28).")
                 : QStringLiteral("The communication library has no entry point db_read_ex6."));
}

void ExportNamesTest::k4callListsTheNamesFound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Form>("form");
    QTest::newRow("plain") << LibraryFile(K4_ECHO_PLAIN_DIR) << Form::Plain;
    QTest::newRow("name@N") << LibraryFile(K4_ECHO_MINGW_DIR) << Form::Mingw;
    QTest::newRow("_name@N") << LibraryFile(K4_ECHO_MSVC_DIR) << Form::Msvc;
}

void ExportNamesTest::k4callListsTheNamesFound()
{
    QFETCH(QString, file);
    QFETCH(Form, form);

    const Run listed =
        K4Call({QStringLiteral("--library-info"), QStringLiteral("--library"), file});
    // Status 0 means that every entry point was found.
    QCOMPARE(listed.status, 0);
    const QStringList lines = listed.out.split(u'\n');
    QCOMPARE(lines.size(), qsizetype(k4::kEntryCount) + 3); // file, entries, count, end
    QVERIFY2(lines.first().startsWith(QStringLiteral("Library: ")), qPrintable(lines.first()));
    // Skips the 9 characters of "Library: ". Canonical paths are compared so that a different
    // spelling of the same file does not fail the test.
    QCOMPARE(QFileInfo(lines.first().mid(9)).canonicalFilePath(),
             QFileInfo(file).canonicalFilePath());
    for (const k4::EntryInfo &entry : k4::kEntries) {
        const QStringList words = lines[qsizetype(entry.entry) + 1].split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(words,
                 (QStringList{QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())),
                              QString::fromStdString(ExpectedName(entry, form))}));
    }
    // arg() replaces both %1 with the count.
    QCOMPARE(lines[qsizetype(k4::kEntryCount) + 1],
             QStringLiteral("%1 of %1 entry points found.").arg(k4::kEntryCount));
}

// Each entry point that the library lacks is named with the names looked for; status 1.
void ExportNamesTest::k4callNamesWhatALibraryLacks()
{
    const QString partial = LibraryFile(K4_PARTIAL_LIBRARY_DIR);
    const Run text =
        K4Call({QStringLiteral("--library-info"), QStringLiteral("--library"), partial});
    QCOMPARE(text.status, 1);
    // The padding may have any width, and the names are escaped so that they match literally. The
    // line breaks at both ends make it match the whole line.
    const QRegularExpression missing(
        QStringLiteral("\n  db_read_ex6 +missing \\(looked for %1\\)\n")
            .arg(QRegularExpression::escape(k4::NamesLookedFor(k4::Info(k4::Entry::db_read_ex6)))));
    QVERIFY2(text.out.contains(missing), qPrintable(text.out));
    // The partial library exports four entry points. The leading line break keeps a count such as
    // 14 from passing as 4.
    QVERIFY2(
        text.out.endsWith(QStringLiteral("\n4 of %1 entry points found.\n").arg(k4::kEntryCount)),
        qPrintable(text.out));

    const Run json = K4Call({QStringLiteral("--library-info"), QStringLiteral("--json"),
                             QStringLiteral("--library"), partial});
    QCOMPARE(json.status, 1);
    QVERIFY(json.out.endsWith(u'\n'));
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(QFileInfo(object.value(QStringLiteral("library")).toString()).canonicalFilePath(),
             QFileInfo(partial).canonicalFilePath());
    const QJsonObject names = object.value(QStringLiteral("exportNames")).toObject();
    // Missing entry points keep their key, so the object always has one for each entry.
    QCOMPARE(names.size(), qsizetype(k4::kEntryCount));
    QCOMPARE(names.value(QStringLiteral("mb_setbit_ex6")).toString(),
             QStringLiteral("mb_setbit_ex6"));
    // Tells a null that was written out from an absent key, which would be undefined and fail
    // here.
    QVERIFY(names.value(QStringLiteral("db_read_ex6")).isNull());
}

QTEST_GUILESS_MAIN(ExportNamesTest)
#include "tst_export_names.moc"
