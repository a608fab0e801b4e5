#pragma once

#include "foundation/AtomicFile.h"
#include "foundation/XmlElement.h"

#include <QString>

// The in-memory tree behind every XML data file (users.xml, iplist.xml,
// events.xml, reports.xml). Not a general XML processor: it writes one fixed
// layout (UTF-16 LE with a byte-order mark, the header line, one element per
// line, tab indentation, CR LF) and reads back that layout plus simple hand
// edits, tolerating anything else without failing.
//
// Values live in element text and are stored encoded (EncodeText) in
// m_strValue; GetValue/GetElementValue decode them. Attribute values are
// stored and written exactly as given, never encoded or decoded.
//
// A document belongs to one thread for one load or save; it has no lock.
class CXmlDocument
{
public:
    CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Reads and parses a UTF-16 file (with byte-order mark) or a UTF-8 file.
    // A missing file gives an empty document (root without a name) and true.
    // Any other failure to open or read returns false and leaves the
    // document as it was.
    bool Load(const QString& path);
    // Replaces the file with GetXml() in UTF-16 LE with a byte-order mark, in
    // one step (a failed save leaves the old file whole). OwnerOnly for files
    // that hold secrets.
    bool Save(const QString& path, FileAccess access = FileAccess::Shared);
    // Rebuilds the tree from `text`; never fails (returns true), malformed
    // text gives a best-effort tree.
    bool Parse(const QString& text);
    // The header line followed by the root element.
    QString GetXml();
    // Writes `element` and its subtree to `out` one level below the element
    // last written by this document (at column 0 on a fresh document).
    void WriteElement(CXmlElement& element, QString& out);
    // Empties the document: no children, root without name, value or
    // attribute text, parser back at the root.
    void Clear();

    // Appends a new child (the name trimmed) to `parent` (the root when null).
    // A non-empty `value` is stored encoded; non-empty `attributes` text is
    // kept and parsed into the attribute map.
    CXmlElement* AddElement(CXmlElement* parent, const QString& name,
                            const QString& value = {}, const QString& attributes = {});
    // Updates the value (and, when given, merges the attributes) of the first
    // child named `name`, or adds such a child.
    CXmlElement* SetElement(CXmlElement* parent, const QString& name,
                            const QString& value, const QString& attributes = {});
    // The first child whose name equals `name` ignoring case, or null. Resets
    // the parent's cursor; on success leaves it on the child after the match.
    CXmlElement* FindElement(CXmlElement* parent, const QString& name);
    // Decoded value of FindElement(parent, name), or an empty string.
    QString GetElementValue(CXmlElement* parent, const QString& name);
    // Child iteration with the parent's cursor: GetFirstChild restarts it.
    CXmlElement* GetFirstChild(CXmlElement* parent);
    CXmlElement* GetNextChild(CXmlElement* parent);

    // "&", "<", ">" (and the quotes when asked) as entities; every non-ASCII
    // character, tab, CR and LF as a numeric reference (a character beyond
    // the BMP as one reference to its code point). What XML 1.0 forbids
    // (other C0 controls, a lone surrogate, U+FFFE, U+FFFF) is written as
    // U+FFFD, so the file stays well-formed.
    static QString EncodeText(QStringView text, bool encodeQuotes = false);
    static QString DecodeText(QStringView text);

    // Tag kinds returned by ParseTag.
    enum TagKind { TagDeclaration = -1, TagStart = 0, TagEnd = 1, TagEmpty = 2 };
    // Classifies one tag ("<" ... ">") and stores its inner text: the name
    // and attribute text, without "<", ">", the "/" of an end tag and the
    // "/" of an empty-element tag.
    static TagKind ParseTag(QStringView tag, QString& inner);
    // Parses name="value" pairs into `element`'s attribute map (a later value
    // of the same name wins). Only double quotes delimit values.
    static void ParseAttributes(CXmlElement& element, QStringView text);

    int m_nLevel = -1;    // nesting level of the writer
    QString m_strXml;     // the text last given to Parse
    CXmlElement m_RootElement;
    CXmlElement* m_pCurrentElement; // the parser's current element

private:
    void HandleTag(QStringView tag);
    void OpenElement(const QString& inner);
    static void BuildAttributeString(CXmlElement& element);
    static void SetAttributes(CXmlElement& element, const QString& attributes);
};
