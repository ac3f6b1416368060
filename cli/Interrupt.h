#pragma once

// Ctrl+C while k4call repeats a call: counted rather than ending k4call, so that the first ends
// the repeats after the call under way and the second ends the library's process (the call
// then does not complete), and the statistics are printed either way. In process, where no
// call can be ended, the second Ctrl+C ends k4call. The handler only counts, so that it
// coexists with a writer that holds signals back around a trace line.
class RepeatInterrupt {
public:
    explicit RepeatInterrupt(bool inProcess);
    ~RepeatInterrupt();
    RepeatInterrupt(const RepeatInterrupt &) = delete;
    RepeatInterrupt &operator=(const RepeatInterrupt &) = delete;

    // How many times Ctrl+C came since the repeats began; 0 while none run.
    static int count();
    // Whether repeats run now (and so catch Ctrl+C).
    static bool active();
};
