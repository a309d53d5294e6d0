#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The signed release, with a throwaway code-signing certificate (and a time-stamping one)
# from a throwaway authority, all made here by openssl:
#   unsigned, the release says so in one line; signed, every DLL and program of the zip
#   verifies (osslsigncode verify, against the authority), time-stamped too, and one changed
#   byte of a DLL's code (.text) fails it;
#   two signed releases of the same tree are the same, byte for byte, and hold the unsigned
#   release's other files unchanged;
#   `osslsigncode remove-signature` gives back each unsigned file, as SHA256SUMS.unsigned
#   names it;
#   the signed programs of each half run under Wine beside the signed DLL.
# usage: check_signing.sh TREE SCRATCH HALVES WINE_RUN VERSION
#   TREE: the 32-bit build tree that makes the release; HALVES: "x86" or "x86 x64".
set -u
if [ $# -ne 5 ]; then
  echo "usage: $0 TREE SCRATCH HALVES WINE_RUN VERSION" >&2
  exit 2
fi
tree=$1 scratch=$2 halves=$3 wine_run=$4 version=$5
case $scratch in
  */scratch_signing) ;;
  *) echo "scratch folder $scratch is not a scratch_signing folder"; exit 2 ;;
esac
if ! { rm -rf "$scratch" && mkdir -p "$scratch"; }; then echo "cannot prepare $scratch"; exit 1; fi
cd "$scratch"
name=kvbreg32-$version-windows-$(printf '%s' "$halves" | tr ' ' '-')
fail=0

# The authority and its two certificates, valid from 2000 to 2099 so that any commit's time
# lies inside them.
pki=$scratch/pki
mkdir -p "$pki"
touch "$pki/index.txt"
echo 01 >"$pki/serial"
cat >"$pki/ca.cnf" <<CNF
[ca]
default_ca = test
[test]
database = $pki/index.txt
new_certs_dir = $pki
serial = $pki/serial
default_md = sha256
policy = anything
unique_subject = no
[anything]
commonName = supplied
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,codeSigning
authorityKeyIdentifier = keyid
[tsa]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
authorityKeyIdentifier = keyid
CNF
issue() {   # name extensions [ca arguments...]
  local n=$1 ext=$2
  shift 2
  openssl req -new -newkey rsa:2048 -nodes -keyout "$pki/$n.key" -out "$pki/$n.csr" -subj "/CN=kvbreg32 test $n" &&
    openssl ca -batch -config "$pki/ca.cnf" "$@" -keyfile "$pki/ca.key" -in "$pki/$n.csr" -notext \
      -startdate 20000101000000Z -enddate 20991231000000Z -extensions "$ext" -out "$pki/$n.pem"
}
echo secret >"$pki/password"
if ! { issue ca root -selfsign && issue signer signer -cert "$pki/ca.pem" && issue tsa tsa -cert "$pki/ca.pem" &&
       openssl pkcs12 -export -inkey "$pki/signer.key" -in "$pki/signer.pem" -certfile "$pki/ca.pem" \
         -out "$pki/signer.pfx" -passout "file:$pki/password"; } >"$pki/openssl.log" 2>&1; then
  echo "openssl could not make the certificates:"; cat "$pki/openssl.log"; exit 1
fi

# release DIST [VARIABLE=VALUE...]: the tree's release into DIST, signed as the variables say.
release() {
  local dist=$1
  shift
  env -u KVB_SIGN_PFX -u KVB_SIGN_PKCS11_MODULE -u KVB_SIGN_TIMESTAMP_URL -u KVB_SIGN_TSA_CERTS "$@" \
    bash "$tree/package/release.sh" "$dist" >"$dist.log" 2>&1 || { echo "the release into $dist failed:"; cat "$dist.log"; exit 1; }
}
pfx=(KVB_SIGN_PFX="$pki/signer.pfx" KVB_SIGN_PASSWORD_FILE="$pki/password")
release unsigned
release signed "${pfx[@]}"
release signed_again "${pfx[@]}"
release stamped "${pfx[@]}" KVB_SIGN_TSA_CERTS="$pki/tsa.pem" KVB_SIGN_TSA_KEY="$pki/tsa.key"
said=$(grep -c '^release: not signed' unsigned.log)
[ "$said" = 1 ] || { echo "unsigned, the release does not say so in one line:"; cat unsigned.log; fail=1; }
for f in "$name.zip" SHA256SUMS SHA256SUMS.unsigned; do
  cmp -s "signed/$f" "signed_again/$f" || { echo "two signed releases differ in $f"; fail=1; }
