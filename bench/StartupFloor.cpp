// The floor of the start-up figure: what Qt alone costs for the same window, a main window with
// the same menu bar, shown, and the process ended once it has been painted.
#include "FirstPaint.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VELMORA K4 v6.0"));
    QMenuBar &bar = *window.menuBar();
    bar.addAction(QStringLiteral("Load"));
    bar.addAction(QStringLiteral("Unload"));
    QMenu &read = *bar.addMenu(QStringLiteral("Read"));
    read.addAction(QStringLiteral("DB_Read"));
    read.addAction(QStringLiteral("field_read"));
    QMenu &write = *bar.addMenu(QStringLiteral("Write"));
    write.addAction(QStringLiteral("DB_Write"));
    write.addAction(QStringLiteral("field_write"));
    bar.addAction(QStringLiteral("AGInfo"));
    bar.addAction(QStringLiteral("DB_BUCH"));
    QMenu &diag = *bar.addMenu(QStringLiteral("DIAG"));
    diag.addAction(QStringLiteral("BST_DIAG"));
    diag.addAction(QStringLiteral("DIAG_BUF"));
    diag.addAction(QStringLiteral("BST_STAT"));
    QMenu &bit = *bar.addMenu(QStringLiteral("Bit"));
    bit.addAction(QStringLiteral("SetBit"));
    bit.addAction(QStringLiteral("BitTest"));
    window.setGeometry(QRect(QPoint(438, 134), QSize(394, 258 + bar.sizeHint().height())));

    new AfterFirstPaint(window, [] { QApplication::quit(); });
    window.show();
    return QApplication::exec();
}
