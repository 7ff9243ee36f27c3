/*
 * Turns a tree of menu items into Win32 menu entries, filling each submenu by recursion before
 * hanging it on its parent.
 */
#include "MenuBuilder.h"

#include <WideText.h>

void AppendMenuItems(HMENU menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        const std::wstring text = Widen(item.text);
        if (!item.submenu.empty()) {
            const HMENU submenu = CreatePopupMenu();
            AppendMenuItems(submenu, item.submenu);
            // The parent menu now owns the submenu and destroys it along with itself.
            AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), text.c_str());
            continue;
        }
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        // An item without a checked value stays plain; one holding false gets the radio type but
        // no mark.
        info.fType = MFT_STRING | (item.checked ? MFT_RADIOCHECK : 0);
        info.fState = (item.checked.value_or(false) ? MFS_CHECKED : MFS_UNCHECKED)
            | (item.enabled ? MFS_ENABLED : MFS_DISABLED);
        info.wID = static_cast<UINT>(item.command);
        info.dwTypeData = const_cast<wchar_t*>(text.c_str());
        InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
    }
}
