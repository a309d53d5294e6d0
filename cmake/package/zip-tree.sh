#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Packs a folder into a zip that the same files always give byte for byte: every file
# under FOLDER/NAME by its path from FOLDER, in C-locale order, each stamped EPOCH (in UTC,
# the zip's DOS times have no zone), with no extra fields (zip -X: no Unix times, owners or
# change time) and no entries for the folders themselves.
# usage: zip-tree.sh FOLDER NAME ZIP EPOCH   (the files' times are set to EPOCH)
set -eu
if [ $# -ne 4 ]; then
  echo "usage: $0 FOLDER NAME ZIP EPOCH" >&2
  exit 2
fi
folder=$1 name=$2 zip=$3 epoch=$4
case $zip in /*) ;; *) zip=$PWD/$zip ;; esac
rm -f "$zip"
cd "$folder"
find "$name" -type f -exec touch -d "@$epoch" {} +
find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -q -@ "$zip"
