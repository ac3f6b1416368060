// k4call's prompt: at a real terminal (a pseudo-terminal), from a pipe with --interactive, its
// completion from the words of k4call's help, and the history file.
#include "CompletionWords.h"
#include "K4CallRun.h"
#include "PromptHistory.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The library for calls that do not complete. fromAPipe passes it its plan through the
// environment, so the row using it must fill the faults column.
const QStringList kMisbehaving{QStringLiteral("--library"), QStringLiteral(K4_MISBEHAVING_PATH)};
const QStringList kInteractive{QStringLiteral("--simulator"), QStringLiteral("--interactive")};
// The bytes an xterm sends for the Up key in its normal mode; UserAt sets TERM to xterm to match.
const QByteArray kUp = "\x1b[A";

// The call lines of a trace, by their entry and script line.
QStringList CallsOfTrace(const QString &path)
{
    // Lines of other events are passed over, and so is the empty piece that split leaves after the
    // last newline: it parses to an empty object, whose event is an empty string. A read from the
    // prompt's second line gives "db_read_ex6:2".
    QStringList calls;
    for (const QByteArray &line : FileContents(path).split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(u"event").toString() == u"call")
            calls.append(QStringLiteral("%1:%2")
                             .arg(object.value(u"entry").toString())
                             .arg(object.value(u"scriptLine").toInteger()));
    }
    return calls;
}

#if defined(Q_OS_UNIX)
// k4call on a pseudo-terminal, as a user at a terminal runs it: what it writes is read as it
// comes, and each wait ends when the text expected has come (or after a generous limit).
class Terminal {
public:
    Terminal(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        // The path comes first because it serves both as argv[0] and as the file that execve runs,
        // with no search of PATH.
        std::vector<std::string> words{K4CALL_PATH};
        for (const QString &argument : arguments)
            words.push_back(argument.toStdString());
        std::vector<std::string> variables;
        for (const QString &variable : environment.toStringList())
            variables.push_back(variable.toStdString());
        // Made before the fork: the child only calls exec.
        std::vector<char *> argv, envp;
        // Pointers are taken in a second loop, once the strings have their final places: a
        // push_back that makes the vector grow moves them, and a short string keeps its characters
        // inside the object, so an earlier pointer would dangle.
        for (std::string &word : words)
            argv.push_back(word.data());
        // execve is given no count; the null pointer marks the end of the list, here and for the
        // environment.
        argv.push_back(nullptr);
        for (std::string &variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = 100;
        // Returns in both processes: 0 in the child, whose standard streams are now the terminal,
        // and the child's id in the parent, where m_terminal is the controlling side. On failure
        // it gives -1, which started() tells.
        m_pid = forkpty(&m_terminal, nullptr, nullptr, &size);
        if (m_pid == 0) {
            execve(argv[0], argv.data(), envp.data());
            // Reached only when execve failed. _exit leaves out the exit handlers and buffered
            // output that the child copied from the test process; finished() then gives 127, the
            // status a shell uses for a command not found.
            _exit(127);
        }
    }
    ~Terminal()
    {
        // Once finished() has waited for the program its process id may belong to another process,
        // so the signal goes only to one not yet waited for. The waitpid after the kill keeps it
        // from staying a zombie.
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_terminal >= 0)
            close(m_terminal);
    }
    // The object owns a process and a descriptor; a copy would kill and close them a second time.
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    bool started() const { return m_pid > 0; }

    void type(const QByteArray &keys)
    {
        // A terminal may take fewer bytes than offered, so the loop goes on from the first byte
        // not yet taken.
        for (qsizetype written = 0; written < keys.size();) {
            const ssize_t wrote =
                write(m_terminal, keys.constData() + written, std::size_t(keys.size() - written));
            if (wrote < 0 && errno != EINTR)
                qFatal("cannot write to the terminal");
            // An interrupted write gives -1; max makes that 0, so the same bytes are offered again
            // instead of the position moving back.
            written += std::max<ssize_t>(wrote, 0);
        }
    }

    // Reads until `text` has come after what the last wait found; false after the limit.
    bool waitFor(const QByteArray &text)
    {
        // One deadline for the whole wait: output that keeps trickling in without the text does
        // not prolong it.
        const QDeadlineTimer deadline(kLimitMs);
        for (;;) {
            // The search starts at m_from again after each read, not at the newest piece, so a
            // text split between two reads is found.
            const qsizetype at = m_output.indexOf(text, m_from);
            if (at >= 0) {
                // Moving past the match keeps a later wait for the same text, such as the next
                // prompt, from finding this one again.
                m_from = at + text.size();
                return true;
            }
            if (deadline.hasExpired() || !readSome(deadline))
                return false;
        }
    }

