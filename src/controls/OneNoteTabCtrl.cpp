/*
 * Pairs tabs and pages purely by index: a change of the current tab is passed to the page stack as
 * the same number. Tabs and pages must therefore be kept in the same order.
 */
#include "controls/OneNoteTabCtrl.h"

#include "controls/OneNoteTabBar.h"

#include <QStackedWidget>
#include <QVBoxLayout>

COneNoteTabCtrl::COneNoteTabCtrl(QWidget* parent)
    : QWidget(parent), m_pTabBar(new COneNoteTabBar(this)), m_pPages(new QStackedWidget(this))
{
    m_pTabBar->setObjectName(QStringLiteral("notebookTabs"));
    m_pPages->setObjectName(QStringLiteral("notebookPages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pTabBar);
    layout->addWidget(m_pPages, 1);
    connect(m_pTabBar, &QTabBar::currentChanged, m_pPages, &QStackedWidget::setCurrentIndex);
}

int COneNoteTabCtrl::AddPage(const QString& title, QWidget* page)
{
    // The page goes in first because adding the first tab makes it current and signals index 0 at
    // once.
    m_pPages->addWidget(page);
    return m_pTabBar->addTab(title);
}

QWidget* COneNoteTabCtrl::CurrentPage() const
{
    return m_pPages->currentWidget();
}
