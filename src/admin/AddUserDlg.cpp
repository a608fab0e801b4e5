/*
 * Fixes the label; the title and the proposed name come from the caller.
 */
#include "admin/AddUserDlg.h"

using namespace Qt::StringLiterals;

CAddUserDlg::CAddUserDlg(const QString& title, const QString& name, QWidget* parent)
    : CSingleFieldDlg(title, u"輸入帳號："_s, name, parent)
{
    setObjectName(u"addUserDialog"_s);
}
