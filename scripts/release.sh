#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds both trees without the tests and makes the release into DIST (build/dist when not
# given): the zip, SHA256SUMS and SHA256SUMS.unsigned (cmake/package/release.sh). Signed when
# the environment names a certificate (cmake/package/sign.sh lists the variables); stamped
# with the last commit's time, or SOURCE_DATE_EPOCH when set, so that the same commit gives
# the same bytes in any folder.
# usage: release.sh [DIST]
set -eu
cd "$(dirname "$0")/.."
bash scripts/build.sh -DBUILD_TESTING=OFF
bash build/package/release.sh "${1:-$PWD/build/dist}"
