#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The source tree as other projects' builds take it, with a MinGW toolchain file of their
# own (compilers only: no Wine to run tests under):
#   configured by itself with -DBUILD_TESTING=OFF: no tests, and configuring succeeds;
#   configured by itself with tests asked for: refused, with the way to build without them;
#   taken in by a project with tests of its own (add_subdirectory, as FetchContent does):
#     no tests of the tree's, and a caller built against the target kvbreg32::kvbreg32, with
#     the DLL copied beside it through $<TARGET_RUNTIME_DLLS>, runs under Wine; installing the
#     project lays out none of the tree's SDK.
# usage: check_taken_in.sh SOURCE_DIR SCRATCH VERSION CMAKE CTEST WINE_RUN CC CXX RC
set -u
if [ $# -ne 9 ]; then
  echo "usage: $0 SOURCE_DIR SCRATCH VERSION CMAKE CTEST WINE_RUN CC CXX RC" >&2
  exit 2
fi
source=$1 scratch=$2 version=$3 cmake=$4 ctest=$5 wine_run=$6 cc=$7 cxx=$8 rc=$9
case $scratch in
  */scratch_taken_in) ;;
  *) echo "scratch folder $scratch is not a scratch_taken_in folder"; exit 2 ;;
esac
if ! { rm -rf "$scratch" && mkdir -p "$scratch"; }; then echo "cannot prepare $scratch"; exit 1; fi
toolchain=$scratch/plain-mingw.cmake
printf '%s\n' "set(CMAKE_SYSTEM_NAME Windows)" "set(CMAKE_C_COMPILER $cc)" "set(CMAKE_CXX_COMPILER $cxx)" \
  "set(CMAKE_RC_COMPILER $rc)" >"$toolchain"
fail=0

# The number of tests a configured tree holds, from ctest's own listing.
test_count() {
  "$ctest" --test-dir "$1" -N 2>/dev/null | sed -n 's/^Total Tests: //p'
}

# name | configure arguments | what configuring says when it must fail (empty: it succeeds)
cases="no tests|-DBUILD_TESTING=OFF|
tests asked for|-DBUILD_TESTING=ON|or build without them: -DBUILD_TESTING=OFF"
while IFS='|' read -r name args says; do
  dir=$scratch/by_itself_${name// /_}
  # shellcheck disable=SC2086 # the arguments are split on purpose
  out=$("$cmake" -S "$source" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" $args 2>&1)
  rc=$?
  if [ -z "$says" ]; then
    count=$(test_count "$dir")
    if [ $rc != 0 ] || [ "$count" != 0 ]; then
      echo "[$name] configuring with $args: exit $rc, ${count:-no} tests, not 0 tests:"; echo "$out"; fail=1
    fi
  elif [ $rc = 0 ] || ! tr -s ' \n' ' ' <<<"$out" | grep -qF "$says"; then
    echo "[$name] configuring with $args is not refused with \"$says\":"; echo "$out"; fail=1
  fi
done <<<"$cases"

dir=$scratch/taken_in
if "$cmake" -S "$source/tests/sdk/taken_in" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
     -DKVBREG32_SOURCE="$source" -DCALLER_SOURCE="$source/tests/sdk/caller.c" -DEXPECTED_VERSION="$version" \
     >"$dir.log" 2>&1 &&
   "$cmake" --build "$dir" --target caller -j 4 >>"$dir.log" 2>&1; then
  count=$(test_count "$dir")
  [ "$count" = 0 ] || { echo "[taken in] the project holds $count tests, not 0:"; "$ctest" --test-dir "$dir" -N; fail=1; }
  # Its installation is its own: no SDK laid out at its root (a README, a LICENSE, bin/ ...).
  if "$cmake" --install "$dir" --prefix "$scratch/installed" >"$dir.install.log" 2>&1; then
    left=$(cd "$scratch/installed" 2>/dev/null && find . -type f)
    [ -z "$left" ] || { echo "[taken in] installing the project laid out files of the tree's:"; echo "$left"; fail=1; }
  else
    echo "[taken in] the project does not install:"; cat "$dir.install.log"; fail=1
  fi
  if [ -f "$dir/caller.exe" ] && [ -f "$dir/kvbreg32.dll" ]; then
    (cd "$dir" && "$wine_run" ./caller.exe) 2>&1 | tr -d '\r' | sed "s/^/[taken in] /"
    status=${PIPESTATUS[0]}
    [ "$status" = 0 ] || { echo "[taken in] caller.exe exited with $status"; fail=1; }
  else
    echo "[taken in] caller.exe with kvbreg32.dll beside it was not built:"; ls "$dir"; fail=1
  fi
else
  echo "[taken in] the project does not build:"; cat "$dir.log"; fail=1
fi

[ $fail = 0 ] && echo "the tree configures without tests from a plain MinGW toolchain file, and builds and runs a caller when taken in"
exit $fail
