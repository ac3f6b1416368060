#include "HostClient.h"
#include "LibraryBinding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <vector>

// Runs with LD_LIBRARY_PATH=. so that the system search itself would reach the working folder.
namespace {

// The simulated controller copied to `path` with `bytes` written over it at `offset` (negative:
// that far from the start of the PE header, which the DOS header names at 0x3c).
void PatchedCopy(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile::remove(path);
    QFile file(path);
    if (!QFile::copy(QStringLiteral(K4_SIMULATOR_PATH), path) || !file.open(QIODevice::ReadWrite))
        qFatal("cannot copy the simulated controller");
    if (offset < 0) {
        quint32 header = 0;
        file.seek(0x3c);
        file.read(reinterpret_cast<char *>(&header), 4);
        offset = qint64(header) - offset;
    }
    file.seek(offset);
    file.write(bytes);
}

// A library of each kind that cannot be loaded, made in `folder`: its path.
QString BrokenFile(const QString &kind, const QTemporaryDir &folder)
{
    const QString path = folder.filePath(k4::LibrarySearch::fileName());
    if (kind == u"not a library") {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray("this is a text and no library\n").repeated(8)) < 0)
            qFatal("cannot write %s", qPrintable(path));
    } else if (kind == u"of another class") {
        // ELFCLASS32 for a 64-bit tool, ELFCLASS64 for a 32-bit one.
        PatchedCopy(path, 4, QByteArray(1, sizeof(void *) == 8 ? '\x01' : '\x02'));
    } else if (kind == u"of another machine") {
#if defined(_WIN32)
        PatchedCopy(path, -4, QByteArray("\xc4\x01", 2)); // the PE header's machine: ARM
#else
        PatchedCopy(path, 18, QByteArray("\x02\x00", 2)); // the ELF machine: SPARC
#endif
    } else if (kind == u"its dependency missing") {
        return QStringLiteral(K4_NEEDS_MISSING_PATH);
    } else {
        return folder.filePath(QStringLiteral("none-") + k4::LibrarySearch::fileName());
    }
    return path;
}

// Why the library could not be loaded, in process or through the library host.
QString Failure(const k4::LibrarySearch &search, bool host)
{
    if (host)
        return k4::HostClient::start(QStringLiteral(K4HOST_PATH), search, nullptr).failure;
    return k4::LibraryBinding::load(search).failure;
}

} // namespace

class LibraryBindingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLibraryInTheWorkingFolderIsNeverLoaded();
    void loadsTheSimulatorFromTheFirstFolderThatHasIt();
    void searchesTheExecutablesFolderThenTheInstalledLibFolder();
    void aMissingLibraryNamesTheFileAndTheFoldersSearched();
    void aFileThatCannotBeLoadedIsToldWithTheLoadersReason_data();
    void aFileThatCannotBeLoadedIsToldWithTheLoadersReason();
    void aFileFoundThatCannotBeLoadedEndsTheSearch_data();
    void aFileFoundThatCannotBeLoadedEndsTheSearch();
    void onlyAbsoluteEntriesOfTheSearchPathAreSearched();
    void aMissingEntryPointMakesNoCallAndNamesIt();
    void everyArgumentArrivesInItsPlace();
};

void LibraryBindingTest::aLibraryInTheWorkingFolderIsNeverLoaded()
{
    QTemporaryDir workingFolder;
    QVERIFY(QFile::copy(QStringLiteral(K4_SIMULATOR_PATH),
                        workingFolder.filePath(k4::LibrarySearch::fileName())));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingFolder.path()));

    const auto fromSystemPath = k4::LibraryBinding::load({{}, true});
    const auto fromRelativeFolder = k4::LibraryBinding::load({{QStringLiteral(".")}, false});

    QDir::setCurrent(before);
    // The system's search may find another copy on an absolute entry (under Wine the build puts
    // the simulator's folder on PATH), never the one in the working folder.
    QVERIFY2(!fromSystemPath.binding || QFileInfo(fromSystemPath.binding->path()).absolutePath() !=
                                            QFileInfo(workingFolder.path()).absoluteFilePath(),
             qPrintable(fromSystemPath.binding ? fromSystemPath.binding->path() : QString()));
    QVERIFY(!fromRelativeFolder.binding);
}

