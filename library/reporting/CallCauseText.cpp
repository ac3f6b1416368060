/*
 * Turns the cause of a library call that did not complete into the operator's sentences.
 * HowEndedText gives a short phrase for the way the process ended, and NotCompletedText and
 * EndedOutsideCallText set that phrase into a whole message followed by GoneText. CrashName comes
 * from the platform's own source. Nothing here keeps state: each text depends on the CallCause and
 * the entry point's name alone, and which of the cause's fields are read depends on its kind.
 */
#include "CallCauseText.h"

#include "HostMessages.h"

namespace k4 {

namespace {

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

// "beyond the 100 bytes offered for its buffer"
QString OverrunPlace(const CallCause &cause)
{
    return QStringLiteral("%1 the %2 offered for its %3")
        .arg(cause.before ? QStringLiteral("before") : QStringLiteral("beyond"),
             BytesText(cause.offered), Text(cause.parameter));
}

} // namespace

QString BytesText(std::uint32_t count)
{
    return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
}

QString GoneText()
{
    return QStringLiteral("Connections that the library held are gone; the next call starts it "
                          "again.");
}

QString HowEndedText(const CallCause &cause)
{
    using Kind = CallCause::Kind;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a kind added later.
    switch (cause.kind) {
    case Kind::Crashed:
        return CrashName(cause);
    case Kind::PipeClosed:
        return QStringLiteral("it closed its pipe");
    case Kind::TimedOut:
        // Fractions are kept: a limit of 1500 ms reads "1.5 s", one of 2000 ms "2 s".
        return QStringLiteral("ended after the %1 s allowed for a call")
            .arg(QString::number(double(cause.limitMs) / 1000.0));
    case Kind::Stopped:
        return QStringLiteral("ended by the operator");
    case Kind::Overran:
        return QStringLiteral("stopped where it wrote outside what it was offered");
    case Kind::WroteAfterReturn:
        return QStringLiteral("stopped where the library wrote into memory lent to %1 after that "
                              "call had returned; exit status %2")
            .arg(cause.call.empty() ? QStringLiteral("a call") : Text(cause.call))
            .arg(cause.status);
    case Kind::ProtocolFault:
        return QStringLiteral("a protocol fault: %1, so nothing more it sends can be trusted, and "
                              "it was ended")
            .arg(Text(cause.detail));
    case Kind::Exited:
    case Kind::WroteInput:
    case Kind::HostNotStarted:
    case Kind::OtherBuild:
    case Kind::Busy:
        break;
    }
    // This status is told apart from a plain exit, since the bare number would not tell the
    // operator that the library closed the pipe.
    if (cause.status == k4::host::kPipeClosedExit)
        return QStringLiteral("the library closed the pipe through which its process answers "
                              "the tool, as closing its standard streams or every descriptor "
                              "does; exit status %1")
            .arg(cause.status);
    return QStringLiteral("exit status %1").arg(cause.status);
}

QString NotCompletedText(const QString &entryPoint, const CallCause &cause)
{
    using Kind = CallCause::Kind;
    switch (cause.kind) {
    case Kind::Busy:
        return QStringLiteral("%1 was not called: another call was still waiting for the library.")
            .arg(entryPoint);
    case Kind::HostNotStarted:
        // Only a failed restart gets this wording; otherwise the case falls through and shares the
        // text of OtherBuild, with the detail as its reason.
        if (cause.again)
            return QStringLiteral("%1 was not called: the library's process could not be started "
                                  "again (%2).")
                .arg(entryPoint, Text(cause.detail));
        [[fallthrough]];
    case Kind::OtherBuild:
        return QStringLiteral("%1 was not called: %2").arg(entryPoint, Text(cause.detail));
    case Kind::WroteInput:
        return QStringLiteral("%1 wrote into its input %2; nothing it returned is used.")
            .arg(entryPoint, Text(cause.parameter));
    case Kind::Overran:
        // An overrun that was not trapped is reported without an end of the process; a trapped one
        // ended it, so that text adds GoneText and gives the byte count as a lower bound.
        if (!cause.trapped)
            return QStringLiteral("%1 wrote %2 %3; nothing it returned is used.")
                .arg(entryPoint, BytesText(cause.bytes), OverrunPlace(cause));
        return QStringLiteral("%1 went at least %2 %3 and was stopped there; nothing it returned "
                              "is used.\n\nThe library's process has ended. %4")
            .arg(entryPoint, BytesText(cause.bytes), OverrunPlace(cause), GoneText());
    case Kind::Crashed:
    case Kind::Exited:
    case Kind::PipeClosed:
    case Kind::TimedOut:
    case Kind::Stopped:
    case Kind::WroteAfterReturn:
    case Kind::ProtocolFault:
        break;
    }
    // One arg call fills all the markers, so a percent sign and digit inside the name or the
    // reason is not taken for a marker.
    return QStringLiteral("%1 did not complete: the library's process ended (%2).\n\n%3")
        .arg(entryPoint, HowEndedText(cause), GoneText());
}

QString EndedOutsideCallText(const CallCause &cause)
{
    return QStringLiteral(
               "The library's process ended (%1) while no call was waiting for it.\n\n%2")
        .arg(HowEndedText(cause), GoneText());
}

} // namespace k4
