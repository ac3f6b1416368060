#pragma once

#include "MonitorLibrary.h"
#include "MonitorWindow.h"

#include "Controls.h"
#include "FakeLibrary.h"
#include "RecordingPresenter.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// K4 Monitor's window on the scripted fake as k4monitor starts its library, its session trace
// in a fresh folder; the file dialog answered from `files` in order.
struct ViewerBench {
    ViewerBench()
        : started(Start(library, presenter, folder))
        , window(started, presenter)
    {
        window.setFileChooser([this](const QString &, bool) {
            return files.isEmpty() ? QString() : files.takeFirst();
        });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the monitor's window is not shown");
    }

    template <typename T> T &control(const char *name) { return Control<T>(window, name); }
    // A file of these bytes in the folder; its path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    FakeLibrary library;
    QTemporaryDir folder;
    RecordingPresenter presenter;
    QStringList files;
    k4::StartedLibrary started;
    MonitorWindow window;

private:
    static k4::StartedLibrary Start(FakeLibrary &library, RecordingPresenter &presenter,
                                    const QTemporaryDir &folder)
    {
        k4::LibraryStartOptions options;
        options.given = &library;
        options.traceFile = folder.filePath(QStringLiteral("session.jsonl"));
        k4::StartedLibrary started = StartMonitorLibrary(presenter, std::move(options));
        if (!started)
            qFatal("the monitor's library did not start: %s", qPrintable(started.failure));
        return started;
    }
};

// A trace of `calls` data block reads, seq from 1; every third failed with 0x7030, the
// durations 10, 20, ... 10 × calls µs backwards (the last call the quickest).
inline QByteArray BlockReads(int calls, int firstSeq = 1)
{
    QByteArray lines;
    for (int at = 0; at < calls; ++at) {
        const QByteArray n = QByteArray::number(firstSeq + at);
        const QByteArray code = at % 3 == 2 ? "28720" : "0";
        lines += "{\"seq\":" + n + ",\"event\":\"call\",\"time\":\"2026-12-22T10:00:" +
                 QByteArray::number(10 + at % 50) + "." + QByteArray::number(100000 + at) +
                 "Z\",\"entry\":\"db_read_ex6\",\"inputs\":{\"amount\":16,\"blockNumber\":" +
                 QByteArray::number(at % 7) +
                 ",\"bufferLength\":16,\"dataTypeCode\":2,\"spare\":0,\"startNumber\":0}}\n"
                 "{\"seq\":" +
                 n + ",\"event\":\"result\",\"entry\":\"db_read_ex6\",\"code\":" + code +
                 ",\"outputs\":{\"amount\":" + (code == "0" ? "16" : "0") +
                 ",\"buffer\":\"0104070a0d101316191c1f2225282b2e\",\"bufferLength\":16,\"spare\":"
                 "0},\"durationMicros\":" +
                 QByteArray::number(10 * (calls - at)) + "}\n";
    }
    return lines;
}
