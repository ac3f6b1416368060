/*
 * Stores each box with the snapshot and call count taken as it appears; an unset callCount gives
 * 0.
 */
#include "RecordingPresenter.h"

void RecordingPresenter::showMessage(const QString &title, const QString &text)
{
    boxes.push_back({title, text, snapshot ? snapshot() : QString(), callCount ? callCount() : 0});
}

QStringList RecordingPresenter::texts() const
{
    QStringList shown;
    for (const ShownBox &box : boxes)
        shown.append(box.text);
    return shown;
}
