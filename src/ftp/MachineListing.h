#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

class CDirectory;
struct EntryStatus;

// The facts of RFC 3659 that MLSD and MLST give of an entry, one bit each,
// in the order they are written.
enum MlstFact : unsigned
{
    MLST_TYPE = 1U << 0,
    MLST_SIZE = 1U << 1,
    MLST_MODIFY = 1U << 2,
    MLST_PERM = 1U << 3,
    MLST_UNIQUE = 1U << 4,
};
using MlstFacts = unsigned;
inline constexpr MlstFacts ALL_MLST_FACTS = MLST_TYPE | MLST_SIZE | MLST_MODIFY | MLST_PERM | MLST_UNIQUE;

// The FEAT line: every fact the server knows, the selected ones starred,
// "MLST type*;size*;modify*;perm*;unique*;".
QString MlstFeature(MlstFacts selected);

// The facts an OPTS MLST list names ("type;size;", any letter case); names
// the server does not know are left out, as RFC 3659 asks.
MlstFacts MlstFactsNamed(QStringView list);

// The reply to OPTS MLST: "200 MLST OPTS type;size;" with the facts now
// selected, or "200 MLST OPTS" with none.
QString OptsMlstReply(MlstFacts selected);

// Appends the selected facts of one entry and the space that ends them:
// "type=file;size=5;modify=20270104093000;perm=adfrw;unique=803U1a2b; ".
// `pRights` is the account folder whose rights the entry has (null: none).
// A fact that does not apply is left out: the size of a folder, the time
// of an entry whose time cannot be read.
void AppendMlstFacts(MlstFacts selected, const EntryStatus& status, const CDirectory* pRights, QByteArray& out);
