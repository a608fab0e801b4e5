#include "accounts/IPListFile.h"

#include "accounts/IpFilterEntry.h"
#include "foundation/XmlDocument.h"

using namespace Qt::StringLiterals;

namespace {

const QString kAddressElement = u"IPADDRESS"_s;
const QString kRangeElement = u"IPRANGE"_s;

bool IsEntryElement(const CXmlElement& element)
{
    return element.m_strName.compare(kAddressElement, Qt::CaseInsensitive) == 0
        || element.m_strName.compare(kRangeElement, Qt::CaseInsensitive) == 0;
}

} // namespace

bool ReadIPListFile(const QString& path, QStringList& entries)
{
    CXmlDocument document;
    if (!document.Load(path))
        return false;
    // The root's name is not checked, so a hand-edited file with another root
    // still yields its entries; the element name says nothing about how the
    // entry is matched.
    for (CXmlElement* child = document.GetFirstChild(&document.m_RootElement); child != nullptr;
         child = document.GetNextChild(&document.m_RootElement)) {
        if (IsEntryElement(*child))
            entries.append(child->GetValue());
    }
    return true;
}

bool WriteIPListFile(const QString& path, const QStringList& entries)
{
    CXmlDocument document;
    document.m_RootElement.m_strName = u"SECURITY"_s;
    document.m_RootElement.m_AttributeMap.insert(u"Description"_s, u"Quillon Tarvex Server Security"_s);
    for (const QString& entry : entries)
        document.AddElement(&document.m_RootElement, IsIPRangeEntry(entry) ? kRangeElement : kAddressElement, entry);
    return document.Save(path, FileAccess::Shared);
}
