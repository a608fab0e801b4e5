#pragma once

class QTreeView;

// Sizes every column of the list to the wider of its contents and its
// heading, and at least 10 pixels, so that no column vanishes.
void AutoSizeColumns(QTreeView& list);
