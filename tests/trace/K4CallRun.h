#pragma once

#include "LibrarySearch.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// k4call run as a user runs it: its exit status and what it printed.
struct Run {
    int status = -1;
    QString out, err;
};

inline QByteArray FileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The JSON objects of JSON Lines (--json, a trace), one a line.
inline QList<QJsonObject> JsonLines(const QByteArray &text)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

inline void WriteFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Starts k4call (this one, or a copy) in the process prepared, hands it the script on standard
// input and waits for its end.
inline Run Finished(QProcess &process, const QString &program, const QStringList &arguments,
                    const QByteArray &input)
{
    // A k4call that did not start or end is a failed run of the test, not its abort: the test's
    // clean-up still ends what earlier runs started.
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {-1, {}, QStringLiteral("k4call did not start: ") + process.errorString()};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromUtf8(process.readAllStandardOutput()),
                QStringLiteral("k4call did not end within 60 s; its standard error: ") +
                    QString::fromUtf8(process.readAllStandardError())};
    }
    const bool crashed = process.exitStatus() != QProcess::NormalExit;
    return {crashed ? -1 : process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            (crashed ? QStringLiteral("k4call crashed (%1, code %2); its standard error: ")
                           .arg(process.errorString())
                           .arg(process.exitCode())
                     : QString()) +
                QString::fromUtf8(process.readAllStandardError())};
}

// k4call started so that standard output goes to `output` (a file), or through `prepare` (run in
// the child before k4call starts), with the script on standard input.
inline Run K4CallWith(const QStringList &arguments, const QByteArray &input, const QString &output,
                      const std::function<void()> &prepare = {})
{
    QProcess process;
    if (!output.isEmpty())
        process.setStandardOutputFile(output);
#if defined(Q_OS_UNIX)
    if (prepare)
        process.setChildProcessModifier(prepare);
#else
    Q_UNUSED(prepare);
#endif
    return Finished(process, QStringLiteral(K4CALL_PATH), arguments, input);
}

// k4call with these arguments, and the script on standard input.
inline Run K4Call(const QStringList &arguments, const QByteArray &input = {})
{
    return K4CallWith(arguments, input, {});
}

#if defined(K4HOST_PATH)
// k4call and its library host copied into a folder, with the simulated controller beside them
// as the library or not; the copy of k4call.
inline QString CopyOfK4Call(const QString &folder, bool withLibrary)
{
    for (const QString &program : {QStringLiteral(K4CALL_PATH), QStringLiteral(K4HOST_PATH)}) {
        const QString copy = QDir(folder).filePath(QFileInfo(program).fileName());
        if (!QFile::copy(program, copy))
            qFatal("cannot copy %s", qPrintable(program));
    }
    if (withLibrary && !QFile::copy(QStringLiteral(K4_SIMULATOR_PATH),
                                    QDir(folder).filePath(k4::LibrarySearch::fileName())))
        qFatal("cannot copy the simulated controller");
    return QDir(folder).filePath(QFileInfo(QStringLiteral(K4CALL_PATH)).fileName());
}
#endif
