#pragma once

#include "server/EventsFile.h"

#include <QWidget>

class CBlueListCtrl;
class CFTPServer;
class QStandardItemModel;

// The event actions tab of the configuration page: one row per server
// event with the sound it plays and the program it starts, read from
// events.xml when the tab is created. Every confirmed edit writes the whole
// file and has the server reload it, so the change holds at once, also while
// the server runs.
//
// Threads: main thread only.
class CConfigurationPage3 : public QWidget
{
    Q_OBJECT

public:
    enum Column
    {
        EventColumn,
        SoundColumn,
        ProgramColumn,
        ArgumentsColumn,
        ColumnCount
    };

    explicit CConfigurationPage3(CFTPServer& server, QWidget* parent = nullptr);

private:
    void BuildList();
    void ShowRows(const EventRows& rows);
    EventRows RowsShown() const;
    // Opens the properties dialog on the selected row; nothing without one.
    void EditSelectedEvent();
    void SaveEventActions();

    CFTPServer& m_Server;
    QStandardItemModel* m_pEvents;
    CBlueListCtrl* m_pList;
};
