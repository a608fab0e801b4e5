/*
 * Converts between events.xml and a fixed table with one row per event number. Reading places each
 * EVENT by its name, so the order in the file does not matter; writing goes by row number and
 * takes the names from EventName.
 */
#include "server/EventsFile.h"

#include "foundation/XmlDocument.h"

#include <bitset>

using namespace Qt::StringLiterals;

namespace {

void AddValueElement(CXmlDocument& document, CXmlElement* pEvent, const QString& name,
                     const QString& value)
{
    if (!value.isEmpty())
        document.AddElement(pEvent, name, value);
}

} // namespace

EventRows EmptyEventRows()
{
    EventRows rows;
    for (int nEvent = 0; nEvent < EVENT_COUNT; ++nEvent)
        rows[nEvent].m_strName = EventName(nEvent);
    return rows;
}

bool ReadEventRows(const QString& path, EventRows& rows)
{
    // Reset before loading, so a failed load leaves no rows from an earlier call.
    rows = EmptyEventRows();
    CXmlDocument document;
    if (!document.Load(path))
        return false;
    CXmlElement* pRoot = &document.m_RootElement;
    std::bitset<EVENT_COUNT> filled;
    for (CXmlElement* pEvent = document.GetFirstChild(pRoot); pEvent;
         pEvent = document.GetNextChild(pRoot)) {
        if (pEvent->m_strName.compare(u"EVENT"_s, Qt::CaseInsensitive) != 0)
            continue;
        const int nEvent = FindEvent(document.GetElementValue(pEvent, u"NAME"_s));
        // The bit records that an event was seen, even if its values were empty; a later EVENT of
        // the same name therefore cannot fill them in.
        if (nEvent < 0 || filled.test(nEvent))
            continue;
        filled.set(nEvent);
        CEventAction& row = rows[nEvent];
        row.m_strSound = document.GetElementValue(pEvent, u"SOUND"_s).trimmed();
        row.m_strApplication = document.GetElementValue(pEvent, u"APPLICATION"_s).trimmed();
        row.m_strArguments = document.GetElementValue(pEvent, u"ARGUMENTS"_s).trimmed();
    }
    return true;
}

bool WriteEventRows(const QString& path, const EventRows& rows)
{
    CXmlDocument document;
    CXmlElement* pRoot = &document.m_RootElement;
    pRoot->m_strName = u"EVENTS"_s;
    pRoot->m_AttributeMap.insert(u"Description"_s, u"Quillon Tarvex Events"_s);
    for (int nEvent = 0; nEvent < EVENT_COUNT; ++nEvent) {
        const CEventAction& row = rows[nEvent];
        // A row without any action still gets its EVENT, so the element's position equals the
        // event number and Reload puts it in the slot of that number.
        CXmlElement* pEvent = document.AddElement(pRoot, u"EVENT"_s);
        // The name comes from the row's number; a changed m_strName in the row is not written.
        document.AddElement(pEvent, u"NAME"_s, EventName(nEvent));
        AddValueElement(document, pEvent, u"SOUND"_s, row.m_strSound);
        AddValueElement(document, pEvent, u"APPLICATION"_s, row.m_strApplication);
        AddValueElement(document, pEvent, u"ARGUMENTS"_s, row.m_strArguments);
    }
    return document.Save(path, FileAccess::Shared);
}
