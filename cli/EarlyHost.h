#pragma once

// Starts the library host for the call on k4call's command line before anything else of
// k4call, so that the host loads the library while k4call reads its options; the client that
// k4call starts takes it over. Only a plain call in the host is started early: any other option
// or mode, a session and a command line that is wrong start none (and one started that no
// client takes ends by itself when k4call goes).
void StartHostForCall(int argc, char *argv[]);
