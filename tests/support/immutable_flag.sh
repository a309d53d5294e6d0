# SPDX-License-Identifier: MIT
# Sourced by the scripts that make a file or folder immutable on the host around one
# short run of a check (Wine lets root write a read-only file, so the host's flag stands
# in for it). `locked` names what is flagged now; unlock clears it, whatever happens.
locked=
unlock() {
  if [ -n "$locked" ]; then
    chattr -i "$locked"
    locked=
  fi
}
trap unlock EXIT
trap 'unlock; exit 1' INT TERM HUP
