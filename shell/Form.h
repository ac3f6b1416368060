#pragma once

#include "CommunicationLibrary.h"
#include "MessagePresenter.h"
#include "ResultReporting.h"

#include <QPoint>
#include <QPointer>
#include <QtGlobal>

#include <memory>
#include <optional>

class QDialog;
class QWidget;

// What every dialog works with: the library's entry points, the result reporting and the
// message boxes.
struct Services {
    k4::CommunicationLibrary &library;
    k4::ResultReporting &results;
    k4::MessagePresenter &presenter;
};

// What Escape does in a dialog: the cancel button's job where there is one, else the close box's.
enum class EscapeKey { HidesLikeCancel, ClosesLikeCloseBox };

// A form's generated controls, owned by its window and discarded with it.
struct FormControls {
    virtual ~FormControls() = default;
};

// The lifetime that every dialog of the tool shares. The Form object, with the dialog's own
// variables, lives for the whole run. Its window is created and initialised at the first
// opening; hiding it (cancel) keeps it as it is for the next opening, while its close box
// discards window and controls, so that the next opening builds and initialises them anew.
class Form {
public:
    virtual ~Form();
    Form(const Form &) = delete;
    Form &operator=(const Form &) = delete;

    // Shows the dialog modally, owned by owner; returns when it has been hidden or closed.
    void open(QWidget *owner);

    // The dialog's window, built and initialised first when there is none (or it was closed).
    QDialog &window(QWidget *owner = nullptr);

    // The window as it stands, or null when there is none.
    QDialog *existingWindow() const;

protected:
    Form(Services services, EscapeKey escape, std::optional<QPoint> fixedPlace = std::nullopt);

    // Sets up the window's controls; the window owns what is returned. A form that makes its
    // controls by hand in buildWindow returns nothing here.
    virtual std::unique_ptr<FormControls> setUpControls(QDialog &) { return nullptr; }
    // Connects the controls' events and runs the dialog's initialisation.
    virtual void buildWindow(QDialog &window) = 0;

    // The controls of the window as it stands, or null when there is none.
    FormControls *controls() const;

    // The cancel button's job: hide the window, keeping it for the next opening.
    void hideWindow();

    Services &services() { return m_services; }

private:
    void discardClosedWindow();

    Services m_services;
    EscapeKey m_escape;
    std::optional<QPoint> m_fixedPlace;
    QPointer<QDialog> m_window;
};

// A form laid out by its Designer file. Its generated controls are made with each window and
// owned by it, and reached as `ui->control` only while the window exists: no pointer to a
// discarded control is kept anywhere.
template <typename Ui> class DesignedForm : public Form {
protected:
    using Form::Form;

    class Controls {
    public:
        explicit Controls(const DesignedForm &form)
            : m_form(form)
        {
        }
        Ui *operator->() const { return m_form.current(); }

    private:
        const DesignedForm &m_form;
    };
    const Controls ui{*this};

private:
    struct Owned final : FormControls {
        Ui controls;
    };

    std::unique_ptr<FormControls> setUpControls(QDialog &window) final
    {
        auto owned = std::make_unique<Owned>();
        owned->controls.setupUi(&window);
        return owned;
    }

    Ui *current() const
    {
        auto *owned = static_cast<Owned *>(controls());
        Q_ASSERT_X(owned, "DesignedForm", "a control was reached without its window");
        return &owned->controls;
    }
};
