#!/usr/bin/env bash
# Unpacks the zip into an empty folder and starts its programs there under Wine
# (programs_start.sh).
#   zip_starts.sh ZIP
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
unzip -q "$1" -d "$folder/unpacked"
bash "$(dirname "$0")/programs_start.sh" "$folder/unpacked"
