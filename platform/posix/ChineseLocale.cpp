/*
 * Changes only LC_TIME, so number formatting stays as it was; setlocale changes nothing if
 * zh_TW.UTF-8 is not installed.
 */
#include "ChineseLocale.h"

#include <clocale>

void UseChineseTimeFormat()
{
    std::setlocale(LC_TIME, "zh_TW.UTF-8");
}
