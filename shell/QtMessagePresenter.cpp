#include "QtMessagePresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

#include <vector>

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
constexpr QChar kBreak(0x200B); // zero-width space

// The text as the box shows it, and which of its characters were put in to break it.
struct BreakableText {
    QString shown;
    std::vector<bool> inserted;
};

BreakableText Breakable(const QString &text)
{
    BreakableText out;
    out.shown.reserve(text.size());
    const auto add = [&out](QChar c, bool inserted) {
        out.shown += c;
        out.inserted.push_back(inserted);
    };
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace())
            continue;
        const QStringView run = QStringView(text).mid(runStart, i - runStart);
        for (const QChar c : run) {
            add(c, false);
            if (run.size() > kLongestUnbrokenRun)
                add(kBreak, true);
        }
        if (i < text.size())
            add(text[i], false);
        runStart = i + 1;
    }
    return out;
}

// A message box whose copies hold the text as it was given, without the break opportunities
// put in for wrapping: Ctrl+C copies the box (in the form that Qt gives it on Windows: title,
// text and buttons between lines of dashes), or the label's selection when it has one; what the
// label copies by itself (its menu, the selection of X11) is put back to the characters selected.
class ExactCopyBox final : public QMessageBox {
    Q_OBJECT

public:
    ExactCopyBox(const QString &title, const QString &text, QWidget *owner)
        : QMessageBox(QMessageBox::NoIcon, title, QString(), QMessageBox::Ok, owner)
        , m_text(text)
        , m_breakable(Breakable(text))
    {
        // The library's texts are shown as they stand, never read as markup.
        setTextFormat(Qt::PlainText);
        setText(m_breakable.shown);
        m_label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (m_label)
            m_label->installEventFilter(this);
        for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection})
            connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
                    [this, mode](QClipboard::Mode changed) {
                        if (changed == mode)
                            keepSelectionExact(mode);
                    });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!event->matches(QKeySequence::Copy)) {
            QMessageBox::keyPressEvent(event);
            return;
        }
        QGuiApplication::clipboard()->setText(boxText());
        event->accept();
    }

    // The label's own Ctrl+C would copy the characters put in.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(m_label->hasSelectedText() ? selection().exact
                                                                             : boxText());
            return true;
        }
        return QMessageBox::eventFilter(watched, event);
    }

private:
    QString boxText() const
    {
        const QString dashes = QStringLiteral("---------------------------\n");
        QString copied = dashes + windowTitle() + u'\n' + dashes + m_text + u'\n' + dashes;
        for (const QAbstractButton *button : buttons())
            copied += button->text() + QStringLiteral("   ");
        return copied + u'\n' + dashes;
    }

    // The label's selection: its characters as given, and as the label's document copies them
    // (a no-break space as a blank).
    struct Selection {
        QString exact, asCopied;
    };
    Selection selection() const
    {
        const qsizetype from = m_label->selectionStart();
        const qsizetype length = m_label->selectedText().size();
        if (from < 0 || from + length > m_breakable.shown.size())
            return {};
        Selection selected;
        for (qsizetype i = from; i < from + length; ++i) {
            if (!m_breakable.inserted[std::size_t(i)])
                selected.exact += m_breakable.shown[i];
        }
        selected.asCopied = m_breakable.shown.mid(from, length);
        selected.asCopied.replace(QChar::Nbsp, u' ');
        return selected;
    }

    // Only the label's own copy of its selection is replaced.
    void keepSelectionExact(QClipboard::Mode mode)
    {
        if (!m_label || !m_label->hasSelectedText())
            return;
        const Selection selected = selection();
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (selected.exact != selected.asCopied && clipboard->text(mode) == selected.asCopied)
            clipboard->setText(selected.exact, mode);
    }

    QString m_text;
    BreakableText m_breakable;
    QLabel *m_label = nullptr;
};

} // namespace

void QtMessagePresenter::showMessage(const QString &title, const QString &text)
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    ExactCopyBox box(title, text, owner);
    // The message box sets its own size at showing; a spacer across its grid widens it.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(
            new QSpacerItem(widthForTitle(box, title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

#include "QtMessagePresenter.moc"
