#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

// What the window shows for one command: its menu text (without the key,
// which the menu adds from the shortcut), its key and its tool tip.
struct CommandSpec
{
    int nId = 0;
    QString strText;
    QKeySequence key;
    QString strToolTip;
};

// Every command of the menu bar and the tool bar.
const std::vector<CommandSpec>& CommandSpecs();

// One menu of the menu bar: a title and its items in order; 0 is a
// separator and a negative number opens the sub-menu of that index in
// SubMenus().
struct MenuSpec
{
    QString strTitle;
    std::vector<int> items;
};

const std::vector<MenuSpec>& MenuBarSpecs();
const std::vector<MenuSpec>& SubMenus();
