/*
 * Picks the save folder of a start and records it in a separate call, sending problems to the
 * engine log.
 */
#include "StartFolder.h"

std::string ChooseStartFolder(const SettingsStore& settings, const std::optional<std::string>& chosen,
                              const std::string& defaultSavePath, EngineHost& host)
{
    // Returns before the settings are read, so a bad stored folder goes unreported here.
    if (chosen)
        return *chosen;
    SettingsStore::SavePathChoice stored = settings.ChooseSavePath(defaultSavePath);
    if (!stored.refusal.empty())
        host.AppendEngineLogA(stored.refusal);
    return std::move(stored.savePath);
}

void KeepStartFolder(const SettingsStore& settings, const std::string& savePath, EngineHost& host)
{
    if (const std::error_code failure = settings.WriteSavePath(savePath))
        host.AppendEngineLogA(settings.WriteFailure(failure));
}
