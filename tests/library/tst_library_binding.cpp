/*
 * Loads real shared libraries from disk and checks where they are looked for and how calls reach
 * them. A test hands LibraryBinding::load a list of folders and a flag for the system's own
 * search, and gets back an outcome with either a binding or a failure text. The last tests call
 * entry points through the binding and compare the codes, buffers and in-out values with what the
 * test libraries return for those arguments.
 */
#include "LibraryBinding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <vector>

// Runs with LD_LIBRARY_PATH=. so that the system search itself would reach the working folder.
class LibraryBindingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLibraryInTheWorkingFolderIsNeverLoaded();
    void loadsTheSimulatorFromTheFirstFolderThatHasIt();
    void searchesTheExecutablesFolderThenTheInstalledLibFolder();
    void aMissingLibraryNamesTheFileAndTheFoldersSearched();
    void aMissingEntryPointMakesNoCallAndNamesIt();
    void everyArgumentArrivesInItsPlace();
};

void LibraryBindingTest::aLibraryInTheWorkingFolderIsNeverLoaded()
{
    // The copy bears the name the search looks for, so a refusal comes from the place and not from
    // a wrong file name.
    QTemporaryDir workingFolder;
    QVERIFY(QFile::copy(QStringLiteral(K4_SIMULATOR_PATH),
                        workingFolder.filePath(k4::LibrarySearch::fileName())));
    // The current folder belongs to the whole process. It is put back before the checks, because a
    // failed QVERIFY returns at once and would leave later tests in a deleted folder.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingFolder.path()));

    const auto fromSystemPath = k4::LibraryBinding::load({{}, true});
    const auto fromRelativeFolder = k4::LibraryBinding::load({{QStringLiteral(".")}, false});

    QDir::setCurrent(before);
    QVERIFY(!fromSystemPath.binding);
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
    QVERIFY(outcome.failure.contains(empty.path()));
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
