#include "MainForm.h"

#include "ScreenPlace.h"
#include "ui_MainForm.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

MainForm::MainForm(std::span<const MenuCommand> commands, k4::LibraryKind controller,
                   const QString &libraryFile, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::MainForm>())
{
    m_ui->setupUi(this);
    for (const MenuCommand &command : commands) {
        auto *action = new QAction(QString::fromUtf8(command.caption), this);
        action->setObjectName(QString::fromLatin1(command.name));
        if (!command.menu) {
            menuBar()->addAction(action);
            continue;
        }
        auto *menu = menuBar()->findChild<QMenu *>(QString::fromLatin1(command.menu));
        if (!menu)
            qFatal("MainForm.ui has no menu %s for the command %s", command.menu, command.name);
        if (!menuBar()->actions().contains(menu->menuAction()))
            menuBar()->addMenu(menu);
        menu->addAction(action);
    }
    // The whole path of a file named: two versions of a library often share the file's name.
    setWindowTitle(
        controller == k4::LibraryKind::Simulated
            ? QStringLiteral("VELMORA K4 v6.0 (simulated controller)")
        : libraryFile.isEmpty()
            ? QStringLiteral("VELMORA K4 v6.0")
            : QStringLiteral("VELMORA K4 v6.0 - %1").arg(QDir::toNativeSeparators(libraryFile)));

    // The client area below the menu bar is 394 x 258, its top-left corner at 438, 134: the menu
    // bar lies above that corner, as high as the window's layout makes it for that width (in
    // some styles a pixel more than its size hint).
    int menuHeight = menuBar()->heightForWidth(394);
    if (menuHeight < 0)
        menuHeight = menuBar()->sizeHint().height();
    resize(394, 258 + menuHeight);
    PlaceOnScreen(*this, QPoint(438, 134 - menuHeight));

    // F10 opens the first drop-down menu, as on the desktop; the arrows go on from there.
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this, [this] {
        for (QAction *entry : menuBar()->actions()) {
            if (entry->menu()) {
                menuBar()->setActiveAction(entry);
                return;
            }
        }
    });
}

MainForm::~MainForm() = default;

QAction &MainForm::command(const char *name) const
{
    auto *action = findChild<QAction *>(QString::fromLatin1(name));
    Q_ASSERT_X(action, "MainForm::command", name);
    return *action;
}
