#pragma once

#include <QStringList>

class QListWidget;

// A list of result lines as an operator reads them: lines are selected by mouse and keyboard
// (Ctrl+A selects all), and Ctrl+C copies the selected lines, one a line, in the list's order.
void MakeLinesCopyable(QListWidget &list);

// Appends the lines of one read in one step and scrolls the list so that the first of them is in
// view, at the top where the lines after it fill the view.
void AppendLines(QListWidget &list, const QStringList &lines);
