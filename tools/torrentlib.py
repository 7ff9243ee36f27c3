"""What the publisher's tools share about a torrent."""


def announced_hashes(info):
    """The info-hashes peers announce the torrent INFO (a torrent_info) under,
    as (kind, 20 bytes): the v1 hash, and the v2 hash cut to 20 bytes, as far
    as the torrent has them."""
    hashes = info.info_hashes()
    found = []
    if hashes.has_v1():
        found.append(("v1", hashes.v1.to_bytes()))
    if hashes.has_v2():
        found.append(("v2", hashes.v2.to_bytes()[:20]))
    return found
