#pragma once

#include <QMap>
#include <QString>

#include <memory>
#include <vector>

// One element of a CXmlDocument tree. An element owns its children:
// destroying it destroys the whole subtree.
class CXmlElement
{
public:
    CXmlElement() = default;
    ~CXmlElement();
    CXmlElement(const CXmlElement&) = delete;
    CXmlElement& operator=(const CXmlElement&) = delete;

    // The decoded text of m_strValue.
    QString GetValue() const;
    // The value of the attribute `name` (matched exactly), or an empty string.
    QString GetAttribute(const QString& name) const;

    // Destroys every child and its subtree.
    void DeleteChildren();

    QString m_strName;
    // The attribute text of the start tag as read, or as rebuilt from
    // m_AttributeMap just before the element is written.
    QString m_strAttributes;
    std::vector<std::unique_ptr<CXmlElement>> m_ChildElements; // document order
    // Attribute name (case-sensitive) to value, values exactly as in the
    // file. A sorted map, so that a document is always written the same way.
    QMap<QString, QString> m_AttributeMap;
    // Set only by the parser; null for the root and for added elements.
    CXmlElement* m_pParentElement = nullptr;
    // Index of the child that GetNextChild returns next; -1 when none (the
    // cursor shared by GetFirstChild, GetNextChild and FindElement).
    qsizetype m_posChild = -1;
    // Element text in encoded form: entity references as in the file, or as
    // produced by CXmlDocument::EncodeText.
    QString m_strValue;
};
