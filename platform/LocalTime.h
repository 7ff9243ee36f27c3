#pragma once

#include <ctime>

// `time` as the local calendar time, safely from any thread.
std::tm LocalTime(std::time_t time);
