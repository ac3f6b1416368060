// Where k4call and its library host find the library, run as processes from a working directory
// in which a library was planted: it never runs, whatever the library search path holds, and a
// library found that cannot be loaded ends the search.
#include "K4CallRun.h"
#include "LibrarySearch.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kLibraryFile = k4::LibrarySearch::fileName();
const QString kMark = QStringLiteral("planted-library-ran");
const QStringList kCall{QStringLiteral("GetErrorMessage"), QStringLiteral("code=28720")};

// A program started in `workingFolder` with LD_LIBRARY_PATH as given.
Run RunIn(const QString &program, const QStringList &arguments, const QString &workingFolder,
          const QString &searchPath)
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), searchPath);
    process.setProcessEnvironment(environment);
    return Finished(process, program, arguments, {});
}

// A working directory with the planted library in it and in its folder lib/.
void Plant(const QTemporaryDir &folder)
{
    if (!QDir(folder.path()).mkdir(QStringLiteral("lib")) ||
        !QFile::copy(QStringLiteral(K4_PLANTED_PATH), folder.filePath(kLibraryFile)) ||
        !QFile::copy(QStringLiteral(K4_PLANTED_PATH),
                     folder.filePath(QStringLiteral("lib/") + kLibraryFile)))
        qFatal("cannot plant the library");
}

} // namespace

class LibrarySearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLibraryInTheWorkingDirectoryNeverRuns_data();
    void aLibraryInTheWorkingDirectoryNeverRuns();
    void theHostLoadsOnlyAWholePath();
    void aDependencyInTheWorkingDirectoryNeverRunsInTheHost();
    void aBrokenLibraryBesideTheProgramEndsTheSearch_data();
    void aBrokenLibraryBesideTheProgramEndsTheSearch();
    void anEmptyLibraryPathIsRefused();
};

void LibrarySearchTest::aLibraryInTheWorkingDirectoryNeverRuns_data()
{
    QTest::addColumn<QStringList>("place");
    QTest::addColumn<QString>("searchPath"); // @: a folder with a good library in it
    QTest::addColumn<QString>("passedOver"); // empty: the good library is loaded
    const QString empty = QStringLiteral(
        "(empty entry of LD_LIBRARY_PATH passed over: it names the working directory)");
    const QString relative =
        QStringLiteral("(entry %1 of LD_LIBRARY_PATH passed over: a relative folder names one "
                       "in the working directory)");
    for (const QStringList &place : {QStringList(), QStringList{QStringLiteral("--in-process")}}) {
        const char *where = place.isEmpty() ? "host" : "in process";
        QTest::addRow("empty entry first, %s", where) << place << ":@" << QString();
        QTest::addRow("empty entry last, %s", where) << place << "@:" << QString();
        QTest::addRow("empty entry before a semicolon, %s", where) << place << ";@" << QString();
        QTest::addRow("relative entry first, %s", where) << place << "lib:@" << QString();
        QTest::addRow("dot alone, %s", where) << place << "." << relative.arg(QStringLiteral("."));
        QTest::addRow("empty entry, nothing after it, %s", where) << place << "@/none:" << empty;
        QTest::addRow("empty variable, %s", where) << place << "" << QStringLiteral("Searched:");
    }
}

void LibrarySearchTest::aLibraryInTheWorkingDirectoryNeverRuns()
{
#if defined(_WIN32)
    QSKIP("LD_LIBRARY_PATH is the Linux loader's; the binding's test covers PATH");
#endif
    QFETCH(QStringList, place);
    QFETCH(QString, searchPath);
    QFETCH(QString, passedOver);
    QTemporaryDir working, good;
    Plant(working);
    QVERIFY(QFile::copy(QStringLiteral(K4_SIMULATOR_PATH), good.filePath(kLibraryFile)));

    const Run run = RunIn(QStringLiteral(K4CALL_PATH), place + kCall, working.path(),
                          QString(searchPath).replace(u'@', good.path()));
    QVERIFY2(!QFile::exists(working.filePath(kMark)), "the planted library ran");
    if (passedOver.isEmpty()) {
        QVERIFY2(run.status == 0 && run.out.startsWith(QStringLiteral("GetErrorMessage_ex6: OK")),
                 qPrintable(run.err));
    } else {
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("Searched:\n")) && run.err.contains(passedOver),
                 qPrintable(run.err));
        if (searchPath.isEmpty())
            QVERIFY2(!run.err.contains(QStringLiteral("LD_LIBRARY_PATH")), qPrintable(run.err));
    }
}

