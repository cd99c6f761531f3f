#!/usr/bin/env bash
# The program built without the updater: no curl among the libraries it loads, no curl function
# it calls, and not even the address of the update manifest in it.
set -euo pipefail
program=$1 manifest_url=$2
fail() { echo "FEHLER: $*" >&2; exit 1; }
needed=$(readelf -d "$program" | awk '/NEEDED/ { print $NF }')
echo "$needed"
if grep -qi 'curl' <<<"$needed"; then fail "libcurl wird geladen"; fi
if nm -D --undefined-only "$program" | grep -q ' curl_'; then fail "curl-Funktionen werden gerufen"; fi
if grep -aqF "$manifest_url" "$program"; then fail "die Update-Adresse steht im Programm"; fi
echo "ok: keine Netzwerk-Bibliothek in $(basename "$program")"
