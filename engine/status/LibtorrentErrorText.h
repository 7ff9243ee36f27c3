#pragma once

#include <ErrorText.h>

#include <libtorrent/error_code.hpp>

#include <string>

// libtorrent's error as UTF-8 (ErrorText.h): its system errors through the
// system's own text, the rest as libtorrent words them.
inline std::string ErrorText(const lt::error_code& ec)
{
    return ec.category() == boost::system::system_category() ? SystemErrorText(ec.value()) : ec.message();
}
