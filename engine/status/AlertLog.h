#pragma once

#include <libtorrent/alert.hpp>

#include <string>

// What the logs say of libtorrent's alerts.

// Name of libtorrent's torrent state number, "" for numbers it does not have.
std::string TorrentStateName(int state);

// The alert log's line for `alert`: one for each of the kinds the program
// acts on (a finished torrent, saved or failed resume data, a state change),
// empty for the others.
std::string AlertLogLine(const lt::alert* alert);

// The engine log's line for a storage failure or corrupt data, empty for
// anything else. A storage failure is told once per different message
// (`lastFileError` keeps the last): a full disk fails every write until there
// is room again.
std::string TroubleLine(const lt::alert* alert, std::string& lastFileError);

// The engine log's line for a port mapping of the home router (UPnP, NAT-PMP
// or PCP): the port the router opened, or why it did not; whether other
// players can reach us is what a player, or the publisher's support, asks
// first. Empty for any other alert.
std::string ReachabilityLine(const lt::alert* alert);
