#pragma once

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

// Runs an action once, from the event loop, after the widget has been painted for the first
// time: the moment the operator would see it. Deletes itself then.
class AfterFirstPaint final : public QObject {
    Q_OBJECT

public:
    AfterFirstPaint(QWidget &widget, std::function<void()> action)
        : QObject(&widget)
        , m_action(std::move(action))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_fired) {
            m_fired = true;
            // Queued, so that the paint itself completes before the action runs.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_action();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
    bool m_fired = false;
};
