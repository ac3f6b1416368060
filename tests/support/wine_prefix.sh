# Sourced: makes the Wine prefix $WINEPREFIX once, of the kind $WINEARCH names. Wine's
# installers for .NET and the web engine are not wanted. WINEPATH is left out: with the build's
# DLL folders on it, wineboot leaves a prefix in which no program starts ("could not load
# kernel32.dll").
if [ ! -e "$WINEPREFIX/system.reg" ]; then
    env -u WINEPATH WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' wineboot --init >/dev/null 2>&1
    WINEDEBUG=-all wineserver --wait
fi
