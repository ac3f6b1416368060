// The exceptions that end the library host, named.
#include "CallCauseText.h"

#include <cstdint>

namespace k4 {

// Looks the exception code up in a short table and puts the hexadecimal code after the name found,
// or after the word "exception" when the table lacks it.
QString CrashName(const CallCause &cause)
{
    const std::uint32_t exception = cause.exception;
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
    // Padded with zeros to eight digits: 0xC0000005 reads "access violation, 0xC0000005", and a
    // code of 5 would read "exception 0x00000005".
    const QString hex =
        QStringLiteral("0x%1").arg(QString::number(exception, 16).toUpper(), 8, u'0');
    for (const Named &named : kNames) {
        if (named.code == exception)
            return QStringLiteral("%1, %2").arg(QLatin1String(named.name), hex);
    }
    return QStringLiteral("exception %1").arg(hex);
}

} // namespace k4