void LibraryBindingTest::loadsTheSimulatorFromTheFirstFolderThatHasIt()
{
    // The empty folder comes first, so the load must go on past a folder without the file.
    QTemporaryDir empty;
    const auto outcome =
        k4::LibraryBinding::load({{empty.path(), QStringLiteral(K4_SIMULATOR_DIR)}, false});
    QVERIFY2(outcome.binding, qPrintable(outcome.failure));
    QCOMPARE(QFileInfo(outcome.binding->path()).canonicalFilePath(),
             QFileInfo(QStringLiteral(K4_SIMULATOR_PATH)).canonicalFilePath());

    // One byte more than the 256 offered: the last one must still be 0 after the call.
    std::array<std::uint8_t, 257> buffer{};
    const k4::CallResult lookup = outcome.binding->GetErrorMessage_ex6(0, 256, buffer.data());
    QVERIFY(!lookup.missingEntryPoint());
    QVERIFY(buffer[0] != 0); // a real text
    QCOMPARE(buffer[256], std::uint8_t(0));
}

void LibraryBindingTest::searchesTheExecutablesFolderThenTheInstalledLibFolder()
{
    QCOMPARE(k4::LibrarySearch::searchFolders(QStringLiteral("/opt/k4/bin")),
             (QStringList{QStringLiteral("/opt/k4/bin"), QStringLiteral("/opt/k4/lib")}));
}

void LibraryBindingTest::aMissingLibraryNamesTheFileAndTheFoldersSearched()
{
    QTemporaryDir empty;
    const auto outcome = k4::LibraryBinding::load({{empty.path()}, false});
    QVERIFY(!outcome.binding);
    QVERIFY(outcome.failure.contains(k4::LibrarySearch::fileName()));
    QVERIFY(outcome.failure.contains(QDir::toNativeSeparators(empty.path())));
}

void LibraryBindingTest::aFileThatCannotBeLoadedIsToldWithTheLoadersReason_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("host");
    QTest::addColumn<QString>("reason"); // what the loader's reason says
#if defined(_WIN32)
    const QStringList reasons{"(error 193)", "(error 193)", "(error 193)", "(error 126)",
                              "(error 126)"};
#else
    const QStringList reasons{
        "invalid ELF header",
        sizeof(void *) == 8 ? "wrong ELF class: ELFCLASS32" : "wrong ELF class: ELFCLASS64",
        "it is built for another architecture (ELF machine 2, this program's is ",
        K4_MISSING_DEPENDENCY_FILE ": cannot open shared object file",
        "cannot open shared object file: No such file or directory"};
#endif
    const QStringList kinds{"not a library", "of another class", "of another machine",
                            "its dependency missing", "no file"};
    for (bool host : {false, true}) {
        for (qsizetype i = 0; i < kinds.size(); ++i)
            QTest::addRow("%s, %s", qPrintable(kinds[i]), host ? "through the host" : "in process")
                << kinds[i] << host << reasons[i];
    }
}

void LibraryBindingTest::aFileThatCannotBeLoadedIsToldWithTheLoadersReason()
{
    QFETCH(QString, kind);
    QFETCH(bool, host);
    QFETCH(QString, reason);
#if defined(_WIN32)
    if (kind == u"of another class")
        QSKIP("a PE file has no class apart from its machine");
#endif
    QTemporaryDir folder;
    const QString path = BrokenFile(kind, folder);
    const QString failure = Failure(k4::LibrarySearch::forFile(path), host);
    const QString named = QStringLiteral("The communication library %1 could not be loaded: ")
                              .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    QVERIFY2(failure.startsWith(named) && failure.contains(reason), qPrintable(failure));
    // The loader's text does not repeat the file that the message names.
    QVERIFY2(!failure.mid(named.size()).contains(QFileInfo(path).fileName()), qPrintable(failure));
}

void LibraryBindingTest::aFileFoundThatCannotBeLoadedEndsTheSearch_data()
{
    QTest::addColumn<bool>("host");
    QTest::newRow("in process") << false;
    QTest::newRow("through the host") << true;
}

void LibraryBindingTest::aFileFoundThatCannotBeLoadedEndsTheSearch()
{
    QFETCH(bool, host);
    QTemporaryDir folder;
    const QString broken = BrokenFile(QStringLiteral("not a library"), folder);
    // A good library later in the search is not loaded in its place.
    const QString failure =
        Failure({{folder.path(), QStringLiteral(K4_SIMULATOR_DIR)}, false}, host);
    QVERIFY2(failure.startsWith(QStringLiteral("The communication library %1 could not be loaded: ")
                                    .arg(QDir::toNativeSeparators(broken))) &&
                 failure.contains(QStringLiteral("no other file was loaded in its place")),
             qPrintable(failure));
}

