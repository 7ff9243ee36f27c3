/*
 * Puts the local time in front of log lines.
 */
#include "LogStamp.h"

#include <ctime>

const char* TimeStamp()
{
    static char buffer[200];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // On 0 the result did not fit and the buffer's contents are unspecified, so it is emptied.
    if (std::strftime(buffer, sizeof buffer, "%b %d %X", &local) == 0)
        buffer[0] = '\0';
    return buffer;
}

std::string StampedLine(const std::string& text)
{
    return std::string(" [ ") + TimeStamp() + " ] " + text;
}
