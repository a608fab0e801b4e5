#pragma once

class QTreeView;

// Sets every column of a list to the larger of its contents' width and its
// heading's width, but never below 10 pixels, so an empty column stays
// visible and can still be dragged wider.
void AutoSizeColumns(QTreeView& list);
