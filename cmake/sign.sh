#!/usr/bin/env bash
# Signs Windows files in place with an Authenticode signature (osslsigncode):
# programs, DLLs, setup programs and MSI packages alike.
#   sign.sh --cert FILE [--key FILE] [--pass-file FILE] [--timestamp URL]
#           [--name TEXT] [--url URL] FILE...
# --cert: the certificate chain (PEM or DER, the signer's first) with --key,
# or a PKCS#12 file (.pfx, .p12) holding both; --pass-file: the password of
# the key or of the PKCS#12 file, read from that file so that it shows in no
# command line; --timestamp: an RFC 3161 time-stamp server, so signatures
# stay valid after the certificate expires (releases; it needs the network).
set -euo pipefail

cert= key= pass= ts= name= url=
while [ $# -gt 0 ]; do
  case $1 in
    --cert) cert=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --pass-file) pass=$2; shift 2 ;;
    --timestamp) ts=$2; shift 2 ;;
    --name) name=$2; shift 2 ;;
    --url) url=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "sign.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ -n "$cert" ] && [ $# -gt 0 ] || { echo "usage: sign.sh --cert FILE [--key FILE] ... FILE..." >&2; exit 2; }

args=(-h sha256)
case $cert in
  *.pfx|*.p12|*.PFX|*.P12) args+=(-pkcs12 "$cert") ;;
  *) [ -n "$key" ] || { echo "sign.sh: --key is needed with $cert" >&2; exit 2; }
     args+=(-certs "$cert" -key "$key") ;;
esac
[ -z "$pass" ] || args+=(-readpass "$pass")
[ -z "$name" ] || args+=(-n "$name")
[ -z "$url" ] || args+=(-i "$url")
[ -z "$ts" ] || args+=(-ts "$ts")

for f in "$@"; do
  tmp="$f.signing"
  rm -f "$tmp"
  # A file that is signed already (a rebuild that did not relink it) is
  # signed anew: its old signature is dropped first.
  if osslsigncode extract-signature -in "$f" -out /dev/null >/dev/null 2>&1; then
    osslsigncode remove-signature -in "$f" -out "$tmp" >/dev/null
    mv "$tmp" "$f"
  fi
  if ! out=$(osslsigncode sign "${args[@]}" -in "$f" -out "$tmp" 2>&1); then
    rm -f "$tmp"
    echo "sign.sh: signing $f failed:" >&2
    echo "$out" >&2
    exit 1
  fi
  mv "$tmp" "$f"
done