    // The exit status after the end of the program, -1 when it did not end normally in time.
    int finished()
    {
        const QDeadlineTimer deadline(kLimitMs);
        int status = 0;
        // Polls instead of blocking in waitpid, because a program whose output nobody reads stops
        // once the terminal's buffer is full and would never end. The 50 ms read below is also the
        // pause between two checks.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            // m_ended stays false here, so the destructor still kills the program and waits for
            // it.
            if (deadline.hasExpired())
                return -1;
            readSome(QDeadlineTimer(50));
        }
        m_ended = true;
        // Goes on to the terminal's end, not just until nothing is pending, since readSome gives
        // true for an empty poll as well. Checks that count in output() need the last words
        // written before the exit.
        while (readSome(QDeadlineTimer(0))) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What came since the last wait found its text, for a failure's message.
    QByteArray rest() const { return m_output.mid(m_from); }
    const QByteArray &output() const { return m_output; }

private:
    // The limit of a single waitFor or finished, not of a whole test.
    static constexpr int kLimitMs = 30000;

    // Whatever comes before the deadline; false at the terminal's end.
    bool readSome(const QDeadlineTimer &deadline)
    {
        pollfd wanted{m_terminal, POLLIN, 0};
        // poll takes a negative timeout as no limit at all; max rules that out.
        const int ready = poll(&wanted, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        // True means "try again": 0 is a timeout and EINTR an interrupted poll, and the caller's
        // own deadline decides when to give up. Another error of poll ends the reading.
        if (ready <= 0)
            return ready == 0 || errno == EINTR;
        char bytes[4096];
        const ssize_t got = read(m_terminal, bytes, sizeof bytes);
        if (got <= 0)
            return false; // EIO: every holder of the terminal's other side has ended
        m_output.append(bytes, got);
        return true;
    }

    pid_t m_pid = -1;
    int m_terminal = -1;
    bool m_ended = false;
    QByteArray m_output;
    // Index in m_output just behind the text last found. It only grows, so the waits of a test
    // must follow the order of the output.
    qsizetype m_from = 0;
};

// The environment of a user whose home (and state folder) is a folder of the test's own.
QProcessEnvironment UserAt(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable gone the history goes below HOME, to .local/state/k4call/history, where
    // atATerminal looks for it. A value inherited from whoever runs the tests would lead k4call to
    // that user's own state folder.
    environment.remove(QStringLiteral("XDG_STATE_HOME"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
    return environment;
}

// The permission bits alone: a regular file's 0100600 becomes 0600. When stat fails the result is
// mode_t(-1), which equals no masked mode, so comparing a missing file's mode fails.
mode_t ModeOf(const QString &path)
{
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                   : mode_t(-1);
}
#endif

} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot named like it with
// _data, where there is one.
class K4CallPromptTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void atATerminal();
    void aHistoryThatCannotBeWrittenIsToldOnce();
    void fromAPipe_data();
    void fromAPipe();
    void theTraceNumbersThePromptsLines();
    void withoutATerminalACallIsWantedAsBefore();
    void completion_data();
    void completion();
    void historyFile();

private:
    // Declared outside the slots, so that Qt Test does not run it as a test of its own.
    void needsATerminal();
};

void K4CallPromptTest::needsATerminal()
{
#if !defined(Q_OS_UNIX)
    // QSKIP returns from this helper only, and the calling test goes on; that is why the callers
    // keep the rest of their body under Q_OS_UNIX.
    QSKIP("a pseudo-terminal needs a Unix system; the Windows console edits lines itself");
#endif
}

void K4CallPromptTest::atATerminal()
{
    needsATerminal();
#if defined(Q_OS_UNIX)
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString trace = home.filePath(QStringLiteral("trace.jsonl"));
    {
        Terminal terminal({QStringLiteral("--simulator"), QStringLiteral("--trace"), trace},
                          UserAt(home));
        QVERIFY(terminal.started());
        // Gives an empty array when the text came, and the failure's message otherwise. The check
        // itself is in the macro below, because QVERIFY2 returns from the function it stands in:
        // inside the lambda it would leave the lambda and the test would go on.
        const auto expect = [&terminal](const QByteArray &text) {
            return terminal.waitFor(text) ? QByteArray() : "no " + text + " in: " + terminal.rest();
        };
#define K4_EXPECT(text)                                                                            \
    do {                                                                                           \
        const QByteArray lacking = expect(text);                                                   \
        QVERIFY2(lacking.isEmpty(), lacking.constData());                                          \
    } while (false)
        K4_EXPECT("k4call> ");
        // The Enter key sends a carriage return, not a newline.
        terminal.type("LoadConnection_ex6 cn=1\r");
        K4_EXPECT("LoadConnection_ex6: OK");
        K4_EXPECT("k4call> ");
        // Tab completes the entry point with its blank: the words after it are its parameters.
        terminal.type("db_re\tbn=1 amount=4\r");
        // The colon tells k4call's answer from the echo of the line typed, which has a blank after
        // the entry point.
        K4_EXPECT("db_read_ex6: OK");
        K4_EXPECT("amount: 4");
        K4_EXPECT("k4call> ");
        terminal.type("help db_read_ex6\r");
        K4_EXPECT("bufferLength (bl)");
        K4_EXPECT("default 1024");
        K4_EXPECT("k4call> ");
        // Ctrl+C drops the line typed, and calls nothing.
        terminal.type("db_write_ex6 bn=1\x03");
        K4_EXPECT("^C");
        K4_EXPECT("k4call> ");
        // Twice up: the read before the help.
        terminal.type(kUp + kUp + "\r");
        K4_EXPECT("db_read_ex6: OK");
        K4_EXPECT("amount: 4");
        K4_EXPECT("k4call> ");
        // A wrong line is told, and the prompt goes on.
        terminal.type("db_read_ex6 bn=x\r");
        K4_EXPECT("blockNumber: \"x\" is not a number");
        K4_EXPECT("k4call> ");
        terminal.type("quit\r");
        // Every call succeeded; the wrong line called nothing.
        QCOMPARE(terminal.finished(), 0);
    }
    const QString history = home.filePath(QStringLiteral(".local/state/k4call/history"));
    // The completed line is kept as it stood after Tab, and the wrong line is kept too; the line
    // dropped by Ctrl+C and quit are not. The read stands twice because the help came between:
    // only a repeat of the line just before is left out.
    QCOMPARE(FileContents(history), QByteArray("LoadConnection_ex6 cn=1\n"
                                               "db_read_ex6 bn=1 amount=4\n"
                                               "help db_read_ex6\n"
                                               "db_read_ex6 bn=1 amount=4\n"
                                               "db_read_ex6 bn=x\n"));
    QCOMPARE(ModeOf(history), mode_t(0600));
    QCOMPARE(ModeOf(QFileInfo(history).path()), mode_t(0700));
    // One library for the prompt; each call numbered by its line (the line dropped by Ctrl+C is
    // none).
    QCOMPARE(CallsOfTrace(trace),
             QStringList({QStringLiteral("LoadConnection_ex6:1"), QStringLiteral("db_read_ex6:2"),
                          QStringLiteral("db_read_ex6:4")}));

    // The next prompt recalls the lines of the last one; Ctrl+D ends it.
    Terminal again({QStringLiteral("--simulator")}, UserAt(home));
    QVERIFY(again.waitFor("k4call> "));
    // Up brings back the wrong line, the last one in the file, since quit was not kept. Its error
    // message proves the recall without a connection or a call.
    again.type(kUp + "\r");
    QVERIFY2(again.waitFor("blockNumber: \"x\" is not a number"), again.rest().constData());
    QVERIFY(again.waitFor("k4call> "));
    again.type("\x04");
    QCOMPARE(again.finished(), 0);
#undef K4_EXPECT
#endif
}

void K4CallPromptTest::aHistoryThatCannotBeWrittenIsToldOnce()
{
    needsATerminal();
#if defined(Q_OS_UNIX)
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // A file where the state folder should be: no folder can be made in it.
    const QString notAFolder = home.filePath(QStringLiteral("state"));
    // A file in the folder's place makes the creation fail for root as well, whom missing write
    // permission would not stop.
    WriteFile(notAFolder, "x");
    QProcessEnvironment environment = UserAt(home);
    // Must come after UserAt, which removes this variable.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), notAFolder);
    Terminal terminal({QStringLiteral("--simulator")}, environment);
    QVERIFY(terminal.waitFor("k4call> "));
    terminal.type("as_zustand_ex6\r");
    QVERIFY(terminal.waitFor("k4call> "));
    // Differs from the first line on purpose: a mere repeat is not added to the history, so it
    // would give no second occasion for the message.
    terminal.type("as_zustand_ex6 state=1\r");
    QVERIFY(terminal.waitFor("k4call> "));
    terminal.type("quit\r");
    // Both calls failed without a connection.
    QCOMPARE(terminal.finished(), 1);
    const QByteArray told =
        "the history " + QFile::encodeName(notAFolder) + "/k4call/history cannot be written";
    // Counts in the whole output rather than after the last wait, since the message may come
    // before or after a text waited for; finished() has read the output to its end by now.
    QCOMPARE(terminal.output().count(told), 1);
    // Both lines were called although neither could be kept. With the colon and the code the
    // echoed lines are not counted.
    QCOMPARE(terminal.output().count("as_zustand_ex6: 0x7030"), 2);
#endif
}

void K4CallPromptTest::fromAPipe_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("faults"); // the misbehaving library's plan, if any
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("out"); // in this order, each a line of its own
    QTest::addColumn<QString>("err");

