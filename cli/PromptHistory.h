#pragma once

#include <QByteArray>
#include <QString>

#include <deque>

// The lines typed at k4call's prompt, kept for the user in a file of their own, one a line:
// read at the start (the last kMostKept), appended to at each line, so that a k4call that is
// killed loses none. The file is made readable by its owner only (0600), its folders 0700.
class PromptHistory {
public:
    // $XDG_STATE_HOME/k4call/history, or ~/.local/state/k4call/history; empty, with `why`, when
    // neither names a folder.
    static QString defaultPath(QString &why);

    explicit PromptHistory(QString path);

    // The last lines of the file, oldest first. A file that holds many more is cut back to them.
    std::deque<QByteArray> load();
    // Appends the line, unless it repeats the one before or is longer than kMostLineBytes. The
    // first failure is told on standard error, and nothing more is tried.
    void append(const QByteArray &line);

    static constexpr std::size_t kMostKept = 1000;
    static constexpr qsizetype kMostLineBytes = 16 * 1024;

private:
    // Tells that the history cannot be written; nothing more is tried.
    void tell(const QString &what);

    QString m_path;
    QByteArray m_last;
    bool m_failed = false;
};
