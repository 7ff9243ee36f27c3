#include "resource.h"

#include <EmbeddedTorrent.h>

#include <windows.h>

// The torrent travels in the executable as resource 168 of the type "TORRENT".
std::span<const char> EmbeddedTorrentBytes()
{
    const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_TORRENT), L"TORRENT");
    const HGLOBAL loaded = resource != nullptr ? LoadResource(nullptr, resource) : nullptr;
    if (loaded == nullptr)
        return {};
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, resource)};
}
