/*
 * Builds the menu as plain data and maps a chosen command back to its meaning. A limit's command
 * encodes the position of its rate in the table of choices, so building and decoding must share
 * the same table, bases and step.
 */
#include "WindowMenu.h"

#include "AppTexts.h"

#include <array>
#include <utility>

namespace {

// The choices of each limit, in kB/s (0: none): from a trickle that leaves a
// home line to a game or a call, to what only a fast line notices.
constexpr std::array kChoicesKilobytes = {0, 50, 100, 200, 500, 1000, 2000, 5000, 10000};

constexpr int kCommandStep = 16;
// Each base leaves room for 16 choices before the next: the ninth upload choice is 0x100 + 8 * 16
// = 0x180, below 0x200.
constexpr int kUploadCommands = 0x100;
constexpr int kDownloadCommands = 0x200;
constexpr int kPayloadCheckCommand = 0x300;

// "不限制", "50 kB/s", "1 MB/s", ...
std::string RateText(int bytesPerSecond)
{
    if (bytesPerSecond == 0)
        return std::string(kNoLimitMenu);
    // Only whole thousands become MB/s: 2000 gives "2 MB/s", 1500 stays "1500 kB/s".
    const int kilobytes = bytesPerSecond / kBytesPerKilobyte;
    if (kilobytes >= 1000 && kilobytes % 1000 == 0)
        return std::to_string(kilobytes / 1000) + " MB/s";
    return std::to_string(kilobytes) + " kB/s";
}

MenuItem Choice(int rate, int command, int inForce)
{
    return {.text = RateText(rate), .command = command, .checked = rate == inForce, .enabled = command != 0, .submenu = {}};
}

MenuItem LimitMenu(std::string_view title, int firstCommand, int inForce)
{
    MenuItem menu{.text = std::string(title), .command = 0, .checked = std::nullopt, .enabled = true, .submenu = {}};
    bool shown = false;
    for (std::size_t i = 0; i < kChoicesKilobytes.size(); ++i) {
        const int rate = kChoicesKilobytes[i] * kBytesPerKilobyte;
        // An unlisted limit goes before the first larger choice: 300 kB/s lands between 200 and
        // 500, with command 0, so it is checked but disabled.
        if (!shown && inForce != 0 && inForce < rate) {
            menu.submenu.push_back(Choice(inForce, 0, inForce));
            shown = true;
        }
        // A listed limit counts as shown, or the next larger choice would insert it again.
        shown = shown || rate == inForce;
        menu.submenu.push_back(Choice(rate, firstCommand + static_cast<int>(i) * kCommandStep, inForce));
    }
    // Reached when the limit exceeds the whole table, such as 20000 kB/s.
    if (!shown)
        menu.submenu.push_back(Choice(inForce, 0, inForce));
    return menu;
}

} // namespace

std::vector<MenuItem> WindowMenu(const RateLimits& limits, bool canCheck)
{
    return {LimitMenu(kUploadLimitMenu, kUploadCommands, limits.upload),
            LimitMenu(kDownloadLimitMenu, kDownloadCommands, limits.download),
            {.text = std::string(kPayloadCheckMenu), .command = kPayloadCheckCommand, .checked = std::nullopt,
             .enabled = canCheck, .submenu = {}}};
}

std::optional<MenuChoice> ChoiceOf(int command)
{
    if (command == kPayloadCheckCommand)
        return MenuChoice{MenuChoice::Kind::PayloadCheck};
    for (const auto& [first, kind] : {std::pair(kUploadCommands, MenuChoice::Kind::UploadLimit),
                                      std::pair(kDownloadCommands, MenuChoice::Kind::DownloadLimit)}) {
        const int offset = command - first;
        // Command 0x130 has offset 48 from the upload base, index 3, so 200 kB/s. Command 0x210
        // gives index 17 there, is rejected, and matches index 1 of the download base.
        if (offset >= 0 && offset % kCommandStep == 0 && offset / kCommandStep < static_cast<int>(kChoicesKilobytes.size()))
            return MenuChoice{kind, kChoicesKilobytes[static_cast<std::size_t>(offset / kCommandStep)] * kBytesPerKilobyte};
    }
    return std::nullopt;
}
