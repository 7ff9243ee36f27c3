#pragma once

#include <swarm/RateLimits.h>

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The settings file "download_save.ini": the save folder (section
// "Downloader", key "SavePath"), remembered until the download has completed,
// and the speed limits the user chose (section "SpeedLimits", keys "Upload"
// and "Download", in kB/s, 0 for none), which a reader that knows only the
// save folder passes over. Each window system reads and writes the file its
// own way.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored folder, whole, or `fallback` when the file or the key is
    // missing. An empty stored value stays empty.
    std::string ReadSavePath(const std::string& fallback) const;

    struct SavePathChoice {
        std::string savePath;
        std::string refusal; // why the stored folder was not taken, for the engine log
    };
    // The stored folder when it can be used as it is: an absolute path that
    // names a folder or nothing yet. An empty or relative value (which would
    // depend on where the program was started), or one naming a file, gives
    // `fallback` and says why.
    SavePathChoice ChooseSavePath(const std::string& fallback) const;

    // Stores the folder, unless the file holds it already: the system's
    // reason when it cannot (WriteFailure says it for the engine log).
    std::error_code WriteSavePath(const std::string& savePath) const;

    // The speed limits stored, in bytes per second; nothing when none were
    // chosen. A value that is not a whole number of kB/s counts as no limit.
    std::optional<RateLimits> ReadSpeedLimits() const;
    // Stores them; says why not as WriteSavePath does.
    std::error_code WriteSpeedLimits(const RateLimits& limits) const;

    // The engine log's line for a write that failed with `failure`: the
    // file's path and the system's reason.
    std::string WriteFailure(const std::error_code& failure) const;

    // The settings file's path (UTF-8).
    virtual const std::string& Path() const = 0;

    // Deletes the file, which forgets the save folder; a failure is ignored.
    // Speed limits the user chose are for later runs too: they are written
    // again.
    void Delete() const;

protected:
    virtual void RemoveFile() const = 0;
    // One value of the file, nothing when the file or the key is missing.
    virtual std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const = 0;
    // Writes one value: the system's reason when it cannot.
    virtual std::error_code WriteValue(std::string_view section, std::string_view key,
                                       const std::string& value) const = 0;
};
