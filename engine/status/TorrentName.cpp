/*
 * Defines the one process-wide name string, empty until it is assigned.
 */
#include "TorrentName.h"

std::string download_filename;
