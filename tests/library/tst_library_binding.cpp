#include "LibraryBinding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>

// Runs with LD_LIBRARY_PATH=. so that the system search itself would reach the working folder.
class LibraryBindingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLibraryInTheWorkingFolderIsNeverLoaded();
    void loadsTheSimulatorFromTheFirstFolderThatHasIt();
    void searchesTheExecutablesFolderThenTheInstalledLibFolder();
    void aMissingLibraryNamesTheFileAndTheFoldersSearched();
    void aMissingEntryPointMakesNoCallAndNamesIt();
};

void LibraryBindingTest::aLibraryInTheWorkingFolderIsNeverLoaded()
{
    QTemporaryDir workingFolder;
    QVERIFY(QFile::copy(QStringLiteral(K4_SIMULATOR_PATH),
                        workingFolder.filePath(LibraryBinding::fileName())));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingFolder.path()));

    const auto fromSystemPath = LibraryBinding::load({}, true);
    const auto fromRelativeFolder = LibraryBinding::load({QStringLiteral(".")}, false);

    QDir::setCurrent(before);
    QVERIFY(!fromSystemPath.binding);
    QVERIFY(!fromRelativeFolder.binding);
}

void LibraryBindingTest::loadsTheSimulatorFromTheFirstFolderThatHasIt()
{
    QTemporaryDir empty;
    const auto outcome =
        LibraryBinding::load({empty.path(), QStringLiteral(K4_SIMULATOR_DIR)}, false);
    QVERIFY2(outcome.binding, qPrintable(outcome.failure));
    QCOMPARE(QFileInfo(outcome.binding->path()).canonicalFilePath(),
             QFileInfo(QStringLiteral(K4_SIMULATOR_PATH)).canonicalFilePath());

    std::array<std::uint8_t, 257> buffer{};
    const CallResult lookup = outcome.binding->GetErrorMessage_ex6(0, 256, buffer.data());
    QVERIFY(!lookup.missingEntryPoint);
    QVERIFY(buffer[0] != 0); // a real text
    QCOMPARE(buffer[256], std::uint8_t(0));
}

void LibraryBindingTest::searchesTheExecutablesFolderThenTheInstalledLibFolder()
{
    QCOMPARE(LibraryBinding::searchFolders(QStringLiteral("/opt/k4/bin")),
             (QStringList{QStringLiteral("/opt/k4/bin"), QStringLiteral("/opt/k4/lib")}));
}

void LibraryBindingTest::aMissingLibraryNamesTheFileAndTheFoldersSearched()
{
    QTemporaryDir empty;
    const auto outcome = LibraryBinding::load({empty.path()}, false);
    QVERIFY(!outcome.binding);
    QVERIFY(outcome.failure.contains(LibraryBinding::fileName()));
    QVERIFY(outcome.failure.contains(empty.path()));
}

void LibraryBindingTest::aMissingEntryPointMakesNoCallAndNamesIt()
{
    const auto outcome = LibraryBinding::load({QStringLiteral(K4_PARTIAL_LIBRARY_DIR)}, false);
    QVERIFY2(outcome.binding, qPrintable(outcome.failure));
    LibraryBinding &library = *outcome.binding;

    const CallResult present = library.UnloadConnection_ex6(5);
    QCOMPARE(present.code, 5);
    QVERIFY(!present.missingEntryPoint);

    std::int32_t amount = 0, length = 1024, spare = 0;
    std::array<std::uint8_t, 1025> buffer{};
    const CallResult missing =
        library.db_read_ex6(1, 2, 0, &amount, &length, buffer.data(), &spare);
    QCOMPARE(QByteArray(missing.missingEntryPoint), QByteArray("db_read_ex6"));
}

QTEST_GUILESS_MAIN(LibraryBindingTest)
#include "tst_library_binding.moc"
