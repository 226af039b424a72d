#!/usr/bin/env bash
# Makes a throwaway code-signing certificate for test builds: a test CA and a
# signer certificate issued by it, in DIR:
#   test-ca.crt       the CA, what verification trusts (osslsigncode verify -CAfile)
#   test-signer.pem   the signer's certificate followed by the CA's (the chain a signature carries)
#   test-signer.key   the signer's private key (unencrypted)
# Nothing signed with it is trusted anywhere else.
set -euo pipefail
dir=${1:?usage: make-test-cert.sh DIR}
mkdir -p "$dir"
cd "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 30 -sha256 -subj "/CN=QEXTivara test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$tmp/ca.key" -out "$tmp/ca.crt" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=QEXTivara test signer" \
  -keyout "$tmp/signer.key" -out "$tmp/signer.csr" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > "$tmp/ext"
openssl x509 -req -in "$tmp/signer.csr" -CA "$tmp/ca.crt" -CAkey "$tmp/ca.key" -CAcreateserial \
  -days 30 -sha256 -extfile "$tmp/ext" -out "$tmp/signer.crt" 2>/dev/null
cat "$tmp/signer.crt" "$tmp/ca.crt" > "$tmp/chain.pem"
# Each file appears whole or not at all.
mv "$tmp/signer.key" test-signer.key
mv "$tmp/chain.pem" test-signer.pem
mv "$tmp/ca.crt" test-ca.crt
