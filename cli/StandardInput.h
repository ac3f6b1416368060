#pragma once

#include <QIODevice>

// Standard input as a device that hands over what has come: each line of a script typed or
// piped in is called as soon as it is whole (a QFile on it waits for a full buffer).
class StandardInput final : public QIODevice {
public:
    StandardInput() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_ended && QIODevice::atEnd(); }

protected:
    qint64 readData(char *data, qint64 most) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool m_ended = false;
};
