#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The example setup programs of setup/example/, built with the Debian tools (makensis; wixl
# and msibuild) around the scanning application of the tests (scanapp.exe) and run under
# Wine silently, as an administrator's deployment runs them: install, a press, two products
# sharing the DLL, installing again, a registration the database refuses, uninstall.
# usage: installer_test.sh KIND SOURCE_DIR SCRATCH WINE_RUN BITS=BIN_DIR...
#   KIND nsis or msi. Each BITS=BIN_DIR (x86=.../build/bin, x64=.../build/x64/bin) is an
#   application bitness whose installers take that build's DLL and programs; every case runs
#   for each, and with both the applications of each bitness are pressed from the other.
#   KVB_WINEPREFIX and KVB_WINEARCH name the prefix (win64 for a 64-bit application).
set -u
if [ $# -lt 5 ]; then
  echo "usage: $0 KIND SOURCE_DIR SCRATCH WINE_RUN BITS=BIN_DIR..." >&2
  exit 2
fi
kind=$1 source=$2 scratch=$3 wine_run=$4
shift 4
case $kind in nsis|msi) ;; *) echo "KIND is nsis or msi, not $kind"; exit 2 ;; esac
declare -A bin
for pair in "$@"; do bin[${pair%%=*}]=${pair#*=}; done

. "$source/tests/support/immutable_flag.sh"
# The folder named in Japanese is handed to Wine as UTF-8.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
drive=$KVB_WINEPREFIX/drive_c
db=$drive/windows/AUTOLNCH.REG
rm -rf "$scratch" && mkdir -p "$scratch" "$drive/kvbsetup" || exit 1
fail=0
bad() { echo "FAIL [$kind $case_name] $*"; fail=1; }

# Where a bitness's files go, from the Unix side and as Windows names them.
system_dir() {   # bits -> folder under drive_c
  if [ "$KVB_WINEARCH" = win64 ] && [ "$1" = x86 ]; then echo windows/syswow64; else echo windows/system32; fi
}
program_files() {
  if [ "$KVB_WINEARCH" = win64 ] && [ "$1" = x86 ]; then echo "Program Files (x86)"; else echo "Program Files"; fi
}
reg_view() { if [ "$KVB_WINEARCH" = win64 ]; then [ "$1" = x86 ] && echo /reg:32 || echo /reg:64; fi; }
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }   # a Unix path
c_path() { local p=${1//\//\\}; echo "C:\\$p"; }          # a path under drive_c
install_dir() { echo "$(program_files "$1")/$2"; }   # bits product -> under drive_c

# The products: each a name (its folder, uninstall entry and registration) and an upgrade code.
# Four Japanese letters (UTF-8), which the Western ANSI code page of the prefix lacks.
japanese=$(printf '\xe3\x82\xb9\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3')
declare -A upgrade_code=(["Demo Scan"]=219A1E0D-8DC2-4DDC-A441-C70E1003B540 ["Other Scan"]=E22ADF3E-E7FB-4F8E-BC88-8AFAA5DDBBA4
  ["$japanese Scan"]=5B7C1F63-2C1E-4F4B-9E0A-3D8E6A1C2B90)
log_of() { echo "$drive/kvbsetup/$1.log"; }
arguments_of() { echo "\"C:\\kvbsetup\\$1.log\" \"$1\" 1000"; }
command_of() {   # bits product -> the command line the record must hold
  echo "\"$(c_path "$(install_dir "$1" "$2")/demoscan.exe")\" $(arguments_of "$2")"
}

# installer bits product version [private] -> the built installer's path
build_installer() {
  local bits=$1 product=$2 version=$3 out
  out=$scratch/${kind}_${bits}_${product// /_}_$version${4:+_$4}
  if [ "$kind" = nsis ]; then
    out=$out.exe
    local x64=(); [ "$bits" = x64 ] && x64=(-DX64)
    [ "${4:-}" = private ] && x64+=(-DPRIVATE)
    makensis -V1 "-DKVBREG32_BIN=${bin[$bits]}" "-DAPP_EXE=${bin[$bits]}/scanapp.exe" "-DPRODUCT=$product" \
      "-DAPP_ARGS=$(arguments_of "$product")" "-DOUTFILE=$out" "${x64[@]}" "$source/setup/example/demo_scan.nsi" \
      >"$out.log" 2>&1 || { cat "$out.log" >&2; return 1; }
  else
    out=$out.msi
    # wixl takes each Source relative to the .wxs file.
    local rel arch=() win64=no
    rel=$(realpath --relative-to="$source/setup/example" "${bin[$bits]}")
    [ "$bits" = x64 ] && arch=(-a x64) win64=yes
    wixl "${arch[@]}" -D KvbWin64=$win64 -D "KvbBin=$rel" -D "AppExe=$rel/scanapp.exe" -D "KvbAppName=$product" \
      -D "ProductVersion=$version" -D "UpgradeCode=${upgrade_code[$product]}" \
      -D "KvbAppArguments=$(arguments_of "$product")" -o "$out" "$source/setup/example/demo_scan.wxs" \
      >"$out.log" 2>&1 && bash "$source/setup/wix/wixl-fixup.sh" "$out" >>"$out.log" 2>&1 \
      || { cat "$out.log" >&2; return 1; }
  fi
  echo "$out"
}

# Windows Installer's service on 64-bit Windows is a 64-bit process, which runs a 64-bit
# package's deferred actions. `wine msiexec` is Wine's 32-bit msiexec, for which a program in
# System32 is looked for in SysWOW64: a 64-bit package is run by the 64-bit loader.
msiexec_run() {   # bits arguments...
  local bits=$1; shift
  if [ "$bits" = x64 ]; then
    WINEPREFIX=$KVB_WINEPREFIX WINEARCH=$KVB_WINEARCH WINEDEBUG=-all \
      WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml=" timeout 60 /usr/lib/wine/wine64 msiexec "$@"
  else
    timeout 60 "$wine_run" msiexec "$@"
  fi
}

# Runs an installer silently; its output (and, for NSIS, its trace) into $scratch/last.out.
run_install() {   # bits installer
  if [ "$kind" = nsis ]; then
    WINEDEBUG=-all,+debugstr timeout 60 "$wine_run" "$(windows_path "$2")" /S >"$scratch/last.out" 2>&1
  else
    msiexec_run "$1" /i "$(windows_path "$2")" /qn >"$scratch/last.out" 2>&1
  fi
}
# Installing again: NSIS runs the installer once more, Windows Installer the package, in
# its maintenance mode. (A repair with REINSTALL=ALL is not among the cases: Wine's msi adds
# one to a SharedDLLs count on each, where Windows counts a product's component once.)
run_again() { run_install "$@"; }
run_uninstall() { # bits product installer
  if [ "$kind" = nsis ]; then
    local dir; dir=$(c_path "$(install_dir "$1" "$2")")
    # _?= keeps the uninstaller in its folder, so that it is waited for; what follows it is
    # taken as the folder up to the end of the command line, unquoted (hence $dir unquoted).
    # shellcheck disable=SC2086
    WINEDEBUG=-all,+debugstr timeout 60 "$wine_run" "$dir\\uninstall.exe" /S _?=$dir >"$scratch/last.out" 2>&1
    local rc=$?
    # Running in place, it cannot delete itself.
    if [ $rc = 0 ]; then
      rm -f "$drive/$(install_dir "$1" "$2")/uninstall.exe"
      rmdir "$drive/$(install_dir "$1" "$2")" 2>/dev/null
    fi
    return $rc
  else
    msiexec_run "$1" /x "$(windows_path "$3")" /qn >"$scratch/last.out" 2>&1
  fi
}

# What the prefix holds.
kvbreg_of() { echo "$(windows_path "${bin[$1]}")\\kvbreg.exe"; }
any_bits=${!bin[*]}; any_bits=${any_bits%% *}
records_named() { "$wine_run" "$(kvbreg_of "$any_bits")" show "$1" --json 2>/dev/null | tr -d '\r' | grep -c '"index"'; }
command_stored() {
  "$wine_run" "$(kvbreg_of "$any_bits")" show "$1" 2>/dev/null | tr -d '\r' | sed -n 's/^  command line  //p'
}
launch_entry() {  # bits product -> the still-image launch list's value
  # shellcheck disable=SC2046
  "$wine_run" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\StillImage\Registered Applications' \
    /v "$2" $(reg_view "$1") 2>/dev/null | tr -d '\r' | sed -n "s/^    $2    REG_SZ    //p"
}
shared_count() {  # bits file -> its SharedDLLs count, empty when it has none
  local name; name=$(c_path "$(system_dir "$1")/$2")
  # shellcheck disable=SC2046
  "$wine_run" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs' $(reg_view "$1") 2>/dev/null |
    tr -d '\r' | awk -v n="$name" 'tolower($1) == tolower(n) {print $3}' | while read -r hex; do echo $((hex)); done
}
uninstall_listed() { # bits product: an uninstall entry of that name
  # shellcheck disable=SC2046
  "$wine_run" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s $(reg_view "$1") 2>/dev/null |
    tr -d '\r' | grep -qx "    DisplayName    REG_SZ    $2"
}
packages_named() {   # bits product: the product codes of the packages of that name
  # shellcheck disable=SC2046
  "$wine_run" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s $(reg_view "$1") 2>/dev/null |
    tr -d '\r' | awk -v n="$2" '/^HKEY_/ {key = $0; sub(/.*\\/, "", key)}
      $0 == "    DisplayName    REG_SZ    " n && key ~ /^\{/ {print key}'
}
dll_there() { [ -f "$drive/$(system_dir "$1")/kvbreg32.dll" ]; }

expect_installed() {  # bits product: the record, its launch list entry, the DLL counted once
  local want got
  want=$(command_of "$1" "$2")
  got=$(command_stored "$2")
  [ "$got" = "$want" ] || bad "record of \"$2\": want $want, got ${got:-none}"
  [ "$(records_named "$2")" = 1 ] || bad "\"$2\" has $(records_named "$2") records, not 1"
  want="\"$(c_path "$(install_dir "$1" "$2")/kvbenrol.exe")\" $2# /StiDevice:%1 /StiEvent:%2"
  got=$(launch_entry "$1" "$2")
  [ "$got" = "$want" ] || bad "launch list entry of \"$2\": want $want, got ${got:-none}"
  dll_there "$1" || bad "no kvbreg32.dll in $(system_dir "$1")"
  [ -f "$drive/$(system_dir "$1")/kvbreg.exe" ] || bad "no kvbreg.exe in $(system_dir "$1")"
}
expect_gone() {       # bits product: no record, no entry, none of its files
  [ "$(records_named "$2")" = 0 ] || bad "\"$2\" is still registered"
  [ -z "$(launch_entry "$1" "$2")" ] || bad "\"$2\" is still in the launch list"
  [ ! -e "$drive/$(install_dir "$1" "$2")" ] || bad "$(install_dir "$1" "$2") is left: $(ls "$drive/$(install_dir "$1" "$2")")"
  ! uninstall_listed "$1" "$2" || bad "\"$2\" is still listed to uninstall"
}
expect_count() {      # bits count: both files counted so, and there (count 0: gone, uncounted)
  local f got
  for f in kvbreg32.dll kvbreg.exe; do
    got=$(shared_count "$1" $f)
    if [ "$2" = 0 ]; then
      [ -z "$got" ] || bad "$f still counted ($got)"
      [ ! -e "$drive/$(system_dir "$1")/$f" ] || bad "$(system_dir "$1")/$f is left"
    else
      [ "$got" = "$2" ] || bad "SharedDLLs count of $f: want $2, got ${got:-none}"
    fi
  done
}
# A press from a kvbreg.exe of some bitness starts the installed application, which logs it.
expect_press_reaches() {  # presser_bits product
  local log; log=$(log_of "$2")
  rm -f "$log"
  "$wine_run" "$(kvbreg_of "$1")" launch "$2" >"$scratch/press.out" 2>&1 || bad "the press failed: $(cat "$scratch/press.out")"
  # A bound, not a timing: the application logs "exit" after its second.
  for _ in $(seq 100); do [ -f "$log" ] && tr -d '\r' <"$log" | grep -qx exit && break; sleep 0.2; done
  local lines; lines=$(tr -d '\r' <"$log" 2>/dev/null | tr '\n' ' ')
  case $lines in
    "ran register 1 pending 1 pending 0 "*exit*) ;;
    *) bad "pressed from $1, the application logged: ${lines:-nothing} ($(cat "$scratch/press.out"))" ;;
  esac
}

# Whatever an earlier, stopped run left: the products, the shared files and their counts.
clean_prefix() {
  local bits product
  for bits in "${!bin[@]}"; do
    for product in "${!upgrade_code[@]}"; do
      for code in $(packages_named "$bits" "$product"); do
        msiexec_run "$bits" /x "$code" /qn >/dev/null 2>&1
      done
      "$wine_run" "$(kvbreg_of "$bits")" unregister "$product" >/dev/null 2>&1
      rm -rf "${drive:?}/$(install_dir "$bits" "$product")"
      # shellcheck disable=SC2046
      "$wine_run" reg delete "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product" /f \
        $(reg_view "$bits") >/dev/null 2>&1
    done
    for f in kvbreg32.dll kvbreg.exe; do
      rm -f "$drive/$(system_dir "$bits")/$f"
      # shellcheck disable=SC2046
      "$wine_run" reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs' /v \
        "$(c_path "$(system_dir "$bits")/$f")" /f $(reg_view "$bits") >/dev/null 2>&1
    done
  done
}
clean_prefix

for bits in "${!bin[@]}"; do
  a=$(build_installer "$bits" "Demo Scan" 1.0.0) && b=$(build_installer "$bits" "Other Scan" 1.0.0) &&
    a2=$(build_installer "$bits" "Demo Scan" 1.0.1) || { echo "the $kind installers do not build"; exit 1; }

  case_name="$bits install, press, uninstall"
  run_install "$bits" "$a" || bad "install exited with $?: $(cat "$scratch/last.out")"
  expect_installed "$bits" "Demo Scan"
  expect_count "$bits" 1
  expect_press_reaches "$bits" "Demo Scan"
  run_uninstall "$bits" "Demo Scan" "$a" || bad "uninstall exited with $?: $(cat "$scratch/last.out")"
  expect_gone "$bits" "Demo Scan"
  expect_count "$bits" 0

  case_name="$bits two products"
  run_install "$bits" "$a" || bad "install of Demo Scan exited with $?"
  run_install "$bits" "$b" || bad "install of Other Scan exited with $?"
  expect_installed "$bits" "Demo Scan"
  expect_installed "$bits" "Other Scan"
  expect_count "$bits" 2
  run_uninstall "$bits" "Demo Scan" "$a" || bad "uninstall of Demo Scan exited with $?"
  expect_gone "$bits" "Demo Scan"
  expect_installed "$bits" "Other Scan"
  expect_count "$bits" 1
  expect_press_reaches "$bits" "Other Scan"
  run_uninstall "$bits" "Other Scan" "$b" || bad "uninstall of Other Scan exited with $?"
  expect_gone "$bits" "Other Scan"
  expect_count "$bits" 0

  case_name="$bits installed again"
  run_install "$bits" "$a" || bad "install exited with $?"
  run_again "$bits" "$a" || bad "installing again exited with $?: $(cat "$scratch/last.out")"
  expect_installed "$bits" "Demo Scan"
  expect_count "$bits" 1
  if [ "$kind" = msi ]; then
    # The next version, by its MajorUpgrade: the earlier one goes, its registration stays.
    run_install "$bits" "$a2" || bad "the upgrade exited with $?: $(cat "$scratch/last.out")"
    expect_installed "$bits" "Demo Scan"
    expect_count "$bits" 1
    run_uninstall "$bits" "Demo Scan" "$a2" || bad "uninstall exited with $?"
  else
    run_uninstall "$bits" "Demo Scan" "$a" || bad "uninstall exited with $?"
  fi
  expect_gone "$bits" "Demo Scan"
  expect_count "$bits" 0

  # A folder whose name the ANSI code page lacks (Japanese on a Western machine): the record
  # holds the program's short (8.3) form, never question marks, and a press starts it.
  case_name="$bits a folder outside the code page"
  jp_dir="C:\\$japanese-$bits"
  jp_unix="$drive/${jp_dir#C:\\}"
  if [ "$kind" = nsis ]; then
    WINEDEBUG=-all,+debugstr timeout 60 "$wine_run" "$(windows_path "$a")" /S "/D=$jp_dir" >"$scratch/last.out" 2>&1
  else
    msiexec_run "$bits" /i "$(windows_path "$a")" /qn "INSTALLDIR=$jp_dir\\" >"$scratch/last.out" 2>&1
  fi || bad "install into $jp_dir exited with $?: $(cat "$scratch/last.out")"
  got=$(command_stored "Demo Scan")
  case $got in
    *'?'*|"") bad "record of \"Demo Scan\": ${got:-none}" ;;
    '"C:\'*'~'*'\'*'" '"$(arguments_of "Demo Scan")") ;;
    *) bad "record of \"Demo Scan\" is not the program's short form: $got" ;;
  esac
  [ -f "$jp_unix/demoscan.exe" ] || bad "no $jp_unix/demoscan.exe"
  expect_press_reaches "$bits" "Demo Scan"
  if [ "$kind" = nsis ]; then
    WINEDEBUG=-all,+debugstr timeout 60 "$wine_run" "$jp_dir\\uninstall.exe" /S "_?=$jp_dir" >"$scratch/last.out" 2>&1 \
      && rm -f "$jp_unix/uninstall.exe" && rmdir "$jp_unix" 2>/dev/null
  else
    # Wine's msi resolves the folder afresh on a removal (Windows takes it from the installed
    # components) and would look for the files in the default one: it is told the folder again.
    msiexec_run "$bits" /x "$(windows_path "$a")" /qn "INSTALLDIR=$jp_dir\\" >"$scratch/last.out" 2>&1
  fi || bad "uninstall from $jp_dir exited with $?: $(cat "$scratch/last.out")"
  [ "$(records_named "Demo Scan")" = 0 ] || bad "\"Demo Scan\" is still registered"
  [ ! -e "$jp_unix" ] || bad "$jp_unix is left: $(ls "$jp_unix")"
  expect_count "$bits" 0

  # A name the code page lacks has no second form: the install fails saying why, and leaves
  # nothing registered. (NSIS: wixl cannot put such a product name in a package of the
  # Western code page at all; kvbreg's refusal, which the package's action would meet, is
  # kvbreg's own test.)
  if [ "$kind" = nsis ]; then
    case_name="$bits a name outside the code page"
    jp=$(build_installer "$bits" "$japanese Scan" 1.0.0) || exit 1
    # (kvbreg refuses the name too: the whole list is compared; the prefix may hold others'.)
    all_records() { "$wine_run" "$(kvbreg_of "$any_bits")" list --json 2>/dev/null | tr -d '\r' | grep '"index"'; }
    before=$(all_records)
    run_install "$bits" "$jp"
    rc=$?
    [ $rc != 0 ] || bad "the install succeeded"
    tr -d '\r' <"$scratch/last.out" | grep -q 'the name holds characters that the ANSI code page cannot hold' ||
      bad "no message naming the code page: $(cat "$scratch/last.out")"
    [ "$(all_records)" = "$before" ] || bad "the list changed: $(all_records)"
    ! uninstall_listed "$bits" "$japanese Scan" || bad "it is listed to uninstall"
    expect_count "$bits" 0
  fi

  if [ "$kind" = nsis ]; then
    case_name="$bits private DLL"
    p=$(build_installer "$bits" "Demo Scan" 1.0.0 private) || exit 1
    run_install "$bits" "$p" || bad "install exited with $?: $(cat "$scratch/last.out")"
    [ "$(command_stored "Demo Scan")" = "$(command_of "$bits" "Demo Scan")" ] || bad "record: $(command_stored "Demo Scan")"
    for f in kvbreg32.dll kvbreg.exe kvbenrol.exe; do
      [ -f "$drive/$(install_dir "$bits" "Demo Scan")/$f" ] || bad "no $f beside the application"
    done
    expect_count "$bits" 0
    expect_press_reaches "$bits" "Demo Scan"
    run_uninstall "$bits" "Demo Scan" "$p" || bad "uninstall exited with $?: $(cat "$scratch/last.out")"
    expect_gone "$bits" "Demo Scan"
  fi

  # An install the DLL refuses while there is no database (another program's event holds
  # the lock's name) leaves no database: the macro's look at why makes no file.
  if [ "$kind" = nsis ]; then
    case_name="$bits no database, the lock's name taken"
    rm -f "$db" "$drive/kvbsetup/squatting" "$drive/kvbsetup/squat.stop"
    "$wine_run" "$(windows_path "${bin[$bits]}")\\squatter.exe" 'Global\kvbwatchRegDBLock' 'C:\kvbsetup\squatting' \
      'C:\kvbsetup\squat.stop' 60000 >/dev/null 2>&1 &
    squatter=$!
    for _ in $(seq 1 300); do [ -f "$drive/kvbsetup/squatting" ] && break; sleep 0.1; done
    if [ -f "$drive/kvbsetup/squatting" ]; then
      run_install "$bits" "$a"
      rc=$?
      [ $rc != 0 ] || bad "the install succeeded"
      [ ! -e "$db" ] || bad "a database was made ($(stat -c %s "$db") bytes)"
      uninstall_listed "$bits" "Demo Scan" && bad "it is still listed to uninstall"
    else
      bad "the lock's name was never taken"
    fi
    touch "$drive/kvbsetup/squat.stop"
    wait $squatter
    rm -f "$drive/kvbsetup/squatting" "$drive/kvbsetup/squat.stop"
  fi

  case_name="$bits database not writable"
  [ -f "$db" ] || "$wine_run" "$(kvbreg_of "$bits")" list >/dev/null 2>&1
  cp "$db" "$scratch/db.before"
  if chattr +i "$db" 2>/dev/null; then
    locked=$db
    run_install "$bits" "$a"
    rc=$?
    unlock
    [ $rc != 0 ] || bad "the install succeeded"
    # The cause, as the setup program tells it: the NSIS macro's message (traced), the
    # Windows Installer's action's (kvbreg.exe's) words.
    if [ "$kind" = nsis ]; then
      want='kvbreg32 setup: "Demo Scan" was not registered: C:\windows\AUTOLNCH.REG cannot be written'
      tr -d '\r' <"$scratch/last.out" | sed 's/\\"/"/g; s/\\\\/\\/g' | grep -qF "$want" || bad "no message \"$want\": $(cat "$scratch/last.out")"
    else
      grep -q 'the database cannot be written (error 5: access is denied); "Demo Scan" was not stored' \
        "$scratch/last.out" || bad "no message naming the cause: $(cat "$scratch/last.out")"
    fi
    cmp -s "$db" "$scratch/db.before" || bad "the database changed"
    expect_gone "$bits" "Demo Scan"
    expect_count "$bits" 0
    # Nothing left to uninstall.
    uninstall_listed "$bits" "Demo Scan" && bad "it is still listed to uninstall"

    # The removal refused in the same way: the uninstall fails with the cause and the
    # product stays whole, to be removed once the file can be written. (NSIS only: the
    # package's removal fails and rolls back as well, but Wine's msi counts the shared files
    # again on that rollback and leaves the application's file on the next removal.)
    if [ "$kind" = nsis ]; then
      case_name="$bits database not writable, uninstall"
      run_install "$bits" "$a" || bad "install exited with $?"
      chattr +i "$db" && locked=$db
      run_uninstall "$bits" "Demo Scan" "$a"
      rc=$?
      unlock
      [ $rc != 0 ] || bad "the uninstall succeeded"
      want='kvbreg32 setup: "Demo Scan" was not removed: C:\windows\AUTOLNCH.REG cannot be written (error 5'
      tr -d '\r' <"$scratch/last.out" | sed 's/\\"/"/g; s/\\\\/\\/g' | grep -qF "$want" || bad "no message \"$want\": $(cat "$scratch/last.out")"
      expect_installed "$bits" "Demo Scan"
      expect_count "$bits" 1
      [ -f "$drive/$(install_dir "$bits" "Demo Scan")/demoscan.exe" ] || bad "the application's file went"
      run_uninstall "$bits" "Demo Scan" "$a" || bad "uninstall exited with $?: $(cat "$scratch/last.out")"
      expect_gone "$bits" "Demo Scan"
      expect_count "$bits" 0
    fi
  else
    echo "SKIP [$kind $case_name] the immutable flag cannot be set here"
  fi
