#!/usr/bin/env bash
# Builds the NSIS installer from the real template around a probe that records how it was
# started, and runs it under Wine: a per-user install that offers the file types without taking
# them, the updater's silent update that keeps the user's choice and starts the program again,
# the uninstall that gives the file types back, and the install for all users.
set -euo pipefail
source_dir=$1 work=$2 probe=$3 version=$4 switch=$5
fail() { echo "FEHLER: $*" >&2; exit 1; }
reg_value() {  # key value -> data, empty when absent
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v v="$2" '$1 == v { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
reg_default() {
  wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | awk '$1 == "(Default)" || $1 == "(Standard)" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
wait_until() {  # command... ; up to 10 s
  for _ in $(seq 1 200); do "$@" && return 0; sleep 0.05; done
  return 1
}

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source_dir/tests/packaging/windows/installer" -B "$work/config" -DKOLVARO_SOURCE_DIR="$source_dir" \
  -DKOLVARO_PAYLOAD="$probe" -DKOLVARO_VERSION="$version" -DKOLVARO_UPDATE_SWITCH="$switch" \
  > "$work/config.log" 2>&1 || { cat "$work/config.log"; fail "cmake"; }
cpack -G NSIS --config "$work/config/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
setup=$work/out/Kolvaro-$version-Setup.exe
[ -f "$setup" ] || fail "kein $setup"

programs=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Kolvaro
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kolvaro'
settings_key='HKCU\Software\Kolvaro\Installation'
# What an earlier run may have left in the shared prefix.
rm -rf "$programs"
wine reg delete 'HKCU\Software\Kolvaro' /f > /dev/null 2>&1 || true
wine reg delete "$uninstall_key" /f > /dev/null 2>&1 || true
wine reg add 'HKCU\Software\Classes\.xml' /ve /d xmlfile /f > /dev/null

# Per-user by default: into the user's own program folder, listed under "Apps & Features".
wine "$setup" /S
[ -f "$programs/bin/kolvaro.exe" ] || fail "kolvaro.exe nicht installiert"
[ -f "$programs/share/doc/kolvaro/THIRD-PARTY-NOTICES.txt" ] || fail "Hinweise nicht installiert"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] || fail "kein Eintrag unter Apps"
[ "$(reg_value "$settings_key" Mode)" = CurrentUser ] || fail "nicht für den Benutzer installiert"
# Offered, not forced: "Öffnen mit" lists Kolvaro, the default stays.
wine reg query 'HKCU\Software\Classes\.xml\OpenWithProgids' /v Kolvaro.Rechnung > /dev/null 2>&1 \
  || fail ".xml bietet Kolvaro nicht an"
[ "$(reg_default 'HKCU\Software\Classes\.xml')" = xmlfile ] || fail ".xml wurde ungefragt übernommen"

# The updater's start: silent here, the user's earlier choice of .xml kept, Kolvaro started again.
wine reg add "$settings_key" /v Default.xml /t REG_DWORD /d 1 /f > /dev/null
export KOLVARO_PROBE_OUT='Z:'${work//\//\\}'\started.txt'
wine "$setup" /S "$switch"
wait_until test -s "$work/started.txt" || fail "Kolvaro wurde nach dem Update nicht gestartet"
grep -q 'Programs\\Kolvaro\\bin\\kolvaro.exe' "$work/started.txt" || { cat "$work/started.txt"; fail "falsches Programm gestartet"; }
[ "$(reg_default 'HKCU\Software\Classes\.xml')" = Kolvaro.Rechnung ] || fail "die Wahl für .xml ging beim Update verloren"
[ "$(reg_default 'HKCU\Software\Classes\.pdf')" != Kolvaro.Rechnung ] || fail ".pdf wurde ungefragt übernommen"
unset KOLVARO_PROBE_OUT

# The uninstaller runs from a copy of itself; it is done when the folder is gone.
wine "$programs/Deinstallieren.exe" /S
wait_until test ! -e "$programs" || { find "$programs"; fail "Dateien blieben nach der Deinstallation"; }
[ "$(reg_default 'HKCU\Software\Classes\.xml')" = xmlfile ] || fail ".xml nicht zurückgegeben"
if wine reg query "$uninstall_key" > /dev/null 2>&1; then fail "Eintrag unter Apps blieb"; fi

# For all users, chosen on the command line: into the program folder, registered machine-wide.
machine_folder="$WINEPREFIX/drive_c/Program Files/Kolvaro"
machine_uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kolvaro'
rm -rf "$machine_folder"
wine "$setup" /S /AllUsers
[ -f "$machine_folder/bin/kolvaro.exe" ] || fail "kolvaro.exe nicht für alle Benutzer installiert"
[ "$(reg_value "$machine_uninstall" DisplayVersion)" = "$version" ] || fail "kein Eintrag für alle Benutzer"
[ "$(reg_value 'HKLM\Software\Kolvaro\Installation' Mode)" = AllUsers ] || fail "Modus nicht gemerkt"
[ ! -e "$programs" ] || fail "zusätzlich für den Benutzer installiert"
wine "$machine_folder/Deinstallieren.exe" /S
wait_until test ! -e "$machine_folder" || { find "$machine_folder"; fail "Dateien blieben nach der Deinstallation für alle"; }
if wine reg query "$machine_uninstall" > /dev/null 2>&1; then fail "Eintrag für alle Benutzer blieb"; fi
echo "ok: $(basename "$setup")"
