/*
 * Keeps the prompt's lines in a file from one run to the next. load() reads the newest lines back
 * and shortens a file that has grown too long; append() adds one line at a time as it is typed.
 * Both share m_last, which keeps a repeated line from being stored twice in a row, so load()
 * should come before the first append(). After the first failed write the history stays silent and
 * stores nothing more.
 */
#include "PromptHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Makes each missing folder of `path` readable by its owner only, as the desktop's base folders
// for a user's state are made.
bool MakeFolders(const QString &path)
{
    const QFileInfo folder(path);
    if (folder.isDir())
        return true;
    // Something that exists but is no folder ends the attempt. Otherwise the parents are made
    // first: with only ~/.local there, `state` is made before `k4call`.
    if (folder.exists() || !MakeFolders(folder.absolutePath()))
        return false;
    // A folder needs the execute right as well, or its owner could not open the files in it.
    return QDir().mkdir(path, kOwnerOnly | QFile::ExeOwner);
}

} // namespace

QString PromptHistory::defaultPath(QString &why)
{
    // XDG_STATE_HOME counts only when it is an absolute path; a relative one is passed over.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable reads as an empty string, which is not absolute either, so it falls back
    // to HOME in the same way.
    if (!QDir::isAbsolutePath(state)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home)) {
            why = QStringLiteral("neither XDG_STATE_HOME nor HOME names a folder");
            return {};
        }
        state = home + QStringLiteral("/.local/state");
    }
    return QDir::cleanPath(state + QStringLiteral("/k4call/history"));
}

PromptHistory::PromptHistory(QString path)
    : m_path(std::move(path))
{
}

std::deque<QByteArray> PromptHistory::load()
{
    std::deque<QByteArray> lines;
    QFile file(m_path);
    // No file yet is the normal first run and is not reported.
    if (!file.exists())
        return lines;
    if (!file.open(QIODevice::ReadOnly)) {
        const QByteArray text = QStringLiteral("k4call: the history %1 cannot be read (%2)\n")
                                    .arg(QDir::toNativeSeparators(m_path), file.errorString())
                                    .toUtf8();
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
        return lines;
    }
    std::size_t read = 0;
    while (!file.atEnd()) {
        // The limit leaves room for the longest line that append() writes and its line end, and
        // keeps a damaged file without line ends from being read into memory whole.
        QByteArray line = file.readLine(kMostLineBytes + 2);
        if (!line.endsWith('\n') && !file.atEnd()) {
            // Longer than any line written to it: passed over to its end.
            while (!file.atEnd() && !file.readLine(kMostLineBytes + 2).endsWith('\n')) {
            }
            continue;
        }
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        lines.push_back(std::move(line));
        // Counts all lines kept at some time, while `lines` holds only the newest kMostKept: with
        // 3 more than that in the file, the first 3 are dropped again.
        ++read;
        if (lines.size() > kMostKept)
            lines.pop_front();
    }
    file.close();
    if (!lines.empty())
        m_last = lines.back();
    // Cut back a file that has grown well beyond what is read of it.
    if (read > 2 * kMostKept) {
        // Waiting for twice the limit spares a rewrite at each start. The new file replaces the
        // old one only in commit(), so a failure before that leaves the old history whole.
        QSaveFile shorter(m_path);
        if (shorter.open(QIODevice::WriteOnly)) {
            for (const QByteArray &line : lines)
                shorter.write(line + '\n');
            shorter.commit();
        }
    }
    return lines;
}

void PromptHistory::append(const QByteArray &line)
{
    // Only a line equal to the one just before is left out: a, b, a stores all three.
    if (m_failed || line.isEmpty() || line == m_last || line.size() > kMostLineBytes)
        return;
    m_last = line;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!MakeFolders(folder)) {
        tell(QStringLiteral("the history %1 cannot be written (its folder %2 cannot be made)")
                 .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(folder)));
        return;
    }
    QFile file(m_path);
    const QByteArray bytes = line + '\n';
    // Unbuffered, so that a full disk shows in the result of write() and not only when the file
    // closes.
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered, kOwnerOnly) ||
        file.write(bytes) != bytes.size())
        tell(QStringLiteral("the history %1 cannot be written (%2)")
                 .arg(QDir::toNativeSeparators(m_path), file.errorString()));
}

void PromptHistory::tell(const QString &what)
{
    // Set before the message is written; append() tests it first, so the operator is told once and
    // not after every line.
    m_failed = true;
    const QByteArray text =
        QStringLiteral("k4call: %1; the lines typed now are not kept\n").arg(what).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
}