done

# Both bitnesses: each application pressed by a kvbreg.exe (and DLL) of the other.
if [ -n "${bin[x86]:-}" ] && [ -n "${bin[x64]:-}" ]; then
  case_name="both bitnesses"
  a32=$(build_installer x86 "Demo Scan" 1.0.0) && b64=$(build_installer x64 "Other Scan" 1.0.0) || exit 1
  run_install x86 "$a32" || bad "install of the 32-bit Demo Scan exited with $?"
  run_install x64 "$b64" || bad "install of the 64-bit Other Scan exited with $?"
  expect_installed x86 "Demo Scan"
  expect_installed x64 "Other Scan"
  expect_count x86 1
  expect_count x64 1
  expect_press_reaches x64 "Demo Scan"
  expect_press_reaches x86 "Other Scan"
  run_uninstall x86 "Demo Scan" "$a32" || bad "uninstall of Demo Scan exited with $?"
  run_uninstall x64 "Other Scan" "$b64" || bad "uninstall of Other Scan exited with $?"
  expect_gone x86 "Demo Scan"
  expect_gone x64 "Other Scan"
  expect_count x86 0
  expect_count x64 0
fi

clean_prefix
rm -rf "$drive/kvbsetup"
[ $fail = 0 ] && echo "the $kind setup programs install, share, repair, refuse and uninstall ($*)"
exit $fail
