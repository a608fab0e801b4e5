#pragma once

#include <QList>
#include <QWidget>
#include <vector>

class CDirectory;
class QCheckBox;

// One check box per right of a folder, in two columns.
class CPermissionBoxes : public QWidget
{
    Q_OBJECT

public:
    struct Box
    {
        QString strLabel;
        bool CDirectory::*pRight;
        int nControlId;
    };

    explicit CPermissionBoxes(const std::vector<Box>& boxes, QWidget* parent = nullptr);

    // The boxes of the account page and of its virtual directory dialog, with
    // the control ids nFirstId, nFirstId + 1, ...
    static std::vector<Box> EditorBoxes(int nFirstId);

    void Show(const CDirectory& folder);
    void Clear();
    void CopyTo(CDirectory& folder) const;
    // True when none of download, upload, rename, delete and create folder is
    // checked.
    bool GrantsNoFileRight() const;
    void Grant(bool CDirectory::*pRight);

signals:
    // The operator clicked one of the boxes.
    void Clicked();

private:
    std::vector<Box> m_Boxes;
    QList<QCheckBox*> m_Checks;
};
