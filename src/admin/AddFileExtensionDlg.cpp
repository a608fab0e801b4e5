/*
 * Hands its title, label and an empty text to CSingleFieldDlg, which does the asking.
 */
#include "admin/AddFileExtensionDlg.h"

using namespace Qt::StringLiterals;

CAddFileExtensionDlg::CAddFileExtensionDlg(QWidget* parent)
    : CSingleFieldDlg(u"新增副檔名"_s, u"副檔名："_s, {}, parent)
{
    setObjectName(u"addFileExtensionDialog"_s);
}
