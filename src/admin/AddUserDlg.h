#pragma once

#include "admin/SingleFieldDlg.h"

// Asks for an account name: titled "新增帳號", "複製帳號" or "修改帳號" by
// the command that opens it, with the name it proposes.
class CAddUserDlg : public CSingleFieldDlg
{
    Q_OBJECT

public:
    CAddUserDlg(const QString& title, const QString& name, QWidget* parent);
};
