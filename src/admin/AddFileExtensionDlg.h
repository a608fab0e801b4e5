#pragma once

#include "admin/SingleFieldDlg.h"

// Asks for one file name pattern of an account's type filter.
class CAddFileExtensionDlg : public CSingleFieldDlg
{
    Q_OBJECT

public:
    explicit CAddFileExtensionDlg(QWidget* parent);
};
