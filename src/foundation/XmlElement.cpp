#include "foundation/XmlElement.h"

#include "foundation/XmlDocument.h"

CXmlElement::~CXmlElement()
{
    DeleteChildren();
}

QString CXmlElement::GetValue() const
{
    return CXmlDocument::DecodeText(m_strValue);
}

QString CXmlElement::GetAttribute(const QString& name) const
{
    return m_AttributeMap.value(name);
}

void CXmlElement::DeleteChildren()
{
    // A hostile or broken file can nest elements hundreds of thousands deep;
    // destroying such a tree recursively would overflow the stack, so the
    // subtree is flattened into a work list and destroyed one element at a time.
    std::vector<std::unique_ptr<CXmlElement>> pending = std::move(m_ChildElements);
    m_ChildElements.clear();
    m_posChild = -1;
    while (!pending.empty()) {
        std::unique_ptr<CXmlElement> element = std::move(pending.back());
        pending.pop_back();
        for (auto& child : element->m_ChildElements)
            pending.push_back(std::move(child));
        element->m_ChildElements.clear();
    }
}
