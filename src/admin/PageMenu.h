#pragma once

#include <functional>

class QAbstractItemView;
class QMenu;

// Opens `menu` where the operator asks for the context menu of `view`;
// `canOpen`, when given, decides at that moment whether it opens at all.
void AttachContextMenu(QAbstractItemView& view, QMenu& menu, std::function<bool()> canOpen = {});
