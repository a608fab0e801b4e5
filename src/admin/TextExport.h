#pragma once

#include <QString>

class QWidget;

// What the pages' copy and export commands share: the text goes to the
// clipboard as Unicode text, or, after a save-file dialog, into a file as
// UTF-16 LE behind the byte-order mark FF FE, so that the desktop editors of
// the operators read the Chinese texts right.
struct TextExport
{
    QString strInitialName; // the name the dialog proposes
    QString strFilter;      // the dialog's filters, ";;" between them
    QString strOpenFailed;  // the warning when the file cannot be written
};

void CopyToClipboard(const QString& text);
// Nothing happens when the operator cancels the dialog.
void ExportToFile(QWidget* pParent, const TextExport& what, const QString& text);
