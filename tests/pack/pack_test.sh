#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test pack as a Windows machine gets it: packed, unpacked into a folder of its own and
# run by its runner in a win64 prefix made for this test alone, which holds nothing of the
# build tree (only Wine's invisible windows, which a machine with a display does not need).
#   1. some of the suite's programs, of both trees, one of them shown Windows NT 4.0, one
#      that runs the example installers: each
#      passes the tests it passes in the suite's prefix; those the pack cannot run here are
#      skipped with the reason;
#   2. the pack's own programs, on a seeded database, press log and launch list: one that
#      fails, one that is killed and one that hangs, each after changing all of them; the
#      runner exits non-zero, the hang ends as a failure with its child, the summary and the
#      JUnit file say so, and everything is back byte for byte;
#   3. the runner itself stopped while such a program runs: its next start puts it all back.
# usage: pack_test.sh SCRATCH CMAKE MAKE_PACK_SCRIPT SELFTEST_DIR -DKVB_PACK_...=... 
#   (KVB_WINEPREFIX: the suite's prefix, for the suite's own run of the same programs)
set -u
scratch=$1 cmake=$2 script=$3 selftest=$4
shift 4
name=
for arg in "$@"; do
  case $arg in -DKVB_PACK_NAME=*) name=${arg#-DKVB_PACK_NAME=} ;; esac
done
failed=0
fail() { echo "FAILED: $*"; failed=1; }

rm -rf "$scratch"
mkdir -p "$scratch/unpacked"
start=$(date +%s)
"$cmake" "$@" -DKVB_PACK_OUT="$scratch" -P "$script" || { echo "FAILED: packing"; exit 1; }
(cd "$scratch/unpacked" && "$cmake" -E tar xf "../$name.zip") || { echo "FAILED: unpacking"; exit 1; }
rm -rf "${scratch:?}/$name"
pack=$scratch/unpacked/$name
echo "packed and unpacked in $(($(date +%s) - start)) s: $(stat -c %s "$scratch/$name.zip") bytes"
if grep -l -F -e "$(dirname "$KVB_PACK_X86_BIN")" -e "$(dirname "$KVB_PACK_X64_BIN")" -e 'Z:' "$pack"/*/tests.txt; then
  fail "a list names a path of the build trees"
fi
# What ships is in the pack as the trees left it, byte for byte, with its PDB where the tree
# has one; no other PDB is.
for tree in x86 x64; do
  case $tree in x86) bin=${KVB_PACK_X86_BIN} ;; *) bin=${KVB_PACK_X64_BIN} ;; esac
  for f in kvbreg32.dll kvbreg.exe kvbenrol.exe; do
    cmp "$bin/$f" "$pack/$tree/bin/$f" || fail "$tree/bin/$f is not the tree's own"
    pdb=${f%.*}.pdb
    if [ -e "$bin/$pdb" ]; then
      cmp "$bin/$pdb" "$pack/$tree/bin/$pdb" || fail "$tree/bin/$pdb is not the tree's own"
    fi
  done
done
others=$(cd "$pack" && find . -iname '*.pdb' | grep -v -E '^\./x(86|64)/bin/(kvbreg32|kvbreg|kvbenrol)\.pdb$')
[ -z "$others" ] || fail "the pack holds other PDBs: $others"

# The fresh prefix.
export WINEPREFIX=$scratch/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
timeout 180 wineboot -i >/dev/null 2>&1 || { echo "FAILED: the prefix could not be made"; exit 1; }
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -w
run_pack() {
  (cd "$pack" && timeout 900 wine cmd /c run-tests.cmd "$@" </dev/null)
}
windir=$WINEPREFIX/drive_c/windows
launch_list='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\StillImage\Registered Applications'
summary=$pack/results/summary.txt
junit=$pack/results/junit.xml
has() { grep -q -F -x -- "$2" "$1" || fail "$(basename "$1") has no line \"$2\""; }
has_start() { grep -q -F -- "$2" "$1" || fail "$(basename "$1") has nothing like \"$2\""; }

# 1. The suite's programs, each as the suite runs it beside the pack's run of it.
programs="x86/registration_test x64/registration_test x86/launch_test_winxp x86/api_test_nt40 x64/crossbit_test
  x64/setup_run_test"
programs=$(echo $programs)
only="${programs// /,},x86/kvbreg_unwritable,x86/sdk,x64/setup_msi"
start=$(date +%s)
run_pack --only "$only"
rc=$?
echo "the pack's run of $only: exit code $rc in $(($(date +%s) - start)) s"
cat "$summary" | sed -n '1,/^== failed/p'
[ $rc = 0 ] || fail "the runner's exit code is $rc"
for p in $programs; do
  has_start "$summary" "PASS  $p ("
  tree=${p%%/*} program=${p#*/}
  # The passed set of the suite's own run, in the suite's prefix.
  case $tree in x86) bin=${KVB_PACK_X86_BIN} ;; *) bin=${KVB_PACK_X64_BIN} ;; esac
  suite_xml=$scratch/suite-$tree-$program.xml
  (cd "$bin" && WINEPREFIX=$KVB_WINEPREFIX timeout 300 wine "$program.exe" \
    "--gtest_output=xml:$(WINEPREFIX=$KVB_WINEPREFIX winepath -w "$suite_xml")" >"$scratch/suite-$tree-$program.log" 2>&1 </dev/null)
  passed_of() { grep -o '<testcase name="[^"]*"[^>]*classname="[^"]*"' "$1" | grep -v 'result="skipped"' |
    sed 's/<testcase name="\([^"]*\)".*classname="\([^"]*\)"/\2.\1/' | sort; }
  # Each passed case in the summary is "TREE/PROGRAM  SUITE.CASE".
  grep -F "$p  " "$summary" | sed -n '/^== passed/,$p' >/dev/null
  pack_passed=$(sed -n '/^== passed$/,$p' "$summary" | grep "^$p  " | sed "s|^$p  ||" | sort)
  suite_passed=$(grep -v -e '<failure' "$suite_xml" >/dev/null; passed_of "$suite_xml")
  if [ "$pack_passed" != "$suite_passed" ]; then
    fail "$p: the pack's passed set is not the suite's"
    diff <(echo "$suite_passed") <(echo "$pack_passed") | head -20
  else
    echo "$p: the same $(echo "$pack_passed" | wc -l) tests passed as in the suite"
  fi
