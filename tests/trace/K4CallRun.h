#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// k4call run as a user runs it: its exit status and what it printed.
struct Run {
    int status = -1;
    QString out, err;
};

// k4call with these arguments, and the script on standard input.
inline Run K4Call(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(K4CALL_PATH), arguments);
    if (!process.waitForStarted())
        qFatal("k4call did not start");
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        qFatal("k4call did not end");
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
