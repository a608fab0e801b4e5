#pragma once

#include <QWidget>

class COneNoteTabBar;
class QStackedWidget;

// A row of notebook tabs above a page area that shows the page of the
// selected tab and hides the others.
class COneNoteTabCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit COneNoteTabCtrl(QWidget* parent = nullptr);

    // The control takes the page over; returns the new tab's index.
    int AddPage(const QString& title, QWidget* page);

    COneNoteTabBar* TabBar() const { return m_pTabBar; }
    QWidget* CurrentPage() const;

private:
    COneNoteTabBar* m_pTabBar;
    QStackedWidget* m_pPages;
};
