#pragma once

// What the tests see of the library's processes from outside: which processes are left of it,
// and how much memory a run of a program took at its peak. Linux only: another process's
// environment and a child's peak memory are read from the kernel there.
#if !defined(_WIN32)
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QList>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

// The processes whose environment holds `variable` (NAME=value), the test itself aside: hosts
// and what their libraries started, found by the fault plan or the host's mark they inherited
// (a process that is only a zombie holds no environment any more).
inline QList<qint64> ProcessesInheriting(const QByteArray &variable)
{
    QList<qint64> left;
    const QByteArray mark = '\0' + variable + '\0';
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        bool number = false;
        const qint64 id = processes.next().section(u'/', -1).toLongLong(&number);
        if (!number || id == QCoreApplication::applicationPid())
            continue;
        QFile environment(processes.filePath() + QStringLiteral("/environ"));
        if (environment.open(QIODevice::ReadOnly) && ('\0' + environment.readAll()).contains(mark))
            left << id;
    }
    return left;
}

// The peak resident memory in KB of the program run with these arguments (the first is its
// path) from /dev/null to /dev/null, as the kernel tells it with its end; -1 if it did not end
// by itself.
inline long PeakKilobytes(QList<QByteArray> words)
{
    std::vector<char *> arguments;
    for (QByteArray &word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execve(arguments[0], arguments.data(), environ);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return -1;
    return usage.ru_maxrss;
}
#endif
