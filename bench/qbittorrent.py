"""qBittorrent-nox for the benchmarks: a profile of its own, and its Web API,
reached with curl (on a test host of testnet.py when a NAMESPACE is given)."""
import subprocess
from pathlib import Path


def curl(namespace, *arguments):
    """curl with ARGUMENTS; its output, or None when it failed (the program not up, or gone)."""
    command = ["curl", "-s", "-f", "--max-time", "10", *arguments]
    if namespace:
        command = ["ip", "netns", "exec", namespace, *command]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else None


def http_get(url, namespace=None):
    return curl(namespace, url)


def http_post(url, body, namespace=None):
    return curl(namespace, "--data", body, url)


def qbittorrent_profile(folder, address, peer_port, webui_port, interface="lo", protocol="TCP"):
    """A profile for qBittorrent-nox on ADDRESS of INTERFACE, speaking PROTOCOL
    (TCP, UTP or Both), with the DHT, local discovery and PeX off."""
    config = folder / "qBittorrent" / "config"
    config.mkdir(parents=True)
    (config / "qBittorrent.conf").write_text(
        "[LegalNotice]\nAccepted=true\n\n[BitTorrent]\n"
        f"Session\\Port={peer_port}\nSession\\Interface={interface}\nSession\\InterfaceName={interface}\n"
        f"Session\\InterfaceAddress={address}\nSession\\AnnounceIP={address}\nSession\\BTProtocol={protocol}\n"
        "Session\\DHTEnabled=false\nSession\\LSDEnabled=false\nSession\\PeXEnabled=false\n\n"
        f"[Preferences]\nWebUI\\Address=127.0.0.1\nWebUI\\Port={webui_port}\nWebUI\\LocalHostAuth=false\n")


def qbittorrent_add(webui_port, torrent, save_path, namespace=None):
    if curl(namespace, "-F", f"savepath={save_path}", "-F", f"torrents=@{Path(torrent)}",
            f"http://127.0.0.1:{webui_port}/api/v2/torrents/add") is None:
        raise RuntimeError("qBittorrent did not take the torrent")
