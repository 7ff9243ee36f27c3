/*
 * Has Windows allocate the text for an error code, copies and frees it, then trims it.
 */
#include "SystemMessage.h"

#include <WideText.h>

std::string SystemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text, length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    // A failed lookup has length 0, so the number is given instead, as in "error 12345".
    return message.empty() ? "error " + std::to_string(error) : Narrow(message);
}
