// The library host's process on Windows: its file, the job that ends what it started, the names
// of the exceptions that end it, the file names it reports in UTF-8.
#include "HostClient.h"

#include <QDir>
#include <QProcess>

#include <cstdint>

namespace k4 {

namespace {

QString CrashName(int code)
{
    const auto exception = std::uint32_t(code);
    struct Named {
        std::uint32_t code;
        const char *name;
    };
    static constexpr Named kNames[] = {
        {0xC0000005, "access violation"},
        {0xC00000FD, "stack overflow"},
        {0xC0000094, "integer division by zero"},
        {0xC000008E, "floating-point division by zero"},
        {0xC000001D, "illegal instruction"},
        {0xC0000096, "privileged instruction"},
        {0xC0000006, "in-page error"},
        {0xC0000409, "stack buffer overrun"},
        {0xC0000374, "heap corruption"},
        {0x80000003, "breakpoint"},
        {0xC0000420, "assertion failure"},
    };
    const QString hex =
        QStringLiteral("0x%1").arg(QString::number(exception, 16).toUpper(), 8, u'0');
    for (const Named &named : kNames) {
        if (named.code == exception)
            return QStringLiteral("%1, %2").arg(QLatin1String(named.name), hex);
    }
    return QStringLiteral("exception %1").arg(hex);
}

} // namespace

QString HostClient::hostBeside(const QString &executableFolder)
{
    return QDir(executableFolder).absoluteFilePath(QStringLiteral("k4host.exe"));
}

void HostClient::formGroup(QProcess &)
{
    // The host puts what it starts into a job of its own, which ends with it.
}

void HostClient::endGroup()
{
    // The host's job ends what it started with the host itself.
    m_tag.clear();
}

QString HostClient::tagVariable()
{
    return QStringLiteral("K4_HOST_TAG");
}

QString HostClient::faultName() const
{
    // An exception's code is the status, whatever Qt makes of it.
    if (m_process->exitStatus() != QProcess::CrashExit &&
        std::uint32_t(m_process->exitCode()) < 0x80000000u)
        return {};
    return CrashName(m_process->exitCode());
}

QString HostClient::fileFromHost(const std::string &name)
{
    // The host turns the system's file names into UTF-8.
    return QString::fromStdString(name);
}

} // namespace k4
