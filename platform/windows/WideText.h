#pragma once

#include <string>
#include <string_view>

// The program's texts are UTF-8; Windows' own functions take UTF-16.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