done
has_start "$summary" "SKIP  x86/kvbreg_unwritable: this system lets the runner write a read-only file"
has_start "$summary" "SKIP  x86/sdk: installs the SDK"
has_start "$summary" "SKIP  x64/setup_msi: builds its installers"
[ -s "$junit" ] || fail "no JUnit file"

# 2. The pack's own programs, on a seeded machine.
mkdir -p "$pack/selftest"
cp "$selftest/tests.txt" "$selftest/pack_selftest.exe" "$pack/selftest/"
printf 'seeded database\0\1\2' >"$windir/AUTOLNCH.REG"
printf 'seeded log' >"$windir/AUTOLNCH.LOG"
for view in 32 64; do
  wine reg add "$launch_list" /v Seed /d "C:\\seed$view\\kvbenrol.exe Seed#" /f /reg:$view >/dev/null 2>&1
  wine reg add "$launch_list" /v Seed2 /d "C:\\seed$view\\kvbenrol.exe Seed2#" /f /reg:$view >/dev/null 2>&1
done
mkdir -p "$scratch/before"
cp -p "$windir/AUTOLNCH.REG" "$windir/AUTOLNCH.LOG" "$scratch/before/"
ls "$windir" | grep -i '^autolnch\.' >"$scratch/before/names"
for view in 32 64; do wine reg query "$launch_list" /reg:$view >"$scratch/before/view$view" 2>&1; done
grep -q "seed$view" "$scratch/before/view64" || fail "the seed is not in the launch list's 64-bit view"
grep -q "seed32" "$scratch/before/view32" || fail "the seed is not in the launch list's 32-bit view"
start=$(date +%s)
run_pack --only 'selftest/*'
rc=$?
echo "the pack's run of its own programs: exit code $rc in $(($(date +%s) - start)) s"
cat "$summary" | sed -n '1,/^== passed/p'
[ $rc = 1 ] || fail "the runner's exit code is $rc with failing programs, not 1"
has_start "$summary" "PASS  selftest/passes ("
has_start "$summary" "SKIP  selftest/skips: every test skipped itself: skipped on purpose"
has_start "$summary" "FAIL  selftest/fails ("
has_start "$summary" "selftest/fails  SelfTest.ChangesAndFails: Failed / fails on purpose ("
has_start "$summary" "FAIL  selftest/killed ("
has_start "$summary" "selftest/killed  (program): ended with 3 and wrote no test report"
has_start "$summary" "FAIL  selftest/hangs ("
has_start "$summary" "selftest/hangs  (program): ran past its bound of 8 s and was ended"
has_start "$summary" "PASS  selftest/older ("
has "$summary" "selftest/by_list: the list says why"
grep -q 'failures="3"' "$junit" || fail "the JUnit file does not count 3 failures"
grep -q '<skipped message="skipped on purpose (' "$junit" || fail "the JUnit file lacks the skip's reason"
for f in AUTOLNCH.REG AUTOLNCH.LOG; do
  cmp "$scratch/before/$f" "$windir/$f" || fail "$f is not back byte for byte"
