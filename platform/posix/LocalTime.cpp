/*
 * Uses localtime_r, which fills the caller's struct instead of the static one behind localtime.
 */
#include "LocalTime.h"

std::tm LocalTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}
