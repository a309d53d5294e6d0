#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes a PE file's checksum (the optional header's CheckSum, as Windows' CheckSumMappedFile
# computes it: the file's 16-bit little-endian words summed with the carries folded back in,
# the field itself counted as zero, plus the file's length). lld leaves it zero; a signing
# tool computes it for the file it signs, and again for the file it takes the signature
# from, so a file that carries it already comes back from `osslsigncode remove-signature`
# byte for byte.
# usage: pe-checksum.sh FILE
set -eu
file=$1
le32() {   # offset
  od -An -v -tu4 -j "$1" -N 4 "$file" | tr -d ' '
}
field=$(($(le32 60) + 24 + 64))
size=$(stat -c %s "$file")
# od pads an odd last byte with a zero byte, as the sum does.
sum=$(od -An -v -tu2 "$file" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%.0f\n", s }')
# The field's own two words count as zero.
old_lo=$(od -An -v -tu2 -j "$field" -N 2 "$file" | tr -d ' ')
old_hi=$(od -An -v -tu2 -j "$((field + 2))" -N 2 "$file" | tr -d ' ')
sum=$((sum - old_lo - old_hi))
while [ $((sum >> 16)) -ne 0 ]; do
  sum=$(((sum & 0xffff) + (sum >> 16)))
done
sum=$(((sum + size) & 0xffffffff))
printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((sum & 255)) $(((sum >> 8) & 255)) $(((sum >> 16) & 255)) $(((sum >> 24) & 255)))" |
  dd of="$file" bs=1 seek="$field" conv=notrunc status=none