    // Status 0 although two lines are wrong: they call nothing, and only calls count for the
    // status. "quit now" is one of them, so here the end of the input ends the prompt.
    QTest::newRow("calls, help and wrong lines go on")
        << kInteractive << QByteArray()
        << QByteArray("LoadConnection_ex6 cn=1\n"
                      "bogus\n"
                      "help as_zustand\n"
                      "help\n"
                      "db_read_ex6 bn=1 amount=4\n"
                      "quit now\n")
        << 0
        << QStringList{"LoadConnection_ex6: OK",
                       "as_zustand_ex6",
                       "  state (s)  U8 from 0 to 255, read back after the call; default 0",
                       "  quit        the end (so is the end of the input)",
                       "db_read_ex6: OK",
                       "amount: 4"}
        << "k4call: no entry point \"bogus\" (--help lists them)\n"
           "k4call: quit takes nothing after it\n";
    QTest::newRow("quit ends it: nothing after it is called")
        << kInteractive << QByteArray() << QByteArray("as_zustand_ex6\nquit\nas_zustand_ex6\n") << 1
        << QStringList{"as_zustand_ex6: 0x7030 keine Verbindung / no connection"} << QString();
    // The first read fails for want of a connection; the later successes do not clear the status.
    QTest::newRow("a failed call gives status 1 at the end")
        << kInteractive << QByteArray()
        << QByteArray("db_read_ex6\nLoadConnection_ex6 cn=1\nas_zustand_ex6\n") << 1
        << QStringList{"db_read_ex6: 0x7030 keine Verbindung / no connection",
                       "LoadConnection_ex6: OK", "as_zustand_ex6: OK", "state: 3"}
        << QString();
    // Unlike a script's, the prompt's calls go on in a new library process.
    QTest::newRow("a call that did not complete is told, the prompt goes on, status 3")
        << kMisbehaving + QStringList{QStringLiteral("--interactive")}
        << QByteArray("db_read_ex6 crash")
        << QByteArray("LoadConnection cn=1\ndb_read bn=1 a=4\nLoadConnection cn=1\nas_zustand\n")
        << 3
        << QStringList{"LoadConnection_ex6: OK", "LoadConnection_ex6: OK", "as_zustand_ex6: OK",
                       "state: 3"}
        << "k4call: db_read_ex6 did not complete";
}

