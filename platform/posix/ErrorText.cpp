/*
 * Words an error_code through its own category, and a bare number as an errno value.
 */
#include "ErrorText.h"

std::string ErrorText(const std::error_code& ec)
{
    return ec.message();
}

std::string SystemErrorText(int error)
{
    return std::system_category().message(error);
}
