#pragma once

#include "CallFrame.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The calls of the command line and of a trace, turned into frames.

// The entry of this name, or the one entry whose name begins with it; null with `error` saying
// why when there is none or more than one, and for none where the front end lists them
// (`listed`: "--help lists them") when it gives that.
const k4::EntryInfo *EntryNamed(const QString &word, QString &error, QStringView listed = {});

// The parameter's short name on the command line: the initials of its name (bufferLength: bl),
// when no other parameter of its entry has the same; else empty.
QString ShortName(const k4::EntryInfo &entry, std::size_t index);

// Sets the parameters that name=value words give: a scalar as a number of its width (the
// tool's one number parser), a code (dataTypeCode, fieldTypeCode, blockTypeCode) also by the
// name its dialog's combo box shows, in any case or by a beginning no other name has, a text as
// its characters in the library's code page, bytes as hex digits. False, with `error` naming the
// parameter, for anything else; the frame is then half set.
bool ApplyWords(CallFrame &frame, const QStringList &words, QString &error);

// The words of a call as k4call reads it (a script's line, the prompt's, a watch row): blanks
// part them; double quotes keep blanks ("A B"; three in a row stand for a quote), single quotes
// keep everything up to the next one as it is ('A "B"'), as in a shell; `#` at the start of a
// word outside quotes begins a comment. Nothing, with `error`, for a single quote not closed.
std::optional<QStringList> ScriptWords(const QByteArray &line, QString &error);

// The call that the words give (an entry point, then name=value words; at least one word),
// prepared; null with `error` saying why when they give none (`listed` as for EntryNamed).
std::unique_ptr<CallFrame> FrameOf(const QStringList &words, QString &error,
                                   QStringView listed = {});

// The code that `word` names for a code parameter (dataTypeCode, fieldTypeCode, blockTypeCode):
// a name of its dialog's combo box in any case, or a beginning that no other name has. Nothing,
// with `error` naming the candidates, for any other word or parameter.
std::optional<std::int64_t> NamedCode(const k4::ParamInfo &param, const QString &word,
                                      QString &error);

// The names that a code parameter takes besides numbers (those of its dialog's combo box); empty
// for any other parameter.
QStringList NamesOfCodes(const k4::ParamInfo &param);

// Sets the parameters that a trace's call line recorded, as ReadTraceLine checked them; those it
// lacks stay at the frame's defaults.
void ApplyInputs(CallFrame &frame, const k4::TraceLine &call);
