#!/usr/bin/env bash
# The installed SDK, as a C program outside this tree uses it: install into a scratch
# prefix, check the layout, build caller.c against nothing but the installed include/ and
# lib/ (once with each import library), and run each build under Wine beside the installed DLL.
# usage: check_sdk.sh BUILD_DIR SOURCE_DIR VERSION CC WINE_RUN SCRATCH CMAKE OBJDUMP NM
set -u
if [ $# -ne 9 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR VERSION CC WINE_RUN SCRATCH CMAKE OBJDUMP NM" >&2
  exit 2
fi
build=$1 source=$2 version=$3 cc=$4 wine_run=$5 scratch=$6 cmake=$7 objdump=$8 nm=$9

# The scratch folder is wiped: it has to be somewhere inside the build tree.
case $scratch in
  "$build"/?*) ;;
  *) echo "scratch folder $scratch is not inside the build tree $build"; exit 2 ;;
esac
if ! { rm -rf "$scratch" && mkdir -p "$scratch"; }; then echo "cannot prepare $scratch"; exit 1; fi
sdk=$scratch/sdk

if ! "$cmake" --install "$build" --prefix "$sdk" >"$scratch/install.log" 2>&1; then
  echo "cmake --install failed (is the tree fully built?):"
  cat "$scratch/install.log"
  exit 1
fi

fail=0
# The whole layout: nothing missing, and nothing the SDK does not ship (test programs).
want_files="bin/kvbenrol.exe
bin/kvbreg.exe
bin/kvbreg32.dll
include/kvbreg32.h
lib/kvbreg32.def
lib/kvbreg32.lib
lib/libkvbreg32.dll.a"
got_files=$(cd "$sdk" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$got_files" != "$want_files" ]; then
  echo "installed files differ:"; echo "want:"; echo "$want_files"; echo "got:"; echo "$got_files"; fail=1
fi
for f in include/kvbreg32.h:include/kvbreg32.h lib/kvbreg32.def:src/api/kvbreg32.def; do
  if [ -f "$sdk/${f%%:*}" ] && ! cmp -s "$sdk/${f%%:*}" "$source/${f#*:}"; then
    echo "installed ${f%%:*} differs from ${f#*:}"; fail=1
  fi
done
[ $fail = 0 ] || exit 1

# What Microsoft's compiler references for the header's declarations: __imp_ + the
# decorated C name (stdcall _Name@bytes, cdecl _Name).
want_imp="__imp__InstallLaunchApp@8
__imp__RegisterLaunchApp@16
__imp__UnregisterLaunchApp@4
__imp__PushLaunchPending@4
__imp__SetPollingState@4
__imp__IsAppAlone@4
__imp__CheckPollingState
__imp__LaunchApplication@4
__imp__LaunchExe@4
__imp__UpdateButtonSupport@16"
defined=$("$nm" --defined-only "$sdk/lib/kvbreg32.lib" | awk '{print $NF}') \
  || { echo "nm cannot read kvbreg32.lib"; exit 1; }
for s in $want_imp; do
  printf '%s\n' "$defined" | grep -qxF -- "$s" || { echo "kvbreg32.lib does not define $s"; fail=1; }
done

# The functions caller.c calls, as the program must import them: by name, undecorated.
want_calls="CheckPollingState
InstallLaunchApp
IsAppAlone
UnregisterLaunchApp"
cflags=(-std=c99 -Wall -Wextra -Werror -pedantic -I"$sdk/include" "-DEXPECTED_VERSION=\"$version\"")
# tag:link arguments; the .lib is given by path with no -L, so it is the only import library.
for build_as in "dlla:-L$sdk/lib -lkvbreg32" "lib:$sdk/lib/kvbreg32.lib"; do
  tag=${build_as%%:*}
  dir=$scratch/run_$tag
  mkdir -p "$dir"
  # shellcheck disable=SC2086 # the link arguments are split on purpose
  if ! "$cc" "${cflags[@]}" "$source/tests/sdk/caller.c" -o "$dir/caller.exe" ${build_as#*:} -lversion; then
    echo "[$tag] caller.c does not build against the installed SDK"; fail=1; continue
  fi
  got=$("$objdump" -p "$dir/caller.exe" | awk '
    /DLL Name:/ {on = (tolower($3) == "kvbreg32.dll"); next}
    on && /^\t[0-9a-f]+\t/ {print $NF; next}
    on && !/^\t/ {on = 0}' | LC_ALL=C sort)
  if [ "$got" != "$want_calls" ]; then
    echo "[$tag] caller.exe's imports from kvbreg32.dll differ:"
    echo "want:"; echo "$want_calls"; echo "got:"; echo "$got"; fail=1
  fi
  cp "$sdk/bin/kvbreg32.dll" "$dir/" || { fail=1; continue; }
  (cd "$dir" && "$wine_run" ./caller.exe) 2>&1 | tr -d '\r' | sed "s/^/[$tag] /"
  rc=${PIPESTATUS[0]}
  if [ "$rc" != 0 ]; then echo "[$tag] caller.exe exited with $rc"; fail=1; fi
done

[ $fail = 0 ] && echo "the installed SDK works for a C caller (both import libraries)"
exit $fail
