# The fonts a Windows PC gives the program, in a Wine prefix; sourced by the Windows scripts.
#
# Debian's Wine 8.0 looks for its own faces (fonts-wine: Tahoma, MS Sans Serif, System, Marlett ...) in
# "Z:\usr\share\wine\../fonts", a name whose "/" Windows paths do not split at, so it never finds them and
# draws every face it lacks in the first family fontconfig lists (C059, a serif). Windows keeps its faces in
# C:\windows\Fonts, listed under the Fonts key of the registry; the prefix gets them the same way. Wine itself
# already lists the bitmap faces there by file name (MS Sans Serif, System) and picks the code page's own files
# (sserifee.fon, vgasyse.fon under code page 1250) from the folder.

# ovex_wine_fonts: for the prefix named by WINEPREFIX, which wineboot has made.
ovex_wine_fonts() {
    local wine_fonts=/usr/share/wine/fonts
    local folder="$WINEPREFIX/drive_c/windows/Fonts"
    [ -f "$wine_fonts/tahoma.ttf" ] || { echo "no $wine_fonts/tahoma.ttf (Debian package fonts-wine)" >&2; return 1; }
    mkdir -p "$folder"
    cp -u "$wine_fonts"/*.ttf "$wine_fonts"/*.fon "$folder"/
    local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
    wine reg add "$key" /v "Tahoma (TrueType)" /t REG_SZ /d tahoma.ttf /f >/dev/null 2>&1 || return 1
    wine reg add "$key" /v "Tahoma Bold (TrueType)" /t REG_SZ /d tahomabd.ttf /f >/dev/null 2>&1 || return 1
    # Wine has no Courier New or Arial of its own; the metric-compatible faces stand in, as on a Linux
    # desktop. Arial Black has none: a sans face is nearer to it than the serif fallback.
    local replace='HKCU\Software\Wine\Fonts\Replacements'
    wine reg add "$replace" /v "Courier New" /t REG_SZ /d "Liberation Mono" /f >/dev/null 2>&1 || return 1
    wine reg add "$replace" /v "Arial" /t REG_SZ /d "Liberation Sans" /f >/dev/null 2>&1 || return 1
    wine reg add "$replace" /v "Arial Black" /t REG_SZ /d "Liberation Sans" /f >/dev/null 2>&1 || return 1
}

# ovex_wine_server <log file>: starts the Wine server of the prefix named by WINEPREFIX unless one runs, with
# its messages going to the log: it writes a dump of all its objects (some ten thousand lines) now and then,
# as a test ends a simulator's line under a program that has the port. A server that a Windows program
# starts for itself writes them wherever that program's errors go. It ends as one started by a program
# does, a few seconds after the last program of the prefix.
ovex_wine_server() {
    wineserver 2>>"$1" || true
}
