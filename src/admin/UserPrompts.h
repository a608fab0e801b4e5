#pragma once

#include <QMessageBox>
#include <QString>
#include <deque>

class QWidget;

// The one way the window asks the operator something. Normally it shows a
// message box; a test queues the answers beforehand, and then no box opens,
// so no test waits on a modal dialog.
//
// Threads: main thread only.
class CUserPrompts
{
public:
    // A Yes/No question with the question icon; true for Yes.
    static bool AskYesNo(QWidget* pParent, const QString& caption, const QString& text);
    // The next questions are answered with these buttons, in order.
    static void QueueAnswer(QMessageBox::StandardButton answer);
    // The questions asked while answers were queued, oldest first.
    static const std::deque<QString>& AnsweredQuestions();
    static void Reset();

private:
    static std::deque<QMessageBox::StandardButton>& Answers();
    static std::deque<QString>& Questions();
};
