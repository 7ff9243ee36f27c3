#include "ExecutionStateAwake.h"

#include <windows.h>

ExecutionStateAwake::~ExecutionStateAwake()
{
    Hold(false);
}

void ExecutionStateAwake::Hold(bool downloading)
{
    if (downloading == m_held)
        return;
    m_held = downloading;
    // The system stays up, the display may still go dark.
    SetThreadExecutionState(downloading ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}
