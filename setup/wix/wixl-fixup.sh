#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets on a package built by wixl from kvbreg32.wxi what wixl leaves out: the shared
# components' SharedDllRefCount attribute (8, with 256 for a 64-bit component) and the
# rollback actions' type (a program from an installed file, 18; rollback, 256 + 1024;
# without impersonation, 2048; its exit code ignored, 64). WiX's own tools need none of it.
# usage: wixl-fixup.sh PACKAGE.msi   (msibuild, from msitools, on the PATH)
set -eu
msi=$1
for component in Kvbreg32Dll Kvbreg32Tool; do
  attributes=$(msiinfo export "$msi" Component | awk -F'\t' -v c="$component" '$1 == c {print $4}')
  [ -n "$attributes" ] || { echo "$msi has no component $component" >&2; exit 1; }
  msibuild "$msi" -q "UPDATE Component SET Attributes = $((attributes | 8)) WHERE Component = '$component'"
done
for action in Kvbreg32RegisterRollback Kvbreg32UnregisterRollback; do
  msibuild "$msi" -q "UPDATE CustomAction SET Type = $((18 + 64 + 256 + 1024 + 2048)) WHERE Action = '$action'"
done
