/*
 * Builds the window that reports a waiting library call and ties its button to the callback that
 * ends the process. waitShown stores the entry point's name and the callback, waited rewrites the
 * text with them, and waitEnded drops the callback and hides the window for reuse.
 */
#include "CallIndicator.h"

#include "MessagePresenter.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

CallIndicator::CallIndicator()
    : m_text(new QLabel(this))
    , m_end(new QPushButton(QStringLiteral("End the library's process"), this))
{
    setObjectName(QStringLiteral("CallIndicator"));
    setWindowTitle(k4::kApplicationTitle);
    // Above the modal dialog that waits, and usable while it is.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    m_text->setObjectName(QStringLiteral("lblWaiting"));
    m_end->setObjectName(QStringLiteral("cmdEndLibrary"));
    // A push button in a dialog is auto-default unless told otherwise, and then Enter would end
    // the process.
    m_end->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_end);
    connect(m_end, &QPushButton::clicked, this, [this] {
        if (m_endProcess)
            m_endProcess();
    });
}

void CallIndicator::waitShown(const QString &entryPoint, std::function<void()> endProcess)
{
    m_entryPoint = entryPoint;
    m_endProcess = std::move(endProcess);
    waited(0);
    show();
    raise();
    activateWindow();
}

void CallIndicator::waited(int seconds)
{
    m_text->setText(QStringLiteral("Waiting for %1 of the communication library: %2 s")
                        .arg(m_entryPoint)
                        .arg(seconds));
}

void CallIndicator::waitEnded()
{
    m_endProcess = nullptr;
    hide();
}

bool CallIndicator::takesInput(const QObject *receiver) const
{
    // Native input reaches the QWindow before the widgets, so the handle counts as well as the
    // dialog and its children.
    if (receiver == this || receiver == windowHandle())
        return true;
    const auto *widget = qobject_cast<const QWidget *>(receiver);
    return widget && isAncestorOf(widget);
}