done
ls "$windir" | grep -i '^autolnch\.' | cmp -s - "$scratch/before/names" || fail "other AUTOLNCH files were left: $(ls "$windir" | grep -i '^autolnch\.' | tr '\n' ' ')"
for view in 32 64; do
  wine reg query "$launch_list" /reg:$view 2>&1 | cmp -s - "$scratch/before/view$view" ||
    fail "the launch list's $view-bit view is not back as it was"
done
# The children of the killed and the hung program were ended with them.
for role in killed hangs; do
  beat=$pack/selftest/heartbeat-$role.txt
  if [ ! -f "$beat" ]; then fail "the $role program's child never ran"; continue; fi
  before=$(cat "$beat")
  sleep 1
  [ "$(cat "$beat")" = "$before" ] || fail "the $role program's child still runs"
done
[ -e "$pack/results/machine-state.bin" ] && fail "the runner left its saved state behind"

# 3. A runner that is itself stopped while a program has changed everything: its next start
#    puts the saved state back first.
rm -f "$pack/selftest/heartbeat-hangs.txt"
(cd "$pack" && timeout 120 wine cmd /c run-tests.cmd --only selftest/hangs </dev/null >"$scratch/stopped.log" 2>&1) &
stopped=$!
for ((i = 0; i < 100; i++)); do
  [ -f "$pack/selftest/heartbeat-hangs.txt" ] && break
  sleep 0.2
done
wine taskkill /f /im kvbpackrun.exe >/dev/null 2>&1 || fail "the runner could not be stopped"
wait $stopped
wine taskkill /f /im pack_selftest.exe >/dev/null 2>&1
[ -e "$pack/results/machine-state.bin" ] || fail "the stopped runner left no saved state"
cmp -s "$scratch/before/AUTOLNCH.REG" "$windir/AUTOLNCH.REG" && fail "the stopped run's program changed nothing"
run_pack --only selftest/passes >"$scratch/restarted.log" 2>&1
rc=$?
grep -q "put back the database, press log and launch list that an earlier, stopped run had saved" \
  "$scratch/restarted.log" || fail "the next run did not say it put the saved state back: $(cat "$scratch/restarted.log")"
[ $rc = 0 ] || fail "the next run's exit code is $rc"
for f in AUTOLNCH.REG AUTOLNCH.LOG; do
  cmp "$scratch/before/$f" "$windir/$f" || fail "$f is not back byte for byte after the stopped run"
done
for view in 32 64; do
  wine reg query "$launch_list" /reg:$view 2>&1 | cmp -s - "$scratch/before/view$view" ||
    fail "the launch list's $view-bit view is not back as it was after the stopped run"
done
wineserver -k 2>/dev/null
if [ $failed = 0 ]; then
  rm -rf "$scratch/prefix" "$scratch/unpacked" "$scratch/$name.zip"
  echo "the test pack: passed"
fi
exit $failed
