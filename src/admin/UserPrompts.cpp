#include "admin/UserPrompts.h"

bool CUserPrompts::AskYesNo(QWidget* pParent, const QString& caption, const QString& text)
{
    if (Answers().empty())
        return QMessageBox::question(pParent, caption, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    const QMessageBox::StandardButton answer = Answers().front();
    Answers().pop_front();
    Questions().push_back(text);
    return answer == QMessageBox::Yes;
}

void CUserPrompts::QueueAnswer(QMessageBox::StandardButton answer)
{
    Answers().push_back(answer);
}

const std::deque<QString>& CUserPrompts::AnsweredQuestions()
{
    return Questions();
}

void CUserPrompts::Reset()
{
    Answers().clear();
    Questions().clear();
}

std::deque<QMessageBox::StandardButton>& CUserPrompts::Answers()
{
    static std::deque<QMessageBox::StandardButton> answers;
    return answers;
}

std::deque<QString>& CUserPrompts::Questions()
{
    static std::deque<QString> questions;
    return questions;
}
