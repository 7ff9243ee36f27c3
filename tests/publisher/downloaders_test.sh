#!/bin/sh
# The publisher's downloaders, signed: scripts/make-downloaders.sh with a
# torrent of the publisher's (made here) and a code-signing key made here (a
# test authority's RSA key in a PKCS#12 file with a password) puts the Debian
# package, the Windows zip and the installer into one folder with their
# SHA-256 sums, the programs carrying that torrent; osslsigncode verifies the
# programs in the zip and the installer against the test authority, and
# refuses an installer with one byte changed. Without a key nothing is signed
# and the output says so. A plain scripts/package.sh and
# scripts/build-windows.sh afterwards, in the same build folders, build the
# demo torrent in again.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1" >&2; [ $# -lt 2 ] || cat "$2" >&2; exit 1; }
demo_torrent=$repo/resources/demo/Lumo_Demo_Installer.zip.torrent
# The program carries its torrent's bytes as they are, on Linux (.incbin) and
# on Windows (a resource).
carries() {
  /usr/bin/python3 -c 'import sys; sys.exit(open(sys.argv[2], "rb").read() not in open(sys.argv[1], "rb").read())' "$1" "$2" \
    || fail "$1 does not carry $(basename "$2")"
}

(
  cd "$work"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -subj "/CN=PackFetch test code-signing authority" \
    -days 2 -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign" -out ca.crt 2> /dev/null
  openssl req -newkey rsa:2048 -nodes -keyout sign.key -subj "/CN=VellmarkTech test publisher" -out sign.csr 2> /dev/null
  printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n' > sign.ext
  openssl x509 -req -in sign.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile sign.ext \
    -out sign.crt 2> /dev/null
  openssl pkcs12 -export -inkey sign.key -in sign.crt -certfile ca.crt -passout pass:test-password -out sign.p12
  echo "the publisher's game" > "publisher game.bin"
  "$repo/tools/make-torrent.py" --tracker http://127.0.0.1:6969/announce "publisher game.bin" publisher.torrent > /dev/null
)

PACKFETCH_SIGN_PKCS12="$work/sign.p12" PACKFETCH_SIGN_PASSWORD=test-password PACKFETCH_SIGN_CAFILE="$work/ca.crt" \
  "$repo/scripts/make-downloaders.sh" "$work/publisher.torrent" "$work/out" \
  > "$work/make.log" 2>&1 || fail "make-downloaders failed" "$work/make.log"
cd "$work/out"
sha256sum -c --quiet SHA256SUMS || fail "the sums do not match the files"
deb=$(ls packfetch_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = packfetch ] || fail "the Debian package is not packfetch's"
installer=$(ls packfetch-*-win64-setup.exe)
unzip -q packfetch-*-win64.zip -d unpacked
dpkg-deb -x "$deb" contents
for program in contents/usr/bin/packfetch unpacked/packfetch.exe unpacked/packfetch.com; do
  carries "$program" "$work/publisher.torrent"
done
for file in unpacked/packfetch.exe unpacked/packfetch.com "$installer"; do
  osslsigncode verify -CAfile "$work/ca.crt" -in "$file" > "$work/verify.log" 2>&1 \
    || fail "$file: the signature does not verify" "$work/verify.log"
  grep -q "VellmarkTech test publisher" "$work/verify.log" || fail "$file: not signed by the publisher" "$work/verify.log"
done
# makensis writes the uninstaller out under a temporary name of its own to have
# it signed, before it packs it into the installer.
grep -q "^signed: .*/makensis[^/]*$" "$work/make.log" || fail "the uninstaller was not signed" "$work/make.log"
echo "downloaders: package, zip and installer with their sums, the publisher's torrent built in; the programs, uninstaller and installer signed and verified"

cp "$installer" changed.exe
size=$(stat -c %s changed.exe)
printf 'X' | dd of=changed.exe bs=1 seek=$((size / 2)) conv=notrunc 2> /dev/null
if osslsigncode verify -CAfile "$work/ca.crt" -in changed.exe > "$work/verify.log" 2>&1; then
  fail "an installer with one byte changed still verifies"
fi
cp unpacked/packfetch.exe unsigned.exe
"$repo/scripts/sign-windows.sh" unsigned.exe > "$work/unsigned.log" 2>&1
grep -q "not signed (no PACKFETCH_SIGN_PKCS12): unsigned.exe" "$work/unsigned.log" || fail "no word of the missing key" "$work/unsigned.log"
cmp -s unsigned.exe unpacked/packfetch.exe || fail "a file was changed without a key"
echo "signatures: a changed byte fails verification; without a key nothing is signed and the output says so"

# The build folders' caches hold the publisher's torrent now; the plain builds
# choose the demo's again, and leave the demo's downloaders in dist/.
cd "$repo"
package=$(scripts/package.sh 2> "$work/package.log") || fail "package.sh failed" "$work/package.log"
dpkg-deb -x "$package" "$work/plain"
carries "$work/plain/usr/bin/packfetch" "$demo_torrent"
scripts/build-windows.sh > "$work/windows.log" 2>&1 || fail "build-windows.sh failed" "$work/windows.log"
carries dist/windows/packfetch.exe "$demo_torrent"
carries dist/windows/packfetch.com "$demo_torrent"
echo "plain builds after the downloaders: the package and the Windows programs carry the demo torrent"