// LD_LIBRARY_PATH, or PATH on Windows: an empty or relative entry would name the working
// directory; each is passed over and said so.
void LibraryBindingTest::onlyAbsoluteEntriesOfTheSearchPathAreSearched()
{
    QTemporaryDir good;
    QVERIFY(QFile::copy(QStringLiteral(K4_SIMULATOR_PATH),
                        good.filePath(k4::LibrarySearch::fileName())));
#if defined(_WIN32)
    const char *variable = "PATH";
    const QString path = QStringLiteral("lib;;") + QDir::toNativeSeparators(good.path());
#else
    const char *variable = "LD_LIBRARY_PATH";
    const QString path = QStringLiteral("lib::") + good.path();
#endif
    const QByteArray before = qgetenv(variable);
    qputenv(variable, path.toLocal8Bit());
    const k4::LibrarySearch::Found found = k4::LibrarySearch{{}, true}.find();
    qputenv(variable, before);
    QCOMPARE(QFileInfo(found.file), QFileInfo(good.filePath(k4::LibrarySearch::fileName())));
    const QString name = QString::fromLatin1(variable);
    QVERIFY2(found.searched.contains(
                 QStringLiteral("(entry lib of %1 passed over: a relative folder names one in the "
                                "working directory)")
                     .arg(name)) &&
                 found.searched.filter(QStringLiteral("(empty entry of %1 passed over").arg(name))
                         .size() == 1,
             qPrintable(found.searched.join(u'|')));
}

void LibraryBindingTest::aMissingEntryPointMakesNoCallAndNamesIt()
{
    const auto outcome =
        k4::LibraryBinding::load({{QStringLiteral(K4_PARTIAL_LIBRARY_DIR)}, false});
    QVERIFY2(outcome.binding, qPrintable(outcome.failure));
    k4::LibraryBinding &library = *outcome.binding;

    const k4::CallResult present = library.UnloadConnection_ex6(5);
    QCOMPARE(present.code(), 5);
    QVERIFY(!present.missingEntryPoint());

    std::int32_t amount = 0, length = 1024, spare = 0;
    std::array<std::uint8_t, 1025> buffer{};
    const k4::CallResult missing =
        library.db_read_ex6(1, 2, 0, &amount, &length, buffer.data(), &spare);
    QCOMPARE(QByteArray(missing.missingEntryPoint()), QByteArray("db_read_ex6"));
}

// The library echoes what it was given. On 32-bit Windows its __stdcall entry points are
// exported by their plain names, as the real DLL's are: found by those names and called with
// the callee cleaning the stack, every argument must still arrive in its place.
void LibraryBindingTest::everyArgumentArrivesInItsPlace()
{
    const auto outcome =
        k4::LibraryBinding::load({{QStringLiteral(K4_PARTIAL_LIBRARY_DIR)}, false});
    QVERIFY2(outcome.binding, qPrintable(outcome.failure));
    k4::LibraryBinding &library = *outcome.binding;

    const k4::CallResult set = library.mb_setbit_ex6(-2, 7, 1);
    QVERIFY(!set.missingEntryPoint());
    // The three arguments carry different weights, -2 * 1000 + 7 * 10 + 1 = -1929, so swapped ones
    // would give another code.
    QCOMPARE(set.code(), -2000 + 70 + 1);

    std::int32_t length = 16, spare = 0;
    std::array<std::uint8_t, 17> buffer{};
    for (int call = 0; call < 2; ++call) { // a stack left unbalanced would show on the next call
        // The call sets the length to 9, so it is offered afresh each time round.
        length = 16;
        const k4::CallResult read =
            library.field_read_ex6(0x84, std::int16_t(0x1234), std::int16_t(-2), 0x01020304,
                                   &length, buffer.data(), &spare);
        QVERIFY(!read.missingEntryPoint());
        QCOMPARE(read.code(), -0x01020304);
        QCOMPARE(length, 9);
        // The arguments lie one after another in little-endian order: 84, then 0x1234 as 34 12, -2
        // as fe ff, and 0x01020304 as 04 03 02 01. That makes the nine bytes the length tells; the
        // tenth is still 0.
        QCOMPARE(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 10),
                 (std::vector<std::uint8_t>{0x84, 0x34, 0x12, 0xfe, 0xff, 4, 3, 2, 1, 0}));
        QCOMPARE(spare, 0x5a5a5a5a);
    }
}

QTEST_GUILESS_MAIN(LibraryBindingTest)
#include "tst_library_binding.moc"
