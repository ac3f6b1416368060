/*
 * Reads the raw argument list by hand and, when the words before the first bare word describe a
 * plain call, starts the host for the library they choose.
 */
#include "EarlyHost.h"

#include "HostClient.h"
#include "LibrarySearch.h"

#include <QString>

#include <cstring>

void StartHostForCall(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("K4CALL_SESSION"))
        return;
    bool simulator = false;
    bool call = false;
    QString file;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (word[0] != '-') {
            call = true;
            break; // the call's own words follow
        }
        if (std::strcmp(word, "--simulator") == 0) {
            simulator = true;
        } else if (std::strcmp(word, "--library") == 0 && i + 1 < argc) {
            file = QString::fromLocal8Bit(argv[++i]);
        } else if ((std::strcmp(word, "--timeout") == 0 || std::strcmp(word, "--trace") == 0) &&
                   i + 1 < argc) {
            // The value is stepped over, since a value without a dash would otherwise pass for the
            // entry point and end the scan.
            ++i;
        } else if (std::strcmp(word, "--json") != 0) {
            // An unknown option lands here, and so does --library, --timeout or --trace as the
            // last word, without its value.
            return;
        }
    }
    if (!call || (simulator && !file.isEmpty()))
        return;
    const QString folder = k4::HostClient::programFolder();
    k4::HostClient::spawnEarly(k4::HostClient::hostBeside(folder),
                               file.isEmpty() ? k4::LibrarySearch::forProgram(folder, simulator)
                                              : k4::LibrarySearch::forFile(file));
}
