#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed SDK, as a C program outside this tree uses it: install into a scratch
# prefix, check the layout, build caller.c against nothing but the installed include/ and
# lib/ (once with each import library, once through the CMake package, once through
# pkg-config), build bare_caller.c as Microsoft's tools would (clang for the Microsoft ABI,
# lld-link with /safeseh, no C runtime; once bound at load time, once delay-loaded), run
# each build under Wine beside the installed DLL, build the shipped examples through the
# CMake package, and check that the release zip holds the same files and runs the caller.
# The SDK holds a 32-bit half (bin/, lib/) and a 64-bit one (bin/x64/, lib/x64/); the test
# checks the layout of both and builds and runs the callers of one, KVB_SDK_ARCH (x86 or
# x64, with CC and the Wine prefix of that bitness). The SDK is the install of KVB_SDK_TREE
# (the 32-bit build tree, which takes in the 64-bit half), BUILD_DIR when unset;
# KVB_SDK_HALVES says which halves it holds ("x86" or "x86 x64").
# Each shipped file has its symbols beside it: NAME.pdb (KVB_SDK_SYMBOLS=pdb, a clang build,
# whose DLL the SDK ships as the build left it, the one the suite tests) or NAME.debug
# (KVB_SDK_SYMBOLS=debug, a GCC build, stripped as it is installed).
# usage: check_sdk.sh BUILD_DIR SOURCE_DIR VERSION CC WINE_RUN SCRATCH CMAKE OBJDUMP NM
# The Microsoft-format tools and the rest come in the environment: KVB_CLANG, KVB_LLD_LINK,
# KVB_LLVM_DLLTOOL, KVB_LLVM_READOBJ, KVB_OBJCOPY, KVB_PKG_CONFIG, KVB_TOOLCHAIN.
set -u
if [ $# -ne 9 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR VERSION CC WINE_RUN SCRATCH CMAKE OBJDUMP NM" >&2
  exit 2
fi
build=$1 source=$2 version=$3 cc=$4 wine_run=$5 scratch=$6 cmake=$7 objdump=$8 nm=$9
arch=${KVB_SDK_ARCH:-x86} tree=${KVB_SDK_TREE:-$build} halves=${KVB_SDK_HALVES:-x86} symbols=${KVB_SDK_SYMBOLS:-pdb}
# What differs between the halves: folder, module definition, Microsoft target and tools.
case $arch in
  x86) half= def=kvbreg32.def target=i686-w64-windows-gnu machine=i386 safeseh=/safeseh ;;
  x64) half=/x64 def=kvbreg32_x64.def target=x86_64-w64-windows-gnu machine=i386:x86-64 safeseh= ;;
  *) echo "KVB_SDK_ARCH is x86 or x64, not $arch"; exit 2 ;;
esac

# The scratch folder is wiped: it has to be somewhere inside the build tree.
case $scratch in
  "$build"/?*) ;;
  *) echo "scratch folder $scratch is not inside the build tree $build"; exit 2 ;;
esac
if ! { rm -rf "$scratch" && mkdir -p "$scratch"; }; then echo "cannot prepare $scratch"; exit 1; fi
# Unpacked into a folder whose path holds a blank, as under "My Documents".
sdk="$scratch/unpacked sdk"

if ! "$cmake" --install "$tree" --prefix "$sdk" >"$scratch/install.log" 2>&1; then
  echo "cmake --install failed (is the tree fully built?):"
  cat "$scratch/install.log"
  exit 1
fi

fail=0
# The whole layout: nothing missing, and nothing the SDK does not ship (test programs). The
# reference's HTML (doc/html/) is Doxygen's many files; of those, its index is asked for.
want_files=$({
  printf '%s\n' CHANGELOG.md LICENSE README.md include/kvbreg32.h include/kvbreg32_version.h \
    lib/cmake/kvbreg32/kvbreg32Config.cmake lib/cmake/kvbreg32/kvbreg32ConfigVersion.cmake \
    examples/CMakeLists.txt examples/README.md examples/scan_app.c examples/setup_step.c \
    setup/nsis/kvbreg32.nsh setup/wix/kvbreg32.wxi setup/wix/wixl-fixup.sh \
    setup/example/demo_scan.nsi setup/example/demo_scan.wxs cmake/mingw-i686.cmake cmake/mingw-x86_64.cmake
  for h in $halves; do
    d=; [ "$h" = x64 ] && d=/x64
    for f in kvbenrol.exe kvbreg.exe kvbreg32.dll; do
      printf '%s\n' "bin$d/$f"
      if [ "$symbols" = pdb ]; then printf '%s\n' "bin$d/${f%.*}.pdb"; else printf '%s\n' "bin$d/$f.debug"; fi
    done
    printf '%s\n' lib$d/kvbreg32.def lib$d/kvbreg32.lib lib$d/libkvbreg32.dll.a lib$d/pkgconfig/kvbreg32.pc
  done; } | LC_ALL=C sort)
