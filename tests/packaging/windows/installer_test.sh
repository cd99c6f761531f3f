#!/usr/bin/env bash
# Builds the NSIS installer from the real template around a probe that records how it was
# started, and runs it under Wine: a per-user install that asks for no rights and offers the
# file types without taking them, the updater's silent update that removes what the old version
# left and starts the program again, the refusal of an older version, /NOUPDATECHECK, the
# uninstall that gives back what an earlier version took, and the install for all users.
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
# No UAC prompt for the per-user install: the installer asks for the caller's rights only.
grep -aq 'level="asInvoker"' "$setup" || fail "das Installationsprogramm verlangt erhöhte Rechte"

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
# Offered, not forced: "Öffnen mit" and "Standard-Apps" list Kolvaro, the default stays.
wine reg query 'HKCU\Software\Classes\.xml\OpenWithProgids' /v Kolvaro.Rechnung > /dev/null 2>&1 \
  || fail ".xml bietet Kolvaro nicht an"
[ "$(reg_value 'HKCU\Software\RegisteredApplications' Kolvaro)" = 'Software\Kolvaro\Capabilities' ] \
  || fail "Kolvaro fehlt unter Standard-Apps"
[ "$(reg_default 'HKCU\Software\Classes\.xml')" = xmlfile ] || fail ".xml wurde ungefragt übernommen"
[ "$(reg_default 'HKCU\Software\Classes\.pdf')" != Kolvaro.Rechnung ] || fail ".pdf wurde ungefragt übernommen"
[ "$(reg_value "$settings_key" OwnsFolder)" = 1 ] || fail "der neue Ordner gilt nicht als eigener"
# The automatic update check is the user's to switch off; nothing switched it off yet.
if wine reg query 'HKCU\Software\Kolvaro\Kolvaro\Updates' /v AutomaticCheck > /dev/null 2>&1; then
  fail "die automatische Updateprüfung wurde ungefragt abgeschaltet"
fi

# An older version does not replace a newer one: a silent run refuses it and changes nothing.
wine reg add "$uninstall_key" /v DisplayVersion /d 99.0.0 /f > /dev/null
status=0
wine "$setup" /S || status=$?
[ "$status" -eq 3 ] || fail "eine ältere Version wurde über 99.0.0 installiert (Status $status)"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = 99.0.0 ] || fail "die neuere Version wurde ersetzt"
wine reg add "$uninstall_key" /v DisplayVersion /d "$version" /f > /dev/null

# The updater's start: silent here, Kolvaro started again. A file that only the old version had
# goes with it; an earlier version's default for .xml stays the user's.
touch "$programs/bin/alt-nur-in-1.5.dll"
wine reg add 'HKCU\Software\Classes\.xml' /ve /d Kolvaro.Rechnung /f > /dev/null
wine reg add "$settings_key" /v Previous.xml /d xmlfile /f > /dev/null
export KOLVARO_PROBE_OUT='Z:'${work//\//\\}'\started.txt'
wine "$setup" /S "$switch" /NOUPDATECHECK
wait_until test -s "$work/started.txt" || fail "Kolvaro wurde nach dem Update nicht gestartet"
grep -q 'Programs\\Kolvaro\\bin\\kolvaro.exe' "$work/started.txt" || { cat "$work/started.txt"; fail "falsches Programm gestartet"; }
unset KOLVARO_PROBE_OUT
[ ! -e "$programs/bin/alt-nur-in-1.5.dll" ] || fail "eine Datei der alten Version blieb beim Update"
[ -f "$programs/bin/kolvaro.exe" ] || fail "kolvaro.exe fehlt nach dem Update"
[ "$(reg_default 'HKCU\Software\Classes\.xml')" = Kolvaro.Rechnung ] || fail "die Wahl für .xml ging beim Update verloren"
# /NOUPDATECHECK for one user: his setting, which the program reads (Updates/AutomaticCheck).
[ "$(reg_value 'HKCU\Software\Kolvaro\Kolvaro\Updates' AutomaticCheck)" = 0x0 ] \
  || fail "/NOUPDATECHECK hat die Einstellung des Benutzers nicht gesetzt"

# The uninstaller runs from a copy of itself; it is done when the folder is gone, with whatever
# an older version had left in it.
touch "$programs/bin/noch-eine-alte.dll"
wine "$programs/Deinstallieren.exe" /S
wait_until test ! -e "$programs" || { find "$programs"; fail "Dateien blieben nach der Deinstallation"; }
[ "$(reg_default 'HKCU\Software\Classes\.xml')" = xmlfile ] || fail ".xml nicht zurückgegeben"
if wine reg query "$uninstall_key" > /dev/null 2>&1; then fail "Eintrag unter Apps blieb"; fi
wine reg delete 'HKCU\Software\Kolvaro' /f > /dev/null 2>&1 || true

# A folder that was not empty is not the installer's: the uninstaller removes only its files.
mkdir -p "$programs"
echo fremd > "$programs/fremde-datei.txt"
wine "$setup" /S
[ -f "$programs/bin/kolvaro.exe" ] || fail "kolvaro.exe nicht in den vorhandenen Ordner installiert"
[ "$(reg_value "$settings_key" OwnsFolder)" = 0 ] || fail "ein fremder Ordner gilt als eigener"
wine "$programs/Deinstallieren.exe" /S
wait_until test ! -e "$programs/Deinstallieren.exe" || fail "das Deinstallationsprogramm blieb"
[ ! -e "$programs/bin/kolvaro.exe" ] || fail "kolvaro.exe blieb im fremden Ordner"
[ -f "$programs/fremde-datei.txt" ] || fail "eine fremde Datei wurde gelöscht"
rm -rf "$programs"

# For all users, chosen on the command line: into the program folder, registered machine-wide;
# /NOUPDATECHECK there is the administrator's policy.
machine_folder="$WINEPREFIX/drive_c/Program Files/Kolvaro"
machine_uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kolvaro'
rm -rf "$machine_folder"
wine reg delete 'HKLM\Software\Policies\Kolvaro' /f > /dev/null 2>&1 || true
wine "$setup" /S /AllUsers /NOUPDATECHECK
[ "$(reg_value 'HKLM\Software\Policies\Kolvaro' AutomaticUpdateCheck)" = 0x0 ] \
  || fail "/NOUPDATECHECK hat die Richtlinie nicht gesetzt"
wine reg delete 'HKLM\Software\Policies\Kolvaro' /f > /dev/null 2>&1 || true
[ -f "$machine_folder/bin/kolvaro.exe" ] || fail "kolvaro.exe nicht für alle Benutzer installiert"
[ "$(reg_value "$machine_uninstall" DisplayVersion)" = "$version" ] || fail "kein Eintrag für alle Benutzer"
[ "$(reg_value 'HKLM\Software\Kolvaro\Installation' Mode)" = AllUsers ] || fail "Modus nicht gemerkt"
[ ! -e "$programs" ] || fail "zusätzlich für den Benutzer installiert"
wine "$machine_folder/Deinstallieren.exe" /S
wait_until test ! -e "$machine_folder" || { find "$machine_folder"; fail "Dateien blieben nach der Deinstallation für alle"; }
if wine reg query "$machine_uninstall" > /dev/null 2>&1; then fail "Eintrag für alle Benutzer blieb"; fi
echo "ok: $(basename "$setup")"
