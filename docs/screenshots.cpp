// Takes the README's screenshots: the real program against the simulated controller, the main
// window and two dialogs showing what the controller handed back. Run by tools/screenshots.
#include "LibraryBinding.h"
#include "Program.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <cstdio>

namespace {

// Boxes are confirmed at once, so that the presses run through.
class SilentPresenter final : public MessagePresenter {
public:
    void showMessage(const QString &, const QString &) override {}
};

void setText(QWidget &window, const char *name, const QString &text)
{
    auto *box = window.findChild<QLineEdit *>(QString::fromLatin1(name));
    if (!box)
        qFatal("no box %s", name);
    box->setText(text);
}

void press(QWidget &window, const char *name)
{
    auto *button = window.findChild<QAbstractButton *>(QString::fromLatin1(name));
    if (!button)
        qFatal("no button %s", name);
    button->click();
}

bool save(QWidget &window, const QString &file)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QTest::qWait(200);
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(folder);

    SilentPresenter presenter;
    const auto library = LoadCommunicationLibrary(
        presenter, ChooseLibrary(QApplication::applicationDirPath(), ControllerKind::Simulated));
    if (!library)
        return 1;
    Program program(*library, presenter, ControllerKind::Simulated);
    MainForm &mainForm = program.mainForm();
    bool saved = save(mainForm, folder + QStringLiteral("/main-window.png"));

    std::array<std::uint8_t, 9> record{2, 0, 0, 0, 0, 0, 1, 2, 0};
    library->LoadConnection_ex6(1, "K4ONLINE", 9, record.data());

    QDialog &write = program.form("DB_Write").window(&mainForm);
    setText(write, "txtblkNr", QStringLiteral("1"));
    setText(write, "txtAmount", QStringLiteral("16"));
    press(write, "cmdDBRead");
    write.hide();

    QDialog &read = program.form("DB_Read").window(&mainForm);
    setText(read, "txtblkNr", QStringLiteral("1"));
    setText(read, "txtAmount", QStringLiteral("64"));
    press(read, "cmdDBRead");
    saved = save(read, folder + QStringLiteral("/db-read.png")) && saved;
    read.hide();

    QDialog &diagnostics = program.form("DIAG_BUF").window(&mainForm);
    press(diagnostics, "IDOK");
    saved = save(diagnostics, folder + QStringLiteral("/diag-buffer.png")) && saved;
    diagnostics.hide();

    library->UnloadConnection_ex6(1);
    return saved ? 0 : 1;
}