void K4CallPromptTest::fromAPipe()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, faults);
    QFETCH(QByteArray, lines);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QString, err);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.path());
    // A history, if one were kept, would be in the folder k4call right here, which the last check
    // of this test finds absent.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.path());
    if (!faults.isEmpty()) {
        const QString plan = folder.filePath(QStringLiteral("plan"));
        WriteFile(plan, faults);
        environment.insert(QStringLiteral("K4_FAULT_PLAN"), plan);
        environment.insert(QStringLiteral("K4_FAULT_FORWARD"), QStringLiteral(K4_SIMULATOR_PATH));
    }
    process.setProcessEnvironment(environment);
    const Run run = Finished(process, QStringLiteral(K4CALL_PATH), arguments, lines);
    // The status is checked first, with standard error in the message, as that tells most about a
    // run that went wrong.
    QVERIFY2(run.status == status,
             qPrintable(QStringLiteral("status %1, not %2; standard error:\n%3")
                            .arg(run.status)
                            .arg(status)
                            .arg(run.err)));
    const QStringList printed = run.out.split(u'\n');
    qsizetype at = 0;
    for (const QString &line : out) {
        // Each search starts behind the line found before, so the order counts and a line expected
        // twice must be printed twice, as "LoadConnection_ex6: OK" in the last row. Other lines
        // may stand between.
        at = printed.indexOf(line, at);
        QVERIFY2(at >= 0,
                 qPrintable(QStringLiteral("no line \"%1\" in order in:\n%2").arg(line, run.out)));
        ++at;
    }
    // An empty expectation demands silence; any other is only the beginning of standard error.
    if (err.isEmpty())
        QCOMPARE(run.err, QString());
    else
        QVERIFY2(run.err.startsWith(err), qPrintable(run.err));
    // Without a terminal, nothing is kept.
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("k4call"))));
}