// The tool hands the host whole paths; a name that the system would look up is never loaded.
void LibrarySearchTest::theHostLoadsOnlyAWholePath()
{
#if defined(_WIN32)
    QSKIP("the planted library's mark is made by a constructor of the Linux loader");
#endif
    QTemporaryDir working;
    Plant(working);
    for (const QString &name : {kLibraryFile, QStringLiteral("./") + kLibraryFile}) {
        const Run run =
            RunIn(QStringLiteral(K4HOST_PATH), {name}, working.path(), QStringLiteral(".:lib"));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains(QStringLiteral("not a whole path")), qPrintable(name));
        QVERIFY2(!QFile::exists(working.filePath(kMark)), qPrintable(name));
    }
}

// The host is started with the absolute entries of the search path alone, so that the loader
// cannot take the library's dependency from the working directory either. (In process the
// loader read the tool's own search path when the tool started.)
void LibrarySearchTest::aDependencyInTheWorkingDirectoryNeverRunsInTheHost()
{
#if defined(_WIN32)
    QSKIP("the dependency is found by name as the Linux loader looks for it");
#else
    QTemporaryDir working;
    Plant(working);
    const Run run = RunIn(
        QStringLiteral(K4CALL_PATH),
        QStringList{QStringLiteral("--library"), QStringLiteral(K4_NEEDS_PLANTED_PATH)} + kCall,
        working.path(), QStringLiteral(":lib"));
    QVERIFY2(!QFile::exists(working.filePath(kMark)), "the planted library ran");
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(kLibraryFile + QStringLiteral(": cannot open shared object file")),
             qPrintable(run.err));
#endif
}

void LibrarySearchTest::aBrokenLibraryBesideTheProgramEndsTheSearch_data()
{
    QTest::addColumn<QStringList>("place");
    QTest::newRow("host") << QStringList();
    QTest::newRow("in process") << QStringList{QStringLiteral("--in-process")};
}

// An installed K4 Test whose ../lib holds a library that cannot be loaded: the box names it and
// why, and the good library further on the search path is not taken in its place.
void LibrarySearchTest::aBrokenLibraryBesideTheProgramEndsTheSearch()
{
#if defined(_WIN32)
    QSKIP("a copy of k4call.exe needs the DLLs of the zip");
#endif
    QFETCH(QStringList, place);
    QTemporaryDir installed, good;
    QVERIFY(QDir(installed.path()).mkpath(QStringLiteral("bin")) &&
            QDir(installed.path()).mkpath(QStringLiteral("lib")));
    const QString k4call = CopyOfK4Call(installed.filePath(QStringLiteral("bin")), false);
    const QString broken = installed.filePath(QStringLiteral("lib/") + kLibraryFile);
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(64, 'x')) == 64);
    file.close();
    QVERIFY(QFile::copy(QStringLiteral(K4_SIMULATOR_PATH), good.filePath(kLibraryFile)));

    const Run run = RunIn(k4call, place + kCall, good.path(), good.path());
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith(
                 QStringLiteral("k4call: The communication library %1 could not be loaded: "
                                "invalid ELF header.")
                     .arg(QDir::cleanPath(broken))) &&
                 run.err.contains(QStringLiteral("no other file was loaded in its place")),
             qPrintable(run.err));
}

void LibrarySearchTest::anEmptyLibraryPathIsRefused()
{
    const Run run = K4Call(QStringList{QStringLiteral("--library"), QString()} + kCall);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, QStringLiteral("k4call: --library needs a file: the path given is empty\n"));
}

QTEST_GUILESS_MAIN(LibrarySearchTest)
#include "tst_library_search.moc"
