#!/usr/bin/env bash
# The installer under Wine's msiexec, in a Wine prefix of its own made for the run: install, start
# the installed program, upgrade to a newer package, uninstall.
#   msi_test.sh OLD.msi OLD_VERSION NEW.msi NEW_VERSION WORK_DIR ANSWER_BOXES.exe SESSION_ENTRY.exe
# WORK_DIR is emptied first; the prefix and the installer logs go there. ANSWER_BOXES.exe runs a
# program, printing and closing its message boxes; SESSION_ENTRY.exe puts a session in the
# Credential Manager as the program keeps it, and says whether one is there (both are in
# tests/windows/installer/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
old_msi=$1 old_version=$2 new_msi=$3 new_version=$4 work=$5 answer_boxes=$6 session_entry=$7

export SKRIVO_WINEPREFIX=$work/prefix
stop_wine() { WINEPREFIX=$SKRIVO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true; }
stop_wine
rm -rf "$work"
mkdir -p "$work"
trap 'stop_wine; rm -rf "$SKRIVO_WINEPREFIX"' EXIT

run() { "$root/scripts/wine-run" "$@"; }
windows_path() { local path; path=$(realpath -m "$1"); printf 'Z:%s' "${path//\//\\}"; }
failures=0
check() { # DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}
msiexec() { # LOG ARGS...
  local log=$1; shift
  run msiexec "$@" /qn /l*v "$(windows_path "$work/$log")"
}

run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
approved_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
runtime_key='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
# The value's data as reg.exe prints it, or nothing when it is absent.
value() { run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' || true; }
# "version publisher" of every uninstall entry named Skrivo, one a line. Wine keeps a per-user
# product's entry under HKLM; Windows may keep it under HKCU: both are read.
entries() {
  local hive
  for hive in HKCU HKLM; do
    run reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null | tr -d '\r' |
      awk '/^HKEY/ { if (name == "Skrivo") print version, publisher; name = version = publisher = "" }
           $1 == "DisplayName" { name = $3 } $1 == "DisplayVersion" { version = $3 } $1 == "Publisher" { publisher = $3 }
           END { if (name == "Skrivo") print version, publisher }' || true
  done
}
the_entry_is() { local got; got=$(entries); [ "$got" = "${1:+$1 Skrivo}" ] || { echo "uninstall entries: '$got'" >&2; false; }; }
has() { [ -e "$1" ]; }
lacks() { [ ! -e "$1" ]; }
log_says() { grep -aqF "$2" "$work/$1"; }
log_lacks() { ! grep -aqF "$2" "$work/$1"; }
equals() { [ "$1" = "$2" ] || { echo "'$1' is not '$2'" >&2; false; }; }
session() { run "$session_entry" "$1" 2>>"$work/session.err" | tr -d '\r'; }
notice='needs the Microsoft Edge WebView2 Runtime'
address='https://developer.microsoft.com/microsoft-edge/webview2/'

# Wine's windows without an X server, whether or not one is around: message boxes are made, and
# can be read and answered, the same way in every run.
run reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
stop_wine

# Install. The new prefix has no WebView2 Runtime: the installer says so in its log (a silent
# install shows nothing) and installs all the same.
check "install of $old_version" msiexec install.log /i "$(windows_path "$old_msi")"
user_dir=$(find "$SKRIVO_WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
program_dir=$user_dir/AppData/Local/Programs/Skrivo
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Skrivo.lnk"
settings_dir=$user_dir/AppData/Roaming/app.skrivo.desktop
local_dir=$user_dir/AppData/Local/app.skrivo.desktop
command="\"C:\\users\\$(basename "$user_dir")\\AppData\\Local\\Programs\\Skrivo\\skrivo.exe\""
for file in skrivo.exe WebView2Loader.dll README.txt; do check "$file installed" has "$program_dir/$file"; done
check "Start menu shortcut" has "$shortcut"
check "one uninstall entry, $old_version by Skrivo" the_entry_is "$old_version"
check "the missing runtime is named" log_says install.log "$notice"
check "... and the address" log_says install.log "$address"
# Start at login stays off: the entry the installer owns carries Explorer's "off" mark.
check "Run value is the installed program" equals "$(value "$run_key" Skrivo)" "$command"
check "start at login still off" equals "$(value "$approved_key" Skrivo)" 030000000000000000000000

# Start the installed program. Without the runtime it says so in a message box and on the
# standard error stream; the box is closed as a user would (taskkill asks the windows to close,
# it does not kill) and the program ends with 2.
run "$program_dir/skrivo.exe" >"$work/skrivo.out" 2>"$work/skrivo.err" &
program=$!
for _ in $(seq 60); do
  kill -0 "$program" 2>/dev/null || break
  run taskkill /im skrivo.exe >/dev/null 2>&1 || true
  sleep 1
done
status=0
if kill -0 "$program" 2>/dev/null; then kill "$program"; status=timeout; else wait "$program" || status=$?; fi
check "the installed program ran and ended with 2" equals "$status" 2
check "... saying what it needs" log_says skrivo.err "$notice"

# The user turns start at login on (the values the program writes), has settings, and has the
# runtime by the time of the upgrade.
run reg add "$run_key" /v Skrivo /t REG_SZ /d "$command" /f >/dev/null
run reg add "$approved_key" /v Skrivo /t REG_BINARY /d 020000000000000000000000 /f >/dev/null
run reg add "$runtime_key" /v pv /t REG_SZ /d 130.0.2849.80 /f >/dev/null
mkdir -p "$settings_dir"
echo '{"shortcut":"Ctrl+Shift+L"}' >"$settings_dir/settings.json"

# Upgrade: the newer package replaces the older one in place.
check "upgrade to $new_version" msiexec upgrade.log /i "$(windows_path "$new_msi")"
check "one uninstall entry, $new_version" the_entry_is "$new_version"
for file in skrivo.exe WebView2Loader.dll README.txt; do check "$file still installed" has "$program_dir/$file"; done
check "start at login still on" equals "$(value "$approved_key" Skrivo)" 020000000000000000000000
check "... for the installed program" equals "$(value "$run_key" Skrivo)" "$command"
check "no word of the runtime once it is there" log_lacks upgrade.log "$notice"

# An older package over a newer one is refused with the installer's own words. Wine shows a launch
# condition's message only in a message box (a silent install neither shows nor logs it), so this
# one runs with the basic UI, and its box is read and answered.
downgrade=0
said=$(run "$answer_boxes" msiexec /i "$(windows_path "$old_msi")" /qb /l*v "$(windows_path "$work/downgrade.log")" |
  tr -d '\r') || downgrade=$?
check "an older package refuses to go over a newer one" [ "$downgrade" -ne 0 ]
check "... saying why" equals "$said" "A newer version of Skrivo is already installed."
check "... and leaves it" the_entry_is "$new_version"

# The program has been used: a session in the Credential Manager, the engine's data and the error
# log in LocalAppData.
check "a session saved" equals "$(session save)" saved
mkdir -p "$local_dir/WebView2/EBWebView/Default"
echo '{}' >"$local_dir/WebView2/EBWebView/Default/Preferences"
echo '2024-05-01T10:00:00Z the web engine could not start' >"$local_dir/skrivo-errors.log"
# The removal an upgrade makes of the older version keeps them. Windows Installer gives that
# removal UPGRADINGPRODUCTCODE; Wine's RemoveExistingProducts does not (under Wine an upgrade
# takes them away), so here it is given by hand, and the package is installed again after.
check "removal for an upgrade" msiexec upgrade-removal.log /x "$(windows_path "$new_msi")" \
  'UPGRADINGPRODUCTCODE={00000000-0000-0000-0000-000000000001}'
check "... keeps the session" equals "$(session show)" present
check "... and the engine's data" has "$local_dir/WebView2/EBWebView/Default/Preferences"
check "install of $new_version again" msiexec reinstall.log /i "$(windows_path "$new_msi")"

# Uninstall: the program's files, start at login, the session and the local data go, the user's
# settings stay.
check "uninstall" msiexec uninstall.log /x "$(windows_path "$new_msi")"
check "no uninstall entry" the_entry_is ""
check "program folder removed" lacks "$program_dir"
check "Start menu shortcut removed" lacks "$shortcut"
check "Run value removed" equals "$(value "$run_key" Skrivo)" ""
check "approval mark removed" equals "$(value "$approved_key" Skrivo)" ""
check "session removed" equals "$(session show)" absent
check "engine data and error log removed" lacks "$local_dir"
check "settings kept" has "$settings_dir/settings.json"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; logs in $work" >&2
  trap 'stop_wine' EXIT
  exit 1
fi