void K4CallPromptTest::theTraceNumbersThePromptsLines()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    const Run run = K4Call(kInteractive + QStringList{QStringLiteral("--trace"), trace},
                           "LoadConnection_ex6 cn=1\n\n# a comment\nhelp\ndb_read_ex6 bn=1\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(CallsOfTrace(trace), QStringList({QStringLiteral("LoadConnection_ex6:1"),
                                               QStringLiteral("db_read_ex6:5")}));
}

void K4CallPromptTest::withoutATerminalACallIsWantedAsBefore()
{
    // Lines on a pipe are no prompt: no call, a usage error, nothing called.
    const Run run = K4Call({QStringLiteral("--simulator")}, "LoadConnection_ex6 cn=1\n");
    // 2 is the usage error, apart from 1 for a failed call and 3 for a call that did not complete.
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith(QStringLiteral("k4call: give one call")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("--interactive")), qPrintable(run.err));
}

void K4CallPromptTest::completion_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("candidates");
    // Where the word to be replaced begins. In "--count 3 --every 10 as_" the options take 10 and
    // 11 characters with their blanks, so "as_" begins at 21.
    QTest::addColumn<int>("start");
    // What follows a completed word: a blank after an entry, a command or a code, "=" after a
    // parameter's name, which still needs its value.
    QTest::addColumn<QString>("after");

    const QStringList none;
    QTest::newRow("an entry") << "db_re" << QStringList{"db_read_ex6"} << 0 << " ";
    // The lists are compared in order, so this row also fixes the order in which entries are
    // offered: it is not alphabetical.
    QTest::newRow("entries") << "db_" << QStringList{"db_read_ex6", "db_write_ex6", "db_buch_ex6"}
                             << 0 << " ";
    QTest::newRow("a command") << "he" << QStringList{"help"} << 0 << " ";
    QTest::newRow("help ENTRY") << "help  db_w" << QStringList{"db_write_ex6"} << 6 << " ";
    QTest::newRow("help takes one") << "help db_read_ex6 d" << none << 17 << " ";
    QTest::newRow("after quit") << "quit x" << none << 5 << "";
    QTest::newRow("after a repetition: entries only")
        << "--count 3 --every 10 as_" << QStringList{"as_info_ex6", "as_zustand_ex6"} << 21 << " ";
    QTest::newRow("a repetition's value") << "--count " << none << 8 << "";
    QTest::newRow("another option") << "--verbose as_" << none << 10 << "";
    // "db_read" begins only one entry, so it stands for db_read_ex6. Giving bn takes both
    // blockNumber and bn off the list.
    QTest::newRow("parameters not given, by both names")
        << "db_read bn=1 " << QStringList{"dataTypeCode", "dtc", "startNumber", "sn", "amount", "a",
                                          "bufferLength", "bl",  "buffer",      "b",  "spare",  "s"}
        << 13 << "=";
    QTest::newRow("one given by its long name")
        << "db_read_ex6 blockNumber=1 b" << QStringList{"bufferLength", "bl", "buffer", "b"} << 26
        << "=";
    // Completion begins after the "=", at 12 + 4 = 16, and replaces the "w" with the code's own
    // spelling.
    QTest::newRow("a code in any case") << "db_read_ex6 dtc=w" << QStringList{"WORD"} << 16 << " ";
    QTest::newRow("a code by its long name")
        << "field_read_ex6 fieldTypeCode=" << QStringList{"Ausgangsbyte", "Datenbyte",
                                                          "Eingangsbyte", "Merkerbyte",
                                                          "Timerwort",    "Zählerwort"}
        << 29 << " ";
    QTest::newRow("codes") << "bst_read_stat_ex6 btc=f" << QStringList{"FB", "FC"} << 22 << " ";
    QTest::newRow("no code") << "db_read_ex6 bn=" << none << 15 << " ";
    // x is no parameter, so the start stays at the word, 12; in the row before, bn is one, and the
    // start moves behind its "=", to 15.
    QTest::newRow("no such parameter") << "db_read_ex6 x=" << none << 12 << "";
    // "db" begins db_read_ex6, db_write_ex6 and db_buch_ex6, so there is no single entry whose
    // parameters could be offered.
    QTest::newRow("more than one entry begins so") << "db dtc=" << none << 3 << "";
    QTest::newRow("no such entry") << "nosuch a" << none << 7 << "";
}

