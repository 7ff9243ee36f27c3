#!/usr/bin/python3
"""Makes the torrent of a game installer, ready to be built into the program
(scripts/make-downloaders.sh, or -DPACKFETCH_TORRENT=OUTPUT).

    make-torrent.py [--kind v1|hybrid|v2] [--tracker URL]... [--web-seed URL]...
                    [--piece-size BYTES] [--comment TEXT] PAYLOAD OUTPUT

PAYLOAD is the installer: one file, or a folder of files (the torrent is
named after it, and its files keep their place in it). Each --tracker is a
tier of its own, in the order given (http, https or udp); each --web-seed is
a server that holds the payload (http or https): for a folder, a URL ending
in "/" under which the folder itself lies, as players' clients append the
torrent's name and each file's path to it. A hybrid torrent (the default)
serves both BitTorrent v1 and v2 clients. The piece size is chosen for the
payload: a power of two of at least 256 KiB that gives about 1,000 to 4,000
pieces. The torrent carries no creation date, so the same payload and
options give the same torrent.

What players' clients would choke on is refused: no files at all, a name that
Windows cannot hold (a path separator, a reserved name or character), a web
seed that does not fit the payload's layout.
"""
import argparse
import os
import re
import sys
from pathlib import Path
from urllib.parse import urlparse

import libtorrent as lt

KINDS = {"v1": lt.create_torrent.v1_only, "hybrid": 0, "v2": lt.create_torrent.v2_only}
MIN_PIECE = 256 * 1024
MAX_PIECE = 64 * 1024 * 1024
MOST_PIECES = 4000

# What a file name may not be or hold on Windows, where the players are.
RESERVED_CHARACTERS = re.compile(r'[<>:"/\\|?*\x00-\x1f]')
RESERVED_NAMES = re.compile(r"^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\..*)?$", re.IGNORECASE)


class Refused(Exception):
    pass


def piece_size_for(total):
    """The smallest power of two, at least 256 KiB, that keeps the payload
    within 4,000 pieces; for payloads under 256 MiB, whatever 256 KiB gives."""
    size = MIN_PIECE
    while size < MAX_PIECE and total > size * MOST_PIECES:
        size *= 2
    return size


def check_name(part, where):
    if part in ("", ".", "..") or RESERVED_CHARACTERS.search(part) or RESERVED_NAMES.match(part) \
            or part.endswith((" ", ".")):
        raise Refused(f"{where}: the name {part!r} cannot be a file's name on Windows")


def check_web_seed(url, single_file, name):
    parsed = urlparse(url)
    if parsed.scheme not in ("http", "https") or not parsed.netloc:
        raise Refused(f"web seed {url}: not an http or https URL")
    # A URL ending in "/" names the folder the payload lies in; otherwise, for
    # one file, the file itself. A folder's files can only be found under a
    # folder's URL.
    if not single_file and not url.endswith("/"):
        raise Refused(f"web seed {url}: a folder's web seed must end in \"/\" (the server's folder that holds "
                      f"\"{name}\")")


def check_tracker(url):
    parsed = urlparse(url)
    if parsed.scheme not in ("http", "https", "udp") or not parsed.netloc:
        raise Refused(f"tracker {url}: not an http, https or udp URL")


def make(payload, kind, trackers, web_seeds, piece_size=None, comment=None):
    """The bencoded torrent of PAYLOAD (a Path)."""
    payload = payload.resolve()
    if not payload.exists():
        raise Refused(f"{payload}: no such file or folder")
    name = payload.name
    check_name(name, "the torrent")
    files = lt.file_storage()
    lt.add_files(files, str(payload))
    if files.num_files() == 0 or files.total_size() == 0:
        raise Refused(f"{payload}: there are no files with content to share")
    for index in range(files.num_files()):
        for part in Path(files.file_path(index)).parts[1:]:
            check_name(part, files.file_path(index))
    single_file = payload.is_file()
    for url in trackers:
        check_tracker(url)
    for url in web_seeds:
        check_web_seed(url, single_file, name)

    size = piece_size or piece_size_for(files.total_size())
    if size < 16 * 1024 or size & (size - 1):
        raise Refused(f"piece size {size}: not a power of two of at least 16 KiB")
    torrent = lt.create_torrent(files, size, KINDS[kind])
    for tier, url in enumerate(trackers):
        torrent.add_tracker(url, tier)
    for url in web_seeds:
        torrent.add_url_seed(url)
    if comment:
        torrent.set_comment(comment)
    torrent.set_creator("PackFetch make-torrent")
    lt.set_piece_hashes(torrent, str(payload.parent))
    entry = torrent.generate()
    entry.pop(b"creation date", None)
    return lt.bencode(entry)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kind", choices=KINDS, default="hybrid")
    parser.add_argument("--tracker", action="append", default=[], metavar="URL")
    parser.add_argument("--web-seed", action="append", default=[], metavar="URL")
    parser.add_argument("--piece-size", type=int, metavar="BYTES")
    parser.add_argument("--comment")
    parser.add_argument("payload", type=Path)
    parser.add_argument("output", type=Path)
    args = parser.parse_args()
    try:
        torrent = make(args.payload, args.kind, args.tracker, args.web_seed, args.piece_size, args.comment)
    except Refused as refusal:
        sys.exit(f"make-torrent: {refusal}")
    partial = args.output.with_name(args.output.name + ".partial")
    partial.write_bytes(torrent)
    os.replace(partial, args.output)
    info = lt.torrent_info(str(args.output))
    print(f"{args.output}: {info.name()}, {info.num_files()} files, {info.total_size()} bytes, "
          f"{info.num_pieces()} pieces of {info.piece_length()} bytes, {args.kind}")


if __name__ == "__main__":
    main()
