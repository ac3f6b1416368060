// Runs on the tests' 1600 x 1000 screen, at scale 1 and 2: a window of a fixed place is there
// where it fits, else moved just enough to fit the screen.
#include "Program.h"
#include "TestBench.h"

#include <QDialog>
#include <QMenuBar>
#include <QScreen>

class WindowPlacesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowIsAtItsPlaceOrMovedJustEnough_data();
    void windowIsAtItsPlaceOrMovedJustEnough();
};

void WindowPlacesTest::initTestCase()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->geometry().size() * screen->devicePixelRatio(), QSize(1600, 1000));
}

void WindowPlacesTest::windowIsAtItsPlaceOrMovedJustEnough_data()
{
    // The command that opens the window (none: the main window), the top-left corner of its
    // client area where it fits, and where it is on the 800 x 500 of a double scale.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QPoint>("doubleScalePlace");
    // 394 wide: moved left to end at the right edge, 800.
    QTest::newRow("main window") << "" << QPoint(438, 134) << QPoint(406, 134);
    // 362 x 380: moved left and up.
    QTest::newRow("field_write") << "field_write" << QPoint(579, 173) << QPoint(438, 120);
    // 195 x 74: moved up only.
    QTest::newRow("Unload") << "Unload" << QPoint(521, 472) << QPoint(521, 426);
    // 362 x 356: moved up only.
    QTest::newRow("BST_STAT") << "BST_STAT" << QPoint(333, 253) << QPoint(333, 144);
}

void WindowPlacesTest::windowIsAtItsPlaceOrMovedJustEnough()
{
    QFETCH(QString, command);
    QFETCH(QPoint, place);
    QFETCH(QPoint, doubleScalePlace);
    FakeLibrary library;
    RecordingPresenter presenter;
    Program program(library, presenter);
    MainForm &mainForm = program.mainForm();
    mainForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainForm));

    QWidget *window = &mainForm;
    QWidget *clientArea = mainForm.centralWidget();
    if (!command.isEmpty()) {
        window = &program.form(command.toLatin1().constData()).window(&mainForm);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        clientArea = window;
    }
    const bool doubleScale = window->devicePixelRatio() == 2;
    QCOMPARE(clientArea->mapToGlobal(QPoint(0, 0)), doubleScale ? doubleScalePlace : place);
    // The window system's frame is not known before a window is first shown.
    QVERIFY(window->screen()->availableGeometry().contains(window->geometry()));
}

QTEST_MAIN(WindowPlacesTest)
#include "tst_window_places.moc"
