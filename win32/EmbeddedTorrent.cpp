#include <EmbeddedTorrent.h>

#include <windows.h>

// The torrent travels in the executable as the resource "TORRENT".
std::span<const char> EmbeddedTorrentBytes()
{
    const HRSRC resource = FindResourceW(nullptr, L"TORRENT", RT_RCDATA);
    const HGLOBAL loaded = resource != nullptr ? LoadResource(nullptr, resource) : nullptr;
    if (loaded == nullptr)
        return {};
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, resource)};
}
