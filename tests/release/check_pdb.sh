#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PDBs that Windows debuggers load for the shipped files, read with llvm-pdbutil:
#   every file's CodeView debug entry names NAME.pdb by its file name alone, and its GUID and
#   age are the PDB's own;
#   every export of the DLL has a public function symbol at its address, inside a line block;
#   every source file of the DLL has line information (its internal functions too);
#   the source paths are relative, and no path of the folders it was built in is left.
# usage: check_pdb.sh SOURCE_DIR BUILD_DIR OBJDUMP DLL [PROGRAM...]
#   KVB_DLL_SOURCES: the DLL's C++ sources, relative to SOURCE_DIR, separated by ",".
set -u
if [ $# -lt 4 ]; then
  echo "usage: $0 SOURCE_DIR BUILD_DIR OBJDUMP DLL [PROGRAM...]" >&2
  exit 2
fi
source=$1 build=$2 objdump=$3 dll=$4
shift 3
fail=0

# The GUID as the PDB prints it, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, from the debug entry's
# bytes: the first three fields are little-endian.
entry_guid() {
  llvm-readobj --coff-debug-directory "$1" | sed -n 's/^ *PDBGUID: (\(.*\))$/\1/p' | awk '{
    printf "{%s%s%s%s-%s%s-%s%s-%s%s-%s%s%s%s%s%s}\n", $4, $3, $2, $1, $6, $5, $8, $7, $9, $10, $11, $12, $13, $14, $15, $16 }'
}

for bin in "$@"; do
  name=$(basename "$bin")
  pdb=${bin%.*}.pdb
  if [ ! -s "$pdb" ]; then echo "$name: no $(basename "$pdb") beside it"; fail=1; continue; fi
  named=$(llvm-readobj --coff-debug-directory "$bin" | sed -n 's/^ *PDBFileName: //p')
  [ "$named" = "$(basename "$pdb")" ] || { echo "$name: the debug entry names \"$named\", not $(basename "$pdb")"; fail=1; }
  summary=$(llvm-pdbutil dump -summary "$pdb")
  pdb_guid=$(printf '%s\n' "$summary" | sed -n 's/^ *GUID: //p')
  pdb_age=$(printf '%s\n' "$summary" | sed -n 's/^ *Age: //p')
  guid=$(entry_guid "$bin")
  age=$(llvm-readobj --coff-debug-directory "$bin" | sed -n 's/^ *PDBAge: //p')
  if [ -z "$guid" ] || [ "$guid" != "$pdb_guid" ] || [ "$age" != "$pdb_age" ]; then
    echo "$name: debug entry $guid age $age, PDB $pdb_guid age $pdb_age"; fail=1
  fi
  # No path of the machine's folders: neither the source tree's nor the build tree's, in
  # either slash.
  for dir in "$source" "$build"; do
    if strings -n 4 "$pdb" | grep -qF -e "$dir" -e "${dir//\//\\}"; then
      echo "$name: the PDB names $dir:"; strings -n 4 "$pdb" | grep -F -e "$dir" -e "${dir//\//\\}" | head -3; fail=1
    fi
  done
done

# Hexadecimal text to a number, in any awk.
hex='function hex(s,  i, n) { s = toupper(s); sub(/^0X/, "", s); n = 0
  for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1
  return n }'
# The DLL's exports: name and address (RVA) from the export table.
pdb=${dll%.*}.pdb
exports=$("$objdump" -p "$dll" | awk '
  /^Export Address Table -- Ordinal Base/ {base = $NF; t = 1; next}
  t && /Export RVA/ {gsub(/[\[\]]/, " "); rva[$3] = $4; next}
  t && /^\[Ordinal\/Name Pointer\] Table/ {n = 1; next}
  n && /^\t\[/ {gsub(/[\[\]]/, " "); print $2, rva[$1 + base]; next}
  n && !/^\t/ {n = 0}')
[ -n "$exports" ] || { echo "no exports read from $dll"; exit 1; }
# Section number -> RVA, for the PDB's section:offset addresses.
sections=$(llvm-readobj --sections "$dll" | awk '/Number:/ {n = $2} /VirtualAddress:/ {print n, $2}')
# Public function symbols, as "RVA NAME" with the stdcall decoration taken off.
publics=$(llvm-pdbutil dump -publics "$pdb" | awk -v secs="$sections" "$hex"'
  BEGIN { k = split(secs, s, "\n"); for (i = 1; i <= k; i++) { split(s[i], f, " "); va[f[1] + 0] = hex(f[2]) } }
  /S_PUB32/ { name = $NF; gsub(/`/, "", name); next }
  /flags = function/ { split($NF, a, ":"); printf "%x %s\n", va[a[1] + 0] + a[2], name }' |
  sed -E 's/ _?([A-Za-z0-9_]+)@[0-9]+$/ \1/; s/ _([A-Za-z0-9_]+)$/ \1/')
# Line blocks, as "START END FILE" in RVAs.
lines=$(llvm-pdbutil dump -l "$pdb" | awk -v secs="$sections" "$hex"'
  BEGIN { k = split(secs, s, "\n"); for (i = 1; i <= k; i++) { split(s[i], f, " "); va[f[1] + 0] = hex(f[2]) } }
  /^[^ ].* \(MD5: / { file = $1; next }
  /^Mod / { file = "" ; next }
  /^  [0-9A-F]+:[0-9A-F]+-[0-9A-F]+,/ {
    split($1, r, /[:,-]/); sec = va[hex(r[1])]
    printf "%x %x %s\n", sec + hex(r[2]), sec + hex(r[3]), file }')
while read -r fn rva; do
  rva=$(printf '%x' "$((0x$rva))")
  grep -qx "$rva $fn" <<<"$publics" || { echo "export $fn (RVA $rva): no public function symbol there"; fail=1; }
  file=$(awk -v a="$((0x$rva))" "$hex"'{ if (hex($1) <= a && a <= hex($2)) { print $3; exit } }' <<<"$lines")
  case $file in
    src\\*) ;;
    "") echo "export $fn (RVA $rva): no line information"; fail=1 ;;
    *) echo "export $fn (RVA $rva): its lines name $file, not a relative src\\ path"; fail=1 ;;
  esac
done <<<"$exports"
# Every source of the DLL, by its relative path, has line blocks.
files=$(awk '{print $3}' <<<"$lines" | sort -u)
IFS=, read -r -a srcs <<<"${KVB_DLL_SOURCES:-}"
[ ${#srcs[@]} -gt 0 ] || { echo "no sources given (KVB_DLL_SOURCES)"; fail=1; }
for f in "${srcs[@]}"; do
  grep -qxF "${f//\//\\}" <<<"$files" || { echo "$f: no line information in $(basename "$pdb")"; fail=1; }
done
[ $fail = 0 ] && echo "$*: PDBs named by file name, GUID and age matched; $(wc -l <<<"$exports") exports with public symbols and lines; ${#srcs[@]} sources with lines, all relative"
exit $fail
