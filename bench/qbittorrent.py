"""qBittorrent-nox for the benchmarks: a profile of its own, and its Web API."""
import urllib.request
from pathlib import Path


def http_get(url):
    try:
        with urllib.request.urlopen(url, timeout=5) as response:
            return response.read().decode()
    except OSError:
        return None


def http_post(url, body):
    """POSTs the form BODY; a failure (a program that went as it answered) is passed over."""
    try:
        with urllib.request.urlopen(urllib.request.Request(url, data=body.encode()), timeout=10) as response:
            response.read()
    except OSError:
        pass


def qbittorrent_profile(folder, address, peer_port, webui_port):
    config = folder / "qBittorrent" / "config"
    config.mkdir(parents=True)
    (config / "qBittorrent.conf").write_text(
        "[LegalNotice]\nAccepted=true\n\n[BitTorrent]\n"
        f"Session\\Port={peer_port}\nSession\\Interface=lo\nSession\\InterfaceName=lo\n"
        f"Session\\InterfaceAddress={address}\nSession\\AnnounceIP={address}\nSession\\BTProtocol=TCP\n"
        "Session\\DHTEnabled=false\nSession\\LSDEnabled=false\nSession\\PeXEnabled=false\n\n"
        f"[Preferences]\nWebUI\\Address=127.0.0.1\nWebUI\\Port={webui_port}\nWebUI\\LocalHostAuth=false\n")


def qbittorrent_add(webui_port, torrent, save_path):
    boundary = "packfetchbench"
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"savepath\"\r\n\r\n{save_path}\r\n"
            f"--{boundary}\r\nContent-Disposition: form-data; name=\"torrents\"; filename=\"t.torrent\"\r\n"
            "Content-Type: application/x-bittorrent\r\n\r\n").encode() + Path(torrent).read_bytes() \
        + f"\r\n--{boundary}--\r\n".encode()
    request = urllib.request.Request(f"http://127.0.0.1:{webui_port}/api/v2/torrents/add", data=body,
                                     headers={"Content-Type": f"multipart/form-data; boundary={boundary}"})
    urllib.request.urlopen(request, timeout=10).read()
