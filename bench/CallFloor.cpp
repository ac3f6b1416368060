// The floor of one k4call call: a bare Qt Core program that loads the library named on its
// command line, opens connection 1 with the connection dialog's record as k4call does by
// default, and prints the line that k4call prints; with "as_zustand_ex6" after the library, it
// then reads the controller's state through that connection and prints that instead (the call of
// k4call into a session that holds the connection). It knows none of our code but the C
// prototypes.
#include "velmora6.h"

#include <QCoreApplication>
#include <QLibrary>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2 && arguments.size() != 3)
        return 2;
    const bool state = arguments.size() == 3;
    QLibrary library(arguments[1]);
    const auto open =
        reinterpret_cast<decltype(&LoadConnection_ex6)>(library.resolve("LoadConnection_ex6"));
    if (!open)
        return 2;
    std::uint8_t record[9] = {0, 0, 0, 0, 0, 0, 1, 0, 0};
    if (open(1, "K4ONLINE", 9, record) != 0)
        return 1;
    if (!state) {
        std::fputs("LoadConnection_ex6: OK\n", stdout);
        return 0;
    }
    const auto read =
        reinterpret_cast<decltype(&as_zustand_ex6)>(library.resolve("as_zustand_ex6"));
    std::uint8_t value = 0;
    if (!read || read(&value) != 0)
        return 1;
    std::printf("as_zustand_ex6: OK\nstate: %d\n", int(value));
    return 0;
}
