#include "QtMessagePresenter.h"

#include <QApplication>
#include <QMessageBox>

void QtMessagePresenter::showMessage(const QString &title, const QString &text)
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
    // The library's texts are shown as they stand, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
