#!/usr/bin/env bash
# Every program and shared library of the build tree finds its libraries relative to itself,
# as the installed ones do: no RUNPATH (or RPATH) entry that is empty, which the dynamic loader
# reads as the working directory, and none outside $ORIGIN.
#   runpaths.sh BUILD_DIR
set -uo pipefail
build=$1
command -v readelf >/dev/null || { echo "readelf is missing"; exit 77; }
checked=0
faults=0
while IFS= read -r -d '' file; do
    head -c 4 "$file" | grep -q $'^\x7fELF' || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
    [ -n "$paths" ] || continue
    while IFS= read -r path; do
        # Split at the colons, keeping the empty entries.
        IFS=: read -r -a entries <<<"$path:"
        for entry in "${entries[@]}"; do
            if [ -z "$entry" ] || [[ $entry != '$ORIGIN'* ]]; then
                echo "$file: RUNPATH [$path] holds the entry '${entry}'"
                faults=$((faults + 1))
                break
            fi
        done
    done <<<"$paths"
done < <(find "$build/bin" "$build/tests" -type f \( -perm -u+x -o -name '*.so*' \) -print0)
echo "$checked programs and libraries checked"
[ "$checked" -gt 0 ] && [ "$faults" -eq 0 ]
