/*
 * Gives each dialog a window that is built on demand, reused after hiding and replaced after
 * closing. window() first deletes a closed window, then creates a FormWindow, sets up its controls
 * and calls buildWindow last, so that initialisation can reach them. The closed flag in FormWindow
 * decides between reuse and deletion.
 */
#include "Form.h"

#include "ScreenPlace.h"

#include <QCloseEvent>
#include <QDialog>

namespace {

// A dialog window that knows whether its close box was used, and owns its controls.
class FormWindow final : public QDialog {
    Q_OBJECT

public:
    FormWindow(QWidget *owner, EscapeKey escape)
        : QDialog(owner)
        , m_escape(escape)
    {
    }

    bool closed() const { return m_closed; }

    std::unique_ptr<FormControls> controls;

    void reject() override
    {
        // close() passes through closeEvent, which sets the flag; hide() leaves the flag alone.
        if (m_escape == EscapeKey::ClosesLikeCloseBox)
            close();
        else
            hide();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Accepting hides the window, which also ends a modal run; the Form discards it then.
        m_closed = true;
        event->accept();
    }

private:
    EscapeKey m_escape;
    bool m_closed = false;
};

} // namespace

Form::Form(Services services, EscapeKey escape, std::optional<QPoint> fixedPlace)
    : m_services(services)
    , m_escape(escape)
    , m_fixedPlace(fixedPlace)
{
}

Form::~Form()
{
    // The QPointer is null when the owner has already deleted the window as its child; deleting
    // null does nothing.
    delete m_window.data();
}

void Form::open(QWidget *owner)
{
    QDialog &dialog = window(owner);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
    discardClosedWindow();
}

QDialog &Form::window(QWidget *owner)
{
    discardClosedWindow();
    if (!m_window) {
        auto *dialog = new FormWindow(owner, m_escape);
        // Set before buildWindow, because controls(), and with it `ui->`, goes through m_window.
        m_window = dialog;
        dialog->controls = setUpControls(*dialog);
        buildWindow(*dialog);
        if (m_fixedPlace)
            PlaceOnScreen(*dialog, *m_fixedPlace);
    }
    return *m_window;
}

QDialog *Form::existingWindow() const
{
    const auto *dialog = static_cast<const FormWindow *>(m_window.data());
    return dialog && !dialog->closed() ? m_window.data() : nullptr;
}

FormControls *Form::controls() const
{
    const auto *dialog = static_cast<const FormWindow *>(m_window.data());
    return dialog ? dialog->controls.get() : nullptr;
}

void Form::hideWindow()
{
    if (m_window)
        m_window->hide();
}

void Form::discardClosedWindow()
{
    const auto *dialog = static_cast<const FormWindow *>(m_window.data());
    if (dialog && dialog->closed())
        delete m_window.data();
}

#include "Form.moc"
