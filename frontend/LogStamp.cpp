/*
 * Formats the local time into a static buffer; a finished line holds its own copy, so later stamps
 * leave it unchanged.
 */
#include "LogStamp.h"

#include <LocalTime.h>

#include <ctime>

const char* TimeStamp()
{
    static char buffer[200];
    const std::time_t now = std::time(nullptr);
    const std::tm local = LocalTime(now);
    // When strftime returns 0 the buffer's contents are unspecified.
    if (std::strftime(buffer, sizeof buffer, "%b %d %X", &local) == 0)
        buffer[0] = '\0';
    return buffer;
}

std::string StampedLine(const std::string& text)
{
    return std::string(" [ ") + TimeStamp() + " ] " + text;
}