all_files=$(cd "$sdk" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
got_files=$(printf '%s\n' "$all_files" | grep -v '^doc/html/')
if [ "$got_files" != "$want_files" ]; then
  echo "installed files differ:"; echo "want:"; echo "$want_files"; echo "got:"; echo "$got_files"; fail=1
fi
# Each half's machine: the DLL and the programs.
for h in $halves; do
  d=; format=COFF-i386; [ "$h" = x64 ] && d=/x64 format=COFF-x86-64
  for f in kvbreg32.dll kvbreg.exe kvbenrol.exe; do
    if [ -f "$sdk/bin$d/$f" ] &&
       ! "${KVB_LLVM_READOBJ:-llvm-readobj}" --file-headers "$sdk/bin$d/$f" | grep -q "Format: $format\$"; then
      echo "bin$d/$f is not $format"; fail=1
    fi
  done
done
# The documents a company reads before it ships the DLL: the licence, the SDK's own README
# (not the project's), and the reference made from the header, which documents every export;
# and the setup pieces as they are in the source.
for f in include/kvbreg32.h:include/kvbreg32.h lib$half/kvbreg32.def:src/api/$def LICENSE:LICENSE \
         README.md:docs/sdk-readme.md setup/nsis/kvbreg32.nsh:setup/nsis/kvbreg32.nsh \
         setup/wix/kvbreg32.wxi:setup/wix/kvbreg32.wxi; do
  if [ -f "$sdk/${f%%:*}" ] && ! cmp -s "$sdk/${f%%:*}" "$source/${f#*:}"; then
    echo "installed ${f%%:*} differs from ${f#*:}"; fail=1
  fi
done
if [ ! -f "$sdk/doc/html/index.html" ]; then
  echo "the SDK has no reference (doc/html/index.html)"; fail=1
else
  for call in InstallLaunchApp RegisterLaunchApp UnregisterLaunchApp PushLaunchPending SetPollingState \
              IsAppAlone CheckPollingState LaunchApplication LaunchExe UpdateButtonSupport InstallLaunchAppW \
              RegisterLaunchAppW UnregisterLaunchAppW PushLaunchPendingW IsAppAloneW LaunchApplicationW LaunchExeW; do
    grep -qF "$call" "$sdk"/doc/html/*.html || { echo "the reference does not document $call"; fail=1; }
  done
fi
[ $fail = 0 ] || exit 1

# The example installers build from the SDK alone, with the commands their own heads give,
# run in their folder, the application's program (any program stands in for it) the one
# thing put in; the installers themselves are run by tests/setup.
examples=$sdk/setup/example
app=../../bin$half/kvbenrol.exe
if [ "$arch" = x64 ]; then
  nsis_cmd=$(sed -n 's/^;   \(makensis .* -DX64 .*\)$/\1/p' "$examples/demo_scan.nsi")
else
  nsis_cmd=$(sed -n 's/^;   \(makensis .*\)$/\1/p' "$examples/demo_scan.nsi" | grep -v -- -DX64)
fi
nsis_cmd=${nsis_cmd//path\/to\/demoscan64.exe/$app}
nsis_cmd=${nsis_cmd//path\/to\/demoscan.exe/$app}
# The wixl command, its continued lines joined; a 64-bit one as the head's words change it.
wixl_cmd=$(sed -n '/^    wixl /,/ demo_scan.wxs$/p' "$examples/demo_scan.wxs" | sed 's/\\$//' | tr '\n' ' ')
wixl_cmd=${wixl_cmd//path\/to\/demoscan.exe/$app}
if [ "$arch" = x64 ]; then
  wixl_cmd=${wixl_cmd/-D KvbWin64=no/-a x64 -D KvbWin64=yes}
  wixl_cmd=${wixl_cmd/-D KvbBin=..\/..\/bin /-D KvbBin=..\/..\/bin\/x64 }
fi
fixup_cmd=$(sed -n 's/^    \(bash \.\.\/wix\/wixl-fixup\.sh demo_scan\.msi\) .*/\1/p' "$examples/demo_scan.wxs")
if [ -z "$nsis_cmd" ] || [ -z "$wixl_cmd" ] || [ -z "$fixup_cmd" ]; then
  echo "the example installers' heads give no command: [$nsis_cmd] [$wixl_cmd] [$fixup_cmd]"; fail=1
fi
if ! (cd "$examples" && eval "${nsis_cmd/makensis /makensis -V1 }") >"$scratch/makensis.log" 2>&1 || [ ! -f "$examples/demo_scan_setup.exe" ]; then
  echo "the SDK's NSIS example does not build with its own command ($nsis_cmd):"; cat "$scratch/makensis.log"; fail=1
fi
if ! (cd "$examples" && eval "$wixl_cmd" && eval "$fixup_cmd") >"$scratch/wixl.log" 2>&1 || [ ! -f "$examples/demo_scan.msi" ]; then
  echo "the SDK's Windows Installer example does not build with its own command ($wixl_cmd):"; cat "$scratch/wixl.log"
  fail=1
fi
# What they built is no file of the SDK's.
rm -f "$examples/demo_scan_setup.exe" "$examples/demo_scan.msi"

# What Microsoft's compiler references for the header's declarations: __imp_ + the
# decorated C name on x86 (stdcall _Name@bytes, cdecl _Name), + the plain name on x64.
if [ "$arch" = x86 ]; then
  want_imp="__imp__InstallLaunchApp@8
__imp__RegisterLaunchApp@16
__imp__UnregisterLaunchApp@4
__imp__PushLaunchPending@4
__imp__SetPollingState@4
__imp__IsAppAlone@4
__imp__CheckPollingState
__imp__LaunchApplication@4
__imp__LaunchExe@4
__imp__UpdateButtonSupport@16
__imp__InstallLaunchAppW@8
__imp__RegisterLaunchAppW@16
__imp__UnregisterLaunchAppW@4
__imp__PushLaunchPendingW@4
__imp__IsAppAloneW@4
__imp__LaunchApplicationW@4
__imp__LaunchExeW@4
__imp__LaunchApplicationEx@12
__imp__LaunchApplicationExW@12
__imp__GetButtonPress@12
__imp__GetButtonPressW@12"
else
  want_imp="__imp_InstallLaunchApp
__imp_RegisterLaunchApp
__imp_UnregisterLaunchApp
__imp_PushLaunchPending
__imp_SetPollingState
__imp_IsAppAlone
__imp_CheckPollingState
__imp_LaunchApplication
__imp_LaunchExe
__imp_UpdateButtonSupport
__imp_InstallLaunchAppW
__imp_RegisterLaunchAppW
__imp_UnregisterLaunchAppW
__imp_PushLaunchPendingW
__imp_IsAppAloneW
__imp_LaunchApplicationW
__imp_LaunchExeW
__imp_LaunchApplicationEx
__imp_LaunchApplicationExW
__imp_GetButtonPress
__imp_GetButtonPressW"
fi
defined=$("$nm" --defined-only "$sdk/lib$half/kvbreg32.lib" | awk '{print $NF}') \
  || { echo "nm cannot read kvbreg32.lib"; exit 1; }
for s in $want_imp; do
  printf '%s\n' "$defined" | grep -qxF -- "$s" || { echo "kvbreg32.lib does not define $s"; fail=1; }
done

# The functions caller.c calls, as the program must import them: by name, undecorated.
want_calls="CheckPollingState
GetButtonPress
InstallLaunchApp
InstallLaunchAppW
IsAppAlone
IsAppAloneW
LaunchApplicationEx
RegisterLaunchApp
UnregisterLaunchApp
UnregisterLaunchAppW"
cflags=(-std=c99 -Wall -Wextra -Werror -pedantic -I"$sdk/include" "-DEXPECTED_VERSION=\"$version\"")
# The wide-character calls by their plain names: unicode_caller.c compiled with UNICODE.
if ! "$cc" "${cflags[@]}" -DUNICODE -c "$source/tests/sdk/unicode_caller.c" -o "$scratch/unicode_caller.o"; then
  echo "unicode_caller.c does not compile with UNICODE against the installed SDK"; fail=1
fi
# Each import library; the .lib is given by path with no -L, so it is the only import library.
for tag in dlla lib; do
  if [ $tag = dlla ]; then link=(-L"$sdk/lib$half" -lkvbreg32); else link=("$sdk/lib$half/kvbreg32.lib"); fi
  dir=$scratch/run_$tag
  mkdir -p "$dir"
  if ! "$cc" "${cflags[@]}" "$source/tests/sdk/caller.c" "$scratch/unicode_caller.o" -o "$dir/caller.exe" "${link[@]}" \
       -lversion; then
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
  cp "$sdk/bin$half/kvbreg32.dll" "$dir/" || { fail=1; continue; }
  (cd "$dir" && "$wine_run" ./caller.exe) 2>&1 | tr -d '\r' | sed "s/^/[$tag] /"
  rc=${PIPESTATUS[0]}
  if [ "$rc" != 0 ]; then echo "[$tag] caller.exe exited with $rc"; fail=1; fi
done

clang=${KVB_CLANG:-clang} lld_link=${KVB_LLD_LINK:-lld-link} llvm_dlltool=${KVB_LLVM_DLLTOOL:-llvm-dlltool}
readobj=${KVB_LLVM_READOBJ:-llvm-readobj} objcopy=${KVB_OBJCOPY:-objcopy}
pkg_config=${KVB_PKG_CONFIG:-pkg-config} toolchain=${KVB_TOOLCHAIN:-}

# Runs a built caller beside a copy of the DLL; the caller's exit code is its failure count.
run_caller() {   # tag dir exe dll
  if [ "$4" != "$2/kvbreg32.dll" ]; then cp "$4" "$2/" || { fail=1; return; }; fi
  (cd "$2" && "$wine_run" "./$3") 2>&1 | tr -d '\r' | sed "s/^/[$1] /"
  local rc=${PIPESTATUS[0]}
  if [ "$rc" != 0 ]; then echo "[$1] $3 exited with $rc"; fail=1; fi
}

# The shipped binaries are stripped; each names its symbols' file. A PDB is named by the
# CodeView debug entry, by its file name alone (the PDB test checks its contents), and the
# files are those of the build tree, byte for byte: what ships is what the suite tested.
for f in kvbreg32.dll kvbreg.exe kvbenrol.exe; do
  bin=$sdk/bin$half/$f
  if "$objdump" -h "$bin" | grep -q '\.debug_'; then echo "bin/$f is not stripped"; fail=1; fi
  if [ "$symbols" = pdb ]; then
    pdb=$("$readobj" --coff-debug-directory "$bin" | sed -n 's/^ *PDBFileName: //p')
    [ "$pdb" = "${f%.*}.pdb" ] || { echo "bin/$f's debug entry names the PDB \"$pdb\", not ${f%.*}.pdb"; fail=1; }
    [ -s "$sdk/bin$half/${f%.*}.pdb" ] || { echo "no bin/${f%.*}.pdb"; fail=1; }
    built=$build/bin/$f
    cmp -s "$bin" "$built" || { echo "bin$half/$f differs from the tested $built"; fail=1; }
    continue
  fi
  if ! "$objdump" -h "$bin.debug" 2>/dev/null | grep -q '\.debug_info'; then
    echo "bin/$f.debug holds no debug information"; fail=1
  fi
  rm -f "$scratch/debuglink"
  "$objcopy" --dump-section .gnu_debuglink="$scratch/debuglink" "$bin" "$scratch/dump.tmp" 2>/dev/null
  if ! grep -qaF "$f.debug" "$scratch/debuglink" 2>/dev/null; then
    echo "bin/$f does not name $f.debug in a .gnu_debuglink"; fail=1
  fi
done

# Microsoft's way: no C runtime, import libraries of the system DLLs made from a few lines
# of .def; on x86 SafeSEH-marked objects and /safeseh (x64 has table-based unwinding instead).
ms=$scratch/ms
mkdir -p "$ms"
printf '%s\n' "LIBRARY kernel32.dll" EXPORTS ExitProcess@4 GetStdHandle@4 WriteFile@20 lstrlenA@4 \
  lstrcatA@8 GetWindowsDirectoryA@8 DeleteFileA@4 GetLastError@0 GetModuleHandleA@4 LoadLibraryA@4 \
  GetProcAddress@8 >"$ms/kernel32.def"
printf '%s\n' "LIBRARY user32.dll" EXPORTS RegisterWindowMessageA@4 >"$ms/user32.def"
# No decoration on x64.
[ "$arch" = x64 ] && sed -i 's/@[0-9]*$//' "$ms/kernel32.def" "$ms/user32.def"
for dll in kernel32 user32; do
  "$llvm_dlltool" -m "$machine" -k -d "$ms/$dll.def" -D "$dll.dll" -l "$ms/$dll.lib" || { echo "llvm-dlltool: $dll.lib"; fail=1; }
done
IFS=. read -r major minor patch <<<"$version"
want_ms_calls="CheckPollingState
GetButtonPress
InstallLaunchApp
InstallLaunchAppW
IsAppAlone
IsAppAloneW
UnregisterLaunchApp
UnregisterLaunchAppW"
for variant in bound delayed; do
  tag=lld-link-$variant dir=$ms/$variant
  mkdir -p "$dir"
  defs=(-DEXPECTED_MAJOR="$major" -DEXPECTED_MINOR="$minor" -DEXPECTED_PATCH="$patch")
  link_extra=()
  if [ $variant = delayed ]; then defs+=(-DDELAY_LOADED); link_extra=(/delayload:kvbreg32.dll); fi
  if ! "$clang" --target="$target" -c -O2 -std=c99 -Wall -Wextra -Werror -I"$sdk/include" "${defs[@]}" \
       "$source/tests/sdk/bare_caller.c" -o "$dir/caller.obj" ||
     ! "$clang" --target="$target" -c -O2 -std=c99 -Wall -Wextra -Werror -I"$sdk/include" -DUNICODE \
       "$source/tests/sdk/unicode_caller.c" -o "$dir/unicode_caller.obj"; then
    echo "[$tag] bare_caller.c or unicode_caller.c does not compile"; fail=1; continue
  fi
  # shellcheck disable=SC2086 # $safeseh is one option or none
  if ! "$lld_link" /nologo $safeseh /entry:entry /subsystem:console /nodefaultlib /out:"$dir/caller.exe" \
       "$dir/caller.obj" "$dir/unicode_caller.obj" "$sdk/lib$half/kvbreg32.lib" "$ms/kernel32.lib" "$ms/user32.lib" "${link_extra[@]}"; then
    echo "[$tag] lld-link refuses the SDK's kvbreg32.lib"; fail=1; continue
  fi
  # The kvbreg32.dll imports, as "Import NAME" or "DelayImport NAME" lines.
  imports=$("$readobj" --coff-imports "$dir/caller.exe" | awk '
    /^(Delay)?Import \{/ {kind = $1; dll = ""; next}
    /^ *Name: / {dll = tolower($2); next}
    /^ *Symbol: / && dll == "kvbreg32.dll" {print kind, $2}' | LC_ALL=C sort)
  kind=Import; [ $variant = delayed ] && kind=DelayImport
  want=$(printf '%s\n' "$want_ms_calls" | sed "s/^/$kind /")
  if [ "$imports" != "$want" ]; then
    echo "[$tag] caller.exe's imports from kvbreg32.dll differ:"
    echo "want:"; echo "$want"; echo "got:"; echo "$imports"; fail=1
  fi
  run_caller "$tag" "$dir" caller.exe "$sdk/bin$half/kvbreg32.dll"
done

# The CMake package: a consumer found through find_package, and one refused (wrong bitness,
# another major version) at configure time.
# consumer TAG DIR WHAT CMAKE_ARGS...: the consumer project configured with the arguments into
# DIR, built, and its caller run beside the SDK's DLL; WHAT names the case when it does not build.
consumer() {
  local tag=$1 dir=$2 what=$3
  shift 3
  if "$cmake" -S "$source/tests/sdk/consumer" -B "$dir" "$@" -DCALLER_DIR="$source/tests/sdk" \
       >"$dir.log" 2>&1 && "$cmake" --build "$dir" >>"$dir.log" 2>&1; then
    run_caller "$tag" "$dir" caller.exe "$sdk/bin$half/kvbreg32.dll"
    # The programs the package names as imported targets, put beside the caller by the
    # project: those of its bitness.
    for f in kvbreg.exe kvbenrol.exe; do
      cmp -s "$dir/$f" "$sdk/bin$half/$f" || { echo "[$tag] the imported target did not give bin$half/$f"; fail=1; }
    done
  else
    echo "[$tag] the consumer does not build$what:"; cat "$dir.log"; fail=1
  fi
}
sdk_toolchain="$sdk/cmake/mingw-$([ "$arch" = x64 ] && echo x86_64 || echo i686).cmake"
if [ -n "$toolchain" ]; then
  consumer find_package "$scratch/find_package" "" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$sdk"
  # The toolchain file the SDK ships for the examples, as its README names it.
  consumer sdk_toolchain "$scratch/sdk_toolchain" " with the SDK's own toolchain file" \
    -DCMAKE_TOOLCHAIN_FILE="$sdk_toolchain" -DCMAKE_PREFIX_PATH="$sdk"
  # A toolchain file that searches packages only inside its root finds nothing through
  # CMAKE_PREFIX_PATH outside it; the package's own folder, named as kvbreg32_DIR, serves.
  rooted=$scratch/rooted-toolchain.cmake
  printf '%s\n' "include(\"$toolchain\")" "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)" >"$rooted"
  consumer kvbreg32_DIR "$scratch/find_package_dir" " with a root-only toolchain file" \
    -DCMAKE_TOOLCHAIN_FILE="$rooted" -Dkvbreg32_DIR="$sdk/lib/cmake/kvbreg32"
else
  echo "no toolchain file given (KVB_TOOLCHAIN)"; fail=1
fi
# The shipped examples, configured as their README says, with the toolchain file it names.
if ! { "$cmake" -S "$sdk/examples" -B "$scratch/examples" -DCMAKE_TOOLCHAIN_FILE="$sdk_toolchain" \
         -DCMAKE_PREFIX_PATH="$sdk" && "$cmake" --build "$scratch/examples"; } >"$scratch/examples.log" 2>&1 ||
   [ ! -f "$scratch/examples/scan_app.exe" ]; then
  echo "[examples] the shipped examples do not build as their README says:"; cat "$scratch/examples.log"; fail=1
fi
# pointer size | version asked for | what configuring says (empty: it must succeed)
probes="4|1.0|
4|$major|
4|$((major + 1)).0|The following configuration files were considered but not accepted
4|0.9|The following configuration files were considered but not accepted"
case " $halves " in
  *" x64 "*) probes+=$'\n'"8|1.0|" ;;
  *) probes+=$'\n'"8|1.0|holds the 32-bit (x86) DLL only; this project builds 64-bit code" ;;
esac
while IFS='|' read -r size asked says; do
  out=$("$cmake" -S "$source/tests/sdk/probe" -B "$scratch/probe_${size}_$asked" -DCMAKE_PREFIX_PATH="$sdk" \
        -DPROBE_POINTER_SIZE="$size" -DPROBE_VERSION="$asked" 2>&1)
  rc=$?
  d=; [ "$size" = 8 ] && d=/x64
  if [ -z "$says" ]; then
    if [ $rc != 0 ] || ! grep -qF "kvbreg32 $version: $sdk/bin$d/kvbreg32.dll $sdk/lib$d/libkvbreg32.dll.a" <<<"$out"; then
      echo "[package] a ${size}-byte-pointer project asking for $asked is not given the SDK:"; echo "$out"; fail=1
    fi
  elif [ $rc = 0 ] || ! tr -s ' \n' ' ' <<<"$out" | grep -qF "$says"; then
    echo "[package] a ${size}-byte-pointer project asking for $asked is not refused with \"$says\":"; echo "$out"; fail=1
  fi
done <<<"$probes"

# pkg-config, from the installed tree's lib/pkgconfig (lib/x64/pkgconfig) alone.
pcdir=$scratch/pkg-config
mkdir -p "$pcdir"
pclib=$sdk/lib$half/pkgconfig
if flags=$(PKG_CONFIG_PATH="" PKG_CONFIG_LIBDIR="$pclib" "$pkg_config" --cflags --libs kvbreg32) &&
   pc_version=$(PKG_CONFIG_PATH="" PKG_CONFIG_LIBDIR="$pclib" "$pkg_config" --modversion kvbreg32); then
  [ "$pc_version" = "$version" ] || { echo "[pkg-config] version $pc_version, not $version"; fail=1; }
  # As the SDK's README gives it: pkg-config writes the blank in the SDK's path escaped, and
  # only the shell's own reading (eval) takes the escape; a plain $(...) splits the path.
  eval "pc_flags=($flags)"
  if "$cc" "${cflags[@]}" "$source/tests/sdk/caller.c" "$scratch/unicode_caller.o" -o "$pcdir/caller.exe" \
       "${pc_flags[@]}" -lversion; then
    run_caller pkg-config "$pcdir" caller.exe "$sdk/bin$half/kvbreg32.dll"
  else
    echo "[pkg-config] caller.c does not build with: $flags"; fail=1
  fi
else
  echo "[pkg-config] kvbreg32.pc is not found or not usable in $pclib"; fail=1
fi

# The release zip, unsigned: the installed files, byte for byte, under a folder of its own
# name, which says the halves it holds (kvbreg32-VERSION-windows-x86-x64), with SHA256SUMS and
# SHA256SUMS.unsigned beside it; the Microsoft-built caller runs from its bin/.
zipname=kvbreg32-$version-windows-$(printf '%s' "$halves" | tr ' ' '-')
if env -u KVB_SIGN_PFX -u KVB_SIGN_PKCS11_MODULE bash "$tree/package/release.sh" "$scratch/dist" >"$scratch/release.log" 2>&1 &&
   [ -f "$scratch/dist/$zipname.zip" ]; then
  mkdir -p "$scratch/unzipped"
  (cd "$scratch/unzipped" && "$cmake" -E tar xf "$scratch/dist/$zipname.zip")
  zipped=$scratch/unzipped/$zipname
  got_zip=$(cd "$zipped" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  if [ "$got_zip" != "$all_files" ]; then
    echo "[zip] $zipname.zip holds other files:"; echo "want:"; echo "$all_files"; echo "got:"; echo "$got_zip"; fail=1
  else
    for f in $all_files; do
      cmp -s "$sdk/$f" "$zipped/$f" || { echo "[zip] $f differs from the installed one"; fail=1; }
    done
  fi
  # The same pkg-config file names the unpacked tree: it is relocatable.
  zip_flags=$(PKG_CONFIG_PATH="" PKG_CONFIG_LIBDIR="$zipped/lib$half/pkgconfig" "$pkg_config" --cflags kvbreg32 2>&1)
  case $zip_flags in
    *"$zipped/lib$half/pkgconfig/.."*"/include"*|*"$zipped/include"*) ;;
    *) echo "[zip] its kvbreg32.pc does not name the unpacked tree: $zip_flags"; fail=1 ;;
  esac
  if [ -f "$ms/bound/caller.exe" ]; then
    cp "$ms/bound/caller.exe" "$zipped/bin$half/" &&
      run_caller zip "$zipped/bin$half" caller.exe "$zipped/bin$half/kvbreg32.dll"
  else
    echo "[zip] no Microsoft-built caller to run from it"; fail=1
  fi
  # SHA256SUMS names the zip and SHA256SUMS.unsigned, with their hashes, in the form sha256sum
  # checks; SHA256SUMS.unsigned every DLL and program of the zip (unsigned here, so as zipped).
  sums=$scratch/dist/SHA256SUMS
  if [ ! -f "$sums" ]; then
    echo "[zip] no SHA256SUMS beside $zipname.zip"; fail=1
  else
    [ "$(awk '{print $2}' "$sums" | tr '\n' ' ')" = "$zipname.zip SHA256SUMS.unsigned " ] ||
      { echo "[zip] SHA256SUMS names other files:"; cat "$sums"; fail=1; }
    (cd "$scratch/dist" && sha256sum --quiet -c SHA256SUMS) || { echo "[zip] SHA256SUMS does not match the zip"; fail=1; }
  fi
  want_pe=$(printf '%s\n' "$all_files" | grep -E '\.(dll|exe)$' | sed "s|^|$zipname/|")
  if [ "$(awk '{print $2}' "$scratch/dist/SHA256SUMS.unsigned" 2>/dev/null)" != "$want_pe" ]; then
    echo "[zip] SHA256SUMS.unsigned does not name each DLL and program:"; cat "$scratch/dist/SHA256SUMS.unsigned"; fail=1
  fi
  (cd "$scratch/unzipped" && sha256sum --quiet -c "$scratch/dist/SHA256SUMS.unsigned") ||
    { echo "[zip] SHA256SUMS.unsigned does not match the zipped files"; fail=1; }
else
  echo "[zip] the release did not make $zipname.zip:"; ls "$scratch/dist" 2>/dev/null; cat "$scratch/release.log"; fail=1
fi

[ $fail = 0 ] && echo "the installed SDK ($halves) and its zip work for $arch C callers (MinGW, Microsoft-style, find_package, pkg-config)"
exit $fail
