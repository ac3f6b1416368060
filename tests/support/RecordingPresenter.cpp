#include "RecordingPresenter.h"

void RecordingPresenter::showMessage(const QString &title, const QString &text)
{
    boxes.push_back({title, text, snapshot ? snapshot() : QString(), callCount ? callCount() : 0});
}
