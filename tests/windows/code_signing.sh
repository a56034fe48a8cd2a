#!/usr/bin/env bash
# Code signing as the build does it (packaging/windows/sign.cmake), with a throw-away
# certificate authority and signing certificate: osslsigncode accepts each signed program
# against that authority, and refuses a copy with one byte changed.
#   code_signing.sh <sign.cmake> <program>...
set -euo pipefail
sign_script=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/quibex-sign.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
    -subj "/CN=Quibex Test Root" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
    -subj "/CN=Quibex Test Signer" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile ext -out signer.pem 2>/dev/null

for program in "$@"; do
    name=$(basename "$program")
    cp "$program" "$name"
    cmake -DFILE="$work/$name" -DSIGN_CERT="$work/signer.pem" -DSIGN_KEY="$work/signer.key" \
        -P "$sign_script" || fail "signing $name failed"
    [[ ! -e "$name.signing" ]] || fail "a temporary file was left beside $name"
    osslsigncode verify -CAfile ca.pem -in "$name" >verify.out 2>&1 ||
        { cat verify.out; fail "$name: the signature is not accepted"; }
    grep -q "Quibex Test Signer" verify.out || { cat verify.out; fail "$name: signer not named"; }

    # One byte changed inside the signed program.
    cp "$name" "tampered-$name"
    size=$(stat -c %s "$name")
    offset=$((size / 2))
    byte=$(od -An -tu1 -j "$offset" -N1 "$name" | tr -d ' ')
    printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
        dd of="tampered-$name" bs=1 seek="$offset" conv=notrunc status=none
    if osslsigncode verify -CAfile ca.pem -in "tampered-$name" >tampered.out 2>&1; then
        cat tampered.out
        fail "$name: a changed copy passed verification"
    fi

    # Another authority's word counts for nothing.
    openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 \
        -subj "/CN=Someone Else" 2>/dev/null
    if osslsigncode verify -CAfile other.pem -in "$name" >other.out 2>&1; then
        fail "$name: accepted against an unrelated authority"
    fi
    echo "signed and verified: $name"
done
