#include "QtMessagePresenter.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

namespace {

// The window system draws the title beside the window's icon and buttons: a box made only as wide
// as a short text ("OK") leaves no room for the title. Room for both, in a bold font as title
// bars often use, with the title bar's own height as the size of each button.
int widthForTitle(const QMessageBox &box, const QString &title)
{
    QFont font = box.font();
    font.setBold(true);
    const int button = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    return QFontMetrics(font).horizontalAdvance(title) + 4 * button;
}

// A run this long without a blank (a path, a library's text) gets a break opportunity after
// each of its characters, so that it wraps inside the box instead of running out of it.
constexpr qsizetype kLongestUnbrokenRun = 40;

QString Breakable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace())
            continue;
        const QStringView run = QStringView(text).mid(runStart, i - runStart);
        if (run.size() <= kLongestUnbrokenRun) {
            out += run;
        } else {
            for (const QChar c : run) {
                out += c;
                out += QChar(0x200B); // zero-width space
            }
        }
        if (i < text.size())
            out += text[i];
        runStart = i + 1;
    }
    return out;
}

} // namespace

void QtMessagePresenter::showMessage(const QString &title, const QString &text)
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, title, Breakable(text), QMessageBox::Ok, owner);
    // The library's texts are shown as they stand, never read as markup.
    box.setTextFormat(Qt::PlainText);
    // The message box sets its own size at showing; a spacer across its grid widens it.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(
            new QSpacerItem(widthForTitle(box, title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}
