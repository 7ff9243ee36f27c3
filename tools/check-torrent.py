#!/usr/bin/python3
"""Checks, before a release, that players will find the installer where the
torrent says: that every web seed serves the payload's bytes and every
tracker answers for the torrent.

    check-torrent.py [--samples N] [--timeout SECONDS] TORRENT

For each web seed: every file's size (a HEAD request each), and N pieces
(default 8: the first, the last and some between) fetched with range
requests and hashed against the torrent (SHA-1, or SHA-256 for a v2-only
torrent, whose pieces lie in one file each). For each tracker (http, https or
udp): announces under each of the torrent's info-hashes, which must be
answered without a failure (it announces itself as starting, then as
stopping, and leaves no peer behind). Prints what it found, and exits with 1 when
anything is wrong, 2 when the torrent cannot be read.
"""
import argparse
import hashlib
import random
import socket
import struct
import sys
import urllib.error
import urllib.parse
import urllib.request
from dataclasses import dataclass

import libtorrent as lt

from torrentlib import announced_hashes

BLOCK = 16 * 1024
PEER_ID = b"-PF0000-check-torrent"[:20]


@dataclass
class Finding:
    ok: bool
    text: str


def file_url(seed, info, index):
    """Where a web seed keeps file INDEX (BEP 19): a URL ending in "/" is the
    folder that holds the torrent's name; otherwise, for one file, the file."""
    if not seed.endswith("/"):
        return seed
    path = info.files().file_path(index)
    return seed + "/".join(urllib.parse.quote(part) for part in path.replace("\\", "/").split("/"))


def fetch(url, timeout, first=None, last=None, method="GET"):
    request = urllib.request.Request(url, method=method, headers={"User-Agent": "PackFetch check-torrent"})
    if first is not None:
        request.add_header("Range", f"bytes={first}-{last}")
    with urllib.request.urlopen(request, timeout=timeout) as response:
        return response.status, response.headers, response.read() if method == "GET" else b""


def piece_bytes(seed, info, piece, timeout):
    """The bytes of PIECE from the web seed, zeroes for the padding between files."""
    data = bytearray()
    files = info.files()
    for piece_slice in info.map_block(piece, 0, info.piece_size(piece)):
        if files.file_flags(piece_slice.file_index) & lt.file_storage.flag_pad_file:
            data += bytes(piece_slice.size)
            continue
        first = piece_slice.offset
        status, _, body = fetch(file_url(seed, info, piece_slice.file_index), timeout, first,
                                first + piece_slice.size - 1)
        if status != 206 and not (status == 200 and first == 0 and len(body) == piece_slice.size):
            raise ValueError(f"answered {status} to a range request")
        data += body
    return bytes(data)


def merkle_root(leaves, width):
    leaves = leaves + [bytes(32)] * (width - len(leaves))
    while len(leaves) > 1:
        leaves = [hashlib.sha256(leaves[i] + leaves[i + 1]).digest() for i in range(0, len(leaves), 2)]
    return leaves[0]


