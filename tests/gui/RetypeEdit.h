#pragma once

#include <QLineEdit>
#include <QTest>

// Types over what the box holds, as the operator does; nothing typed
// erases it.
inline void Retype(QLineEdit& edit, const QString& text)
{
    edit.selectAll();
    if (text.isEmpty())
        QTest::keyClick(&edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(&edit, text);
}
