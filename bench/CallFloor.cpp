// The floor of one k4call call: a bare Qt Core program that loads the library named on its
// command line, opens connection 1 with the connection dialog's record as k4call does by
// default, and prints the line that k4call prints. It knows none of our code but the C
// prototypes.
#include "velmora6.h"

#include <QCoreApplication>
#include <QLibrary>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    QLibrary library(arguments[1]);
    const auto open =
        reinterpret_cast<decltype(&LoadConnection_ex6)>(library.resolve("LoadConnection_ex6"));
    if (!open)
        return 2;
    std::uint8_t record[9] = {0, 0, 0, 0, 0, 0, 1, 0, 0};
    if (open(1, "K4ONLINE", 9, record) != 0)
        return 1;
    std::fputs("LoadConnection_ex6: OK\n", stdout);
    return 0;
}
