#!/bin/sh
# Signs Windows programs in place with the publisher's code-signing key, so
# that SmartScreen and antivirus tools know who made them: Authenticode,
# SHA-256, with an RFC 3161 time stamp when a time-stamp server is given, and
# verifies each signature afterwards. Without a key it signs nothing and says
# so. scripts/build-windows.sh calls it for the programs before they go into
# the zip and the installer, and (through makensis) for the uninstaller and
# the installer itself.
#
#   PACKFETCH_SIGN_PKCS12=KEY.p12 PACKFETCH_SIGN_PASSWORD=... \
#   [PACKFETCH_SIGN_TIMESTAMP_URL=http://...] [PACKFETCH_SIGN_CAFILE=CHAIN.pem] \
#   [PACKFETCH_SIGN_DESCRIPTION=NAME] scripts/sign-windows.sh FILE...
#
# NAME (the product's, which build-windows.sh gives) is what Windows shows as
# the signed program's description.
#
# The password reaches osslsigncode through a file only this user may read,
# never on a command line that other users can see. The signature is verified
# against PACKFETCH_SIGN_CAFILE, or else the system's trusted roots.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 FILE..." >&2; exit 2; }
if [ -z "${PACKFETCH_SIGN_PKCS12:-}" ]; then
  for file in "$@"; do echo "not signed (no PACKFETCH_SIGN_PKCS12): $file" >&2; done
  exit 0
fi
[ -r "$PACKFETCH_SIGN_PKCS12" ] || { echo "sign-windows: cannot read $PACKFETCH_SIGN_PKCS12" >&2; exit 1; }
secrets=$(mktemp -d)
trap 'rm -rf "$secrets"' EXIT
chmod 700 "$secrets"
printf '%s' "${PACKFETCH_SIGN_PASSWORD:-}" > "$secrets/password"
cafile=${PACKFETCH_SIGN_CAFILE:-/etc/ssl/certs/ca-certificates.crt}
for file in "$@"; do
  set -- -pkcs12 "$PACKFETCH_SIGN_PKCS12" -readpass "$secrets/password" -h sha256
  [ -z "${PACKFETCH_SIGN_DESCRIPTION:-}" ] || set -- "$@" -n "$PACKFETCH_SIGN_DESCRIPTION"
  [ -z "${PACKFETCH_SIGN_TIMESTAMP_URL:-}" ] || set -- "$@" -ts "$PACKFETCH_SIGN_TIMESTAMP_URL"
  osslsigncode sign "$@" -in "$file" -out "$secrets/signed" > "$secrets/log" 2>&1 \
    || { cat "$secrets/log" >&2; echo "sign-windows: could not sign $file" >&2; exit 1; }
  osslsigncode verify -CAfile "$cafile" -in "$secrets/signed" > "$secrets/log" 2>&1 \
    || { cat "$secrets/log" >&2; echo "sign-windows: the signature of $file does not verify" >&2; exit 1; }
  cat "$secrets/signed" > "$file"
  rm "$secrets/signed"
  echo "signed: $file" >&2
done