done
cmp -s unsigned/SHA256SUMS.unsigned signed/SHA256SUMS.unsigned ||
  { echo "SHA256SUMS.unsigned of the signed release is not the unsigned release's"; fail=1; }

for dist in unsigned signed stamped; do
  mkdir -p "unzipped_$dist"
  unzip -q "$dist/$name.zip" -d "unzipped_$dist" || { echo "cannot unzip $dist/$name.zip"; exit 1; }
done
mapfile -t pe < <(awk '{print $2}' unsigned/SHA256SUMS.unsigned)
[ ${#pe[@]} -gt 0 ] || { echo "SHA256SUMS.unsigned names no file"; exit 1; }
# Each file the zip holds: a DLL or program signed, verified and given back unsigned, any
# other file the unsigned release's.
mapfile -t all < <(cd unzipped_unsigned && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
for f in "${all[@]}"; do
  case $f in
    *.dll|*.exe) ;;
    *) cmp -s "unzipped_unsigned/$f" "unzipped_signed/$f" || { echo "$f differs in the signed release"; fail=1; }; continue ;;
  esac
  printf '%s\n' "${pe[@]}" | grep -qxF "$f" || { echo "SHA256SUMS.unsigned does not name $f"; fail=1; }
  if ! out=$(osslsigncode verify -CAfile "$pki/ca.pem" -in "unzipped_signed/$f" 2>&1); then
    echo "$f: the signature does not verify:"; echo "$out" | tail -n 5; fail=1
  fi
  if ! out=$(osslsigncode verify -CAfile "$pki/ca.pem" -TSA-CAfile "$pki/ca.pem" -in "unzipped_stamped/$f" 2>&1) ||
     ! grep -q 'Timestamp Server Signature verification: ok' <<<"$out"; then
    echo "$f: the time-stamped signature does not verify:"; echo "$out" | tail -n 5; fail=1
  fi
  mkdir -p "removed/$(dirname "$f")"
  osslsigncode remove-signature -in "unzipped_signed/$f" -out "removed/$f" >/dev/null 2>&1 ||
    { echo "$f: osslsigncode cannot remove the signature"; fail=1; continue; }
  cmp -s "removed/$f" "unzipped_unsigned/$f" || { echo "$f: without its signature, not the unsigned file"; fail=1; }
done
(cd removed && sha256sum --quiet -c ../unsigned/SHA256SUMS.unsigned) ||
  { echo "the files without their signatures do not match SHA256SUMS.unsigned"; fail=1; }

# One byte of the code changed: the signature no longer verifies. The byte is inside .text,
# not the checksum or the certificate table, which the signature leaves out.
dll=unzipped_signed/$name/bin/kvbreg32.dll
text=$(llvm-readobj --sections "$dll" | awk '/Name: \.text/ {t = 1} t && /PointerToRawData:/ {print $2; exit}')
cp "$dll" tampered.dll
at=$((text + 64))
byte=$(od -An -tu1 -j "$at" -N 1 tampered.dll | tr -d ' ')
printf "$(printf '\\x%02x' $(((byte + 1) & 255)))" | dd of=tampered.dll bs=1 seek="$at" conv=notrunc status=none
if cmp -s tampered.dll "$dll"; then echo "the byte at $at was not changed"; fail=1; fi
if osslsigncode verify -CAfile "$pki/ca.pem" -in tampered.dll >tampered.log 2>&1; then
  echo "a DLL with one byte of .text changed still verifies:"; tail -n 5 tampered.log; fail=1
fi

# The signed programs of each half, beside the signed DLL: kvbreg reports the DLL's version,
# kvbenrol without a name ends with its code for that (2), both having loaded the DLL.
for h in $halves; do
  d=; [ "$h" = x64 ] && d=/x64
  bin=unzipped_signed/$name/bin$d
  out=$(cd "$bin" && "$wine_run" ./kvbreg.exe version 2>&1 | tr -d '\r')
  rc=$?
  if [ $rc != 0 ] || ! grep -qF "$version" <<<"$out"; then
    echo "[$h] the signed kvbreg.exe version: exit $rc"; echo "$out"; fail=1
  fi
  (cd "$bin" && "$wine_run" ./kvbenrol.exe) >/dev/null 2>&1
  rc=$?
  [ $rc = 2 ] || { echo "[$h] the signed kvbenrol.exe without a name exited $rc, not 2"; fail=1; }
done

[ $fail = 0 ] && echo "signed: ${#pe[@]} DLLs and programs verified, time-stamped too, refused with one byte changed, the same twice, given back unsigned, run under Wine ($halves)"
[ $fail = 0 ] && { cd / && rm -rf "$scratch"; }
exit $fail
