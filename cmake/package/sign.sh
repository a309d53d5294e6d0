#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Signs Windows programs and DLLs in place (Authenticode, SHA-256, osslsigncode), with the
# certificate the environment names; with none named, signs nothing and says so in one line.
# usage: sign.sh EPOCH FILE...   EPOCH ("-" for none) is the signing time, so that the same
# files signed with the same key give the same bytes.
#   KVB_SIGN_PFX             a PKCS#12 file with the certificate (and its chain) and the key,
#   KVB_SIGN_PASSWORD_FILE   the file holding its password (or the token's PIN), if it has one;
# or, for a key on a hardware token:
#   KVB_SIGN_PKCS11_MODULE   the token's PKCS#11 module (KVB_SIGN_PKCS11_ENGINE: OpenSSL's
#                            engine, when it is not where osslsigncode looks),
#   KVB_SIGN_KEY             the key's PKCS#11 URI,
#   KVB_SIGN_CERT            the certificate (and its chain), PEM or DER.
# A time stamp, optional: KVB_SIGN_TIMESTAMP_URL (an RFC 3161 server), or osslsigncode's own
# authority (KVB_SIGN_TSA_CERTS and KVB_SIGN_TSA_KEY, stamping EPOCH), which needs no network.
set -eu
epoch=$1
shift
args=(-h sha256 -n kvbreg32)
if [ -n "${KVB_SIGN_PFX:-}" ]; then
  args+=(-pkcs12 "$KVB_SIGN_PFX")
elif [ -n "${KVB_SIGN_PKCS11_MODULE:-}" ]; then
  args+=(-pkcs11module "$KVB_SIGN_PKCS11_MODULE" -key "${KVB_SIGN_KEY:?KVB_SIGN_KEY names the key on the token}"
         -certs "${KVB_SIGN_CERT:?KVB_SIGN_CERT names the certificate}")
  [ -z "${KVB_SIGN_PKCS11_ENGINE:-}" ] || args+=(-pkcs11engine "$KVB_SIGN_PKCS11_ENGINE")
else
  echo "release: not signed (neither KVB_SIGN_PFX nor KVB_SIGN_PKCS11_MODULE is set)"
  exit 0
fi
[ -z "${KVB_SIGN_PASSWORD_FILE:-}" ] || args+=(-readpass "$KVB_SIGN_PASSWORD_FILE")
[ "$epoch" = - ] || args+=(-time "$epoch")
if [ -n "${KVB_SIGN_TIMESTAMP_URL:-}" ]; then
  args+=(-ts "$KVB_SIGN_TIMESTAMP_URL")
elif [ -n "${KVB_SIGN_TSA_CERTS:-}" ]; then
  args+=(-TSA-certs "$KVB_SIGN_TSA_CERTS" -TSA-key "${KVB_SIGN_TSA_KEY:?KVB_SIGN_TSA_KEY names the authority key}")
  [ "$epoch" = - ] || args+=(-TSA-time "$epoch")
fi
for f in "$@"; do
  if ! out=$(osslsigncode sign "${args[@]}" -in "$f" -out "$f.signed" 2>&1); then
    echo "signing $f failed:"; echo "$out"; rm -f "$f.signed"; exit 1
  fi
  # Written over the file, which keeps its mode.
  cat "$f.signed" >"$f"
  rm -f "$f.signed"
done
echo "release: signed $# files"
