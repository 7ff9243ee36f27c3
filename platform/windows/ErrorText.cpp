/*
 * Words system-category codes through FormatMessageW; codes of other categories use their own
 * message.
 */
#include "ErrorText.h"

#include "WideText.h"

#include <windows.h>

std::string ErrorText(const std::error_code& ec)
{
    return ec.category() == std::system_category() ? SystemErrorText(ec.value()) : ec.message();
}

std::string SystemErrorText(int error)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, so
    // LocalFree must release it.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text, length);
    LocalFree(text);
    // System messages usually end in a line break. When nothing remains, code 5 reads "error 5".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : Narrow(message);
}
