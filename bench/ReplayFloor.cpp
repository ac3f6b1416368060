// The floor of the replay's memory: a bare Qt Core program that reads the trace named on its
// command line line by line and parses each line as JSON, as any reader of it must, holding
// nothing. It knows none of our code.
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    QFile file(arguments[1]);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    long long objects = 0;
    while (!file.atEnd()) {
        if (QJsonDocument::fromJson(file.readLine()).isObject())
            ++objects;
    }
    std::printf("%lld lines\n", objects);
    return objects > 0 ? 0 : 1;
}
