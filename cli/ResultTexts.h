#pragma once

#include "EntryPoints.h"

#include <QStringList>

#include <cstdint>

class CallFrame;

// The bytes that the entry's dialog offers in its buffer: the command line's default.
std::int32_t DialogBufferLength(k4::Entry entry);

// What the entry's dialog shows of a successful call, line by line, made by the dialogs' own
// routines from the frame after the call: the byte list, word pairs, directory, diagnostic
// lines, order number, time stamp or statistics records. The values that the caller reads back
// (amount, count, state, value) are not among them.
QStringList ShownLines(const CallFrame &frame);
