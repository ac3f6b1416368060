// K4 Monitor's menu bar: every action of the window with its shortcut; an action that stands
// for a button does what the button does and is enabled when the button is.
#include "CallTable.h"
#include "MonitorWindow.h"
#include "ui_MonitorWindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace {

// With at most eight entries each number is a single digit, so it can serve as the entry's
// mnemonic key. The limit holds both for a list read from the settings and for one that grows.
constexpr int kMostRecent = 8;
const QString kRecentKey = QStringLiteral("recentTraces");

} // namespace

// Adds one action and returns it, so that the caller can connect an action that has no button.
// With a button, triggering clicks it, which does nothing while the button is disabled, and the
// pair is recorded so that updateMenus() can copy the enabled state.
QAction *MonitorWindow::menuAction(QMenu &menu, const char *name, const QString &text,
                                   const QKeySequence &shortcut, QAbstractButton *button)
{
    auto *action = menu.addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (button) {
        connect(action, &QAction::triggered, button, &QAbstractButton::click);
        m_buttonActions.emplace_back(action, button);
    }
    return action;
}

// Needs the widgets of the form and the call table, whose headings name the column actions, so the
// constructor calls it after making both. The last two calls fill the recent menu and bring the
// new actions to the state of their buttons.
void MonitorWindow::buildMenus()
{
    QMenuBar &bar = *menuBar();
    QMenu &file = *bar.addMenu(tr("&File"));
    file.setObjectName(QStringLiteral("menuFile"));
    menuAction(file, "actOpenTrace", tr("&Open trace…"), QKeySequence::Open, m_ui->btnOpenTrace);
    menuAction(file, "actFollowTrace", tr("&Follow trace…"), {}, m_ui->btnFollow);
    m_recentMenu = file.addMenu(tr("Open &recent"));
    m_recentMenu->setObjectName(QStringLiteral("menuRecent"));
    file.addSeparator();
    menuAction(file, "actSaveWatch", tr("&Save watch rows…"), QKeySequence::Save, m_ui->btnSave);
    menuAction(file, "actLoadWatch", tr("&Load watch rows…"), tr("Ctrl+L"), m_ui->btnLoad);
    menuAction(file, "actExportCsv", tr("&Export CSV…"), tr("Ctrl+E"), m_ui->btnExport);
    menuAction(file, "actCopyRows", tr("&Copy rows"), {}, m_ui->btnCopy);
    file.addSeparator();
    connect(menuAction(file, "actQuit", tr("&Quit"), tr("Ctrl+Q")), &QAction::triggered, this,
            &QWidget::close);

    QMenu &view = *bar.addMenu(tr("&View"));
    view.setObjectName(QStringLiteral("menuView"));
    m_followNewest = menuAction(view, "actFollowNewest", tr("&Follow the newest call"), {});
    m_followNewest->setCheckable(true);
    m_followNewest->setChecked(true);
    QMenu &columns = *view.addMenu(tr("&Columns"));
    columns.setObjectName(QStringLiteral("menuColumns"));
    for (int column = 0; column < CallTable::kColumns; ++column) {
        auto *shown = columns.addAction(
            m_calls->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        shown->setObjectName(QStringLiteral("actColumn%1").arg(column));
        shown->setCheckable(true);
        // Checked before the connection below is made, so setting up the menu does not touch the
        // columns of the view.
        shown->setChecked(true);
        connect(shown, &QAction::toggled, this,
                [this, column](bool on) { m_ui->tblCalls->setColumnHidden(column, !on); });
    }
    menuAction(view, "actWatchCalls", tr("The &watch's calls"), {}, m_ui->btnWatchCalls);
    const auto tab = [this](QWidget *page) {
        // The inner function outlives this helper's call, so it holds the page by value.
        return [this, page] {
            m_ui->tabs->setCurrentWidget(page);
        };
    };
    connect(menuAction(view, "actShowWatch", tr("W&atch"), tr("Ctrl+1")), &QAction::triggered, this,
            tab(m_ui->tabWatch));
    connect(menuAction(view, "actShowCalls", tr("Ca&lls"), tr("Ctrl+2")), &QAction::triggered, this,
            tab(m_ui->tabCalls));

    QMenu &watch = *bar.addMenu(tr("&Watch"));
    watch.setObjectName(QStringLiteral("menuWatch"));
    menuAction(watch, "actStart", tr("&Start"), Qt::Key_F5, m_ui->btnStart);
    menuAction(watch, "actStop", tr("S&top"), QKeySequence(Qt::SHIFT | Qt::Key_F5), m_ui->btnStop);
    connect(menuAction(watch, "actAddRow", tr("&Add row…"), tr("Ctrl+N")), &QAction::triggered,
            this, [this] {
                // The row typed is added; without one the call's field waits for it.
                m_ui->tabs->setCurrentWidget(m_ui->tabWatch);
                // A field of blanks counts as empty. The click takes the same way as the button,
                // so a refused row is reported by addRow().
                if (!m_ui->txtCall->text().trimmed().isEmpty()) {
                    m_ui->btnAdd->click();
                    return;
                }
                m_ui->txtCall->setFocus();
                statusBar()->showMessage(tr("Type the call of the row, then Enter."));
            });
    menuAction(watch, "actRemoveRow", tr("&Remove row"), {}, m_ui->btnRemove);

    QMenu &trace = *bar.addMenu(tr("&Trace"));
    trace.setObjectName(QStringLiteral("menuTrace"));
    const auto focus = [this](QLineEdit *field) {
        return [this, field] {
            // The tab comes first, so that the field is visible when it takes the focus; its old
            // text is selected and the next key typed replaces it.
            m_ui->tabs->setCurrentWidget(m_ui->tabCalls);
            field->setFocus(Qt::ShortcutFocusReason);
            field->selectAll();
        };
    };
    connect(menuAction(trace, "actFilter", tr("&Filter"), QKeySequence::Find), &QAction::triggered,
            this, focus(m_ui->txtDisplayFilter));
    connect(menuAction(trace, "actTextFilter", tr("&Text filter"), tr("Ctrl+Shift+F")),
            &QAction::triggered, this, focus(m_ui->txtFilter));
    menuAction(trace, "actReplay", tr("&Replay"), tr("Ctrl+R"), m_ui->btnReplay);
    connect(menuAction(trace, "actStatistics", tr("&Statistics"), tr("Ctrl+3")),
            &QAction::triggered, this, tab(m_ui->tabStatistics));
    menuAction(trace, "actStopWork", tr("Sto&p"), Qt::Key_Escape, m_ui->btnStopCalls);

    QMenu &help = *bar.addMenu(tr("&Help"));
    help.setObjectName(QStringLiteral("menuHelp"));
    connect(menuAction(help, "actAbout", tr("&About K4 Monitor")), &QAction::triggered, this,
            [this] { m_presenter.showMessage(tr("About K4 Monitor"), aboutText()); });
    showRecent();
    updateMenus();
}

// Opens a trace without following it. When showTrace() refuses, because of a running replay or an
// unreadable file, the current tab stays and the caller gets false.
bool MonitorWindow::openTrace(const QString &path)
{
    if (!showTrace(path, false))
        return false;
    m_ui->tabs->setCurrentWidget(m_ui->tabCalls);
    return true;
}

QString MonitorWindow::aboutText() const
{
    QString text = tr("K4 Monitor %1\n\nwatches values of the controller, shows the calls of a "
                      "trace, their statistics, and replays a trace.\n\n")
                       .arg(k4::ProgramVersion());
    text += m_libraryPath.isEmpty()
                ? tr("Library: one the program was given")
                : tr("Library: %1").arg(QDir::toNativeSeparators(m_libraryPath));
    return text;
}

// Copies the enabled state of the buttons into their actions, so it has to run after buttons
// change; enableActions() and showWork() both end with it. The stop action comes after the loop
// because its button is hidden, not disabled, when idle, and the copied state would leave the
// action enabled.
void MonitorWindow::updateMenus()
{
    for (const auto &[action, button] : m_buttonActions)
        action->setEnabled(button->isEnabled());
    // Stop is there while there is something to stop.
    if (auto *stop = findChild<QAction *>(QStringLiteral("actStopWork")))
        stop->setEnabled(m_replay || m_export || m_calls->filtering() || m_calls->sorting());
}

// Settings may be null: the recent traces are then kept in memory only. A stored list longer than
// the limit is cut to its first entries, which are the newest.
void MonitorWindow::setSettings(QSettings *settings)
{
    m_settings = settings;
    if (m_settings)
        m_recent = m_settings->value(kRecentKey).toStringList().mid(0, kMostRecent);
    showRecent();
}

void MonitorWindow::rememberTrace(const QString &path)
{
    // The absolute path makes one entry of a file opened by different relative paths, and still
    // finds it from another working directory.
    const QString whole = QFileInfo(path).absoluteFilePath();
    // Removing before prepending moves a known trace to the front instead of listing it twice:
    // with A, B, C listed, opening C gives C, A, B.
    m_recent.removeAll(whole);
    m_recent.prepend(whole);
    while (m_recent.size() > kMostRecent)
        m_recent.removeLast();
    if (m_settings)
        m_settings->setValue(kRecentKey, m_recent);
    showRecent();
}

// Builds the submenu anew from m_recent. It does nothing before buildMenus() has made the menu, so
// the list may be set earlier.
void MonitorWindow::showRecent()
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    for (int at = 0; at < m_recent.size(); ++at) {
        const QString path = m_recent[at];
        // The path is filled in after the number, so a percent sign followed by a digit in a file
        // name is not taken for a placeholder. The action keeps its own copy of the path, since
        // opening a trace reorders m_recent.
        auto *open = m_recentMenu->addAction(
            QStringLiteral("&%1 %2").arg(at + 1).arg(QDir::toNativeSeparators(path)));
        open->setObjectName(QStringLiteral("actRecent%1").arg(at + 1));
        connect(open, &QAction::triggered, this, [this, path] { openTrace(path); });
    }
    m_recentMenu->setEnabled(!m_recent.isEmpty());
}