void K4CallPromptTest::completion()
{
    QFETCH(QString, line);
    QFETCH(QStringList, candidates);
    QFETCH(int, start);
    QFETCH(QString, after);

    // k4call's help, which the bash completion is made of and the prompt reads.
    static const std::vector<EntryWords> words = [] {
        std::vector<std::string> lines;
        for (const QString &text : K4Call({QStringLiteral("--help")}).out.split(u'\n'))
            lines.push_back(text.toStdString());
        std::vector<EntryWords> entries;
        std::string error;
        // Runs once for all rows, as the variable is static. qFatal stands here because QVERIFY
        // returns without a value, which a lambda returning the entries does not allow.
        if (!EntryWordsOfHelp(lines, entries, error))
            qFatal("k4call --help: %s", error.c_str());
        return entries;
    }();
    const Completion completion = CompletePromptLine(words, {"help", "quit"}, line.toStdString());
    QStringList found;
    for (const std::string &candidate : completion.candidates)
        found.append(QString::fromStdString(candidate));
    QCOMPARE(found, candidates);
    QCOMPARE(int(completion.start), start);
    // Without candidates nothing is inserted, so the text after them is not compared; those rows
    // give differing values for it.
    if (!candidates.isEmpty())
        QCOMPARE(QString::fromStdString(std::string(completion.after)), after);
}

void K4CallPromptTest::historyFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Neither a nor b exists yet: the first append has to make both.
    const QString path = folder.filePath(QStringLiteral("a/b/history"));
    PromptHistory made(path);
    made.append("as_zustand_ex6");
    made.append("as_zustand_ex6"); // the same again: kept once
    made.append("db_read_ex6 " + QByteArray(PromptHistory::kMostLineBytes, 'x')); // too long
    made.append("as_info_ex6");
    QCOMPARE(FileContents(path), QByteArray("as_zustand_ex6\nas_info_ex6\n"));
#if defined(Q_OS_UNIX)
    QCOMPARE(ModeOf(path), mode_t(0600));
    QCOMPARE(ModeOf(folder.filePath(QStringLiteral("a"))), mode_t(0700));
#endif

    // A file that has grown far beyond what is kept: its last lines, and it is cut back to them;
    // a line longer than any written is passed over.
    QByteArray grown;
    // More than twice the limit, so that load() has to cut the file back and not just return its
    // end.
    const std::size_t lines = 2 * PromptHistory::kMostKept + 1;
    for (std::size_t i = 1; i <= lines; ++i) {
        grown += "as_zustand_ex6 state=" + QByteArray::number(qulonglong(i)) + '\n';
        // The overlong line goes just before the last one, within the part that is kept. Were it
        // counted as a line, the first one loaded would be one number later.
        if (i == lines - 1)
            grown += QByteArray(PromptHistory::kMostLineBytes * 3, 'y') + '\n';
    }
    WriteFile(path, grown);
    PromptHistory read(path);
    const std::deque<QByteArray> loaded = read.load();
    QCOMPARE(loaded.size(), PromptHistory::kMostKept);
    // 999 is one less than a limit of 1000: of 2001 lines, 1002 to 2001 are kept, exactly 1000. A
    // change of kMostKept needs this number changed too.
    QCOMPARE(loaded.front(), "as_zustand_ex6 state=" + QByteArray::number(qulonglong(lines - 999)));
    QCOMPARE(loaded.back(), "as_zustand_ex6 state=" + QByteArray::number(qulonglong(lines)));
    // load() itself has rewritten the file; no append came between.
    QCOMPARE(FileContents(path).count('\n'), qsizetype(PromptHistory::kMostKept));
    // The last line read is not appended again.
    read.append(loaded.back());
    QCOMPARE(FileContents(path).count('\n'), qsizetype(PromptHistory::kMostKept));
}

QTEST_MAIN(K4CallPromptTest)
#include "tst_k4call_prompt.moc"