def piece_matches(info, torrent_dict, piece, data):
    if info.info_hashes().has_v1():
        return hashlib.sha1(data).digest() == info.hash_for_piece(piece)
    # A v2-only torrent: the piece's node of its file's piece layer, or the
    # root of a file no longer than one piece.
    files = info.files()
    index = files.file_index_at_piece(piece)
    leaves = [hashlib.sha256(data[at:at + BLOCK]).digest() for at in range(0, len(data), BLOCK)]
    if files.file_size(index) <= info.piece_length():
        width = 1
        while width < len(leaves):
            width *= 2
        return merkle_root(leaves, width) == files.root(index).to_bytes()
    layer = torrent_dict[b"piece layers"][files.root(index).to_bytes()]
    node = (piece - files.piece_index_at_file(index)) * 32
    return merkle_root(leaves, info.piece_length() // BLOCK) == layer[node:node + 32]


def sample_pieces(count, samples):
    if count <= samples:
        return list(range(count))
    chosen = {0, count - 1}
    chooser = random.Random(count)  # the same pieces each run, for the same torrent
    while len(chosen) < samples:
        chosen.add(chooser.randrange(count))
    return sorted(chosen)


def check_web_seed(seed, info, torrent_dict, samples, timeout):
    findings = []
    files = info.files()
    for index in range(files.num_files()):
        if files.file_flags(index) & lt.file_storage.flag_pad_file:
            continue
        url = file_url(seed, info, index)
        try:
            _, headers, _ = fetch(url, timeout, method="HEAD")
            size = int(headers.get("Content-Length", -1))
        except (OSError, ValueError) as error:
            findings.append(Finding(False, f"{url}: {error}"))
            continue
        if size != files.file_size(index):
            findings.append(Finding(False, f"{url}: {size} bytes, the torrent says {files.file_size(index)}"))
    for piece in sample_pieces(info.num_pieces(), samples):
        try:
            data = piece_bytes(seed, info, piece, timeout)
        except (OSError, ValueError) as error:
            findings.append(Finding(False, f"piece {piece}: {error}"))
            continue
        if not piece_matches(info, torrent_dict, piece, data):
            findings.append(Finding(False, f"piece {piece}: the bytes served are not the torrent's"))
    if not findings:
        findings.append(Finding(True, f"{files.num_files()} files of the right size, "
                                      f"{min(samples, info.num_pieces())} pieces whole"))
    return findings


# An announce as a player's client starts (a tracker may answer a "stopped"
# without looking at the torrent), then one that stops, so that the check
# leaves no peer behind for players to be told about.
EVENTS = (("started", 2), ("stopped", 3))


def announce_http(url, info_hash, left, timeout):
    separator = "&" if "?" in url else "?"
    for event, _ in EVENTS:
        # Every byte of the hash percent-encoded, as clients send it: a tracker
        # need not read a form's "+" as a blank (opentracker does not).
        query = urllib.parse.urlencode({"info_hash": info_hash, "peer_id": PEER_ID, "port": 6881, "uploaded": 0,
                                        "downloaded": 0, "left": left, "compact": 1, "numwant": 0, "event": event},
                                       quote_via=urllib.parse.quote)
        _, _, body = fetch(url + separator + query, timeout)
        reply = lt.bdecode(body)
        if not isinstance(reply, dict):
            raise ValueError("the answer is not a bencoded dictionary")
        if b"failure reason" in reply:
            raise ValueError(f"refused: {reply[b'failure reason'].decode('utf-8', 'replace')}")


def announce_udp(url, info_hash, left, timeout):
    """BEP 15: a connect, then the announces."""
    parsed = urllib.parse.urlparse(url)
    address = (parsed.hostname, parsed.port or 80)
    with socket.socket(socket.AF_INET6 if ":" in parsed.hostname else socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.settimeout(timeout)
        transaction = random.getrandbits(32)
        sock.sendto(struct.pack(">QII", 0x41727101980, 0, transaction), address)
        reply = sock.recv(2048)
        action, echoed, connection = struct.unpack(">IIQ", reply[:16])
        if action != 0 or echoed != transaction:
            raise ValueError("no valid answer to the connect")
        for _, event in EVENTS:
            transaction = random.getrandbits(32)
            sock.sendto(struct.pack(">QII20s20sQQQIIIiH", connection, 1, transaction, info_hash, PEER_ID, 0, left, 0,
                                    event, 0, 0, 0, 6881), address)
            reply = sock.recv(2048)
            action, echoed = struct.unpack(">II", reply[:8])
            if echoed != transaction:
                raise ValueError("no valid answer to the announce")
            if action == 3:
                raise ValueError(f"refused: {reply[8:].decode('utf-8', 'replace')}")
            if action != 1:
                raise ValueError(f"answered with action {action}")


def check_tracker(url, info, timeout):
    findings = []
    announce = announce_udp if url.startswith("udp://") else announce_http
    for kind, info_hash in announced_hashes(info):
        try:
            announce(url, info_hash, info.total_size(), timeout)
            findings.append(Finding(True, f"answers for the {kind} info-hash"))
        except (OSError, ValueError, RuntimeError) as error:
            findings.append(Finding(False, f"the {kind} info-hash: {error}"))
    return findings


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--samples", type=int, default=8)
    parser.add_argument("--timeout", type=float, default=15)
    parser.add_argument("torrent")
    args = parser.parse_args()
    try:
        raw = open(args.torrent, "rb").read()
        info = lt.torrent_info(raw)
        torrent_dict = lt.bdecode(raw)
    except (OSError, RuntimeError) as error:
        print(f"check-torrent: {args.torrent}: {error}", file=sys.stderr)
        return 2
    print(f"{info.name()}: {info.num_files()} files, {info.total_size()} bytes, {info.num_pieces()} pieces")
    sources = [("web seed", seed["url"], check_web_seed(seed["url"], info, torrent_dict, args.samples, args.timeout))
               for seed in info.web_seeds()]
    sources += [("tracker", tracker.url, check_tracker(tracker.url, info, args.timeout))
                for tracker in info.trackers()]
    if not sources:
        print("  neither a web seed nor a tracker: players find no one but through the DHT")
    faults = 0
    for kind, url, findings in sources:
        for finding in findings:
            faults += not finding.ok
            print(f"  {'ok   ' if finding.ok else 'FAULT'} {kind} {url}: {finding.text}")
    print(f"{faults} faults" if faults else "everything answers as the torrent says")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
