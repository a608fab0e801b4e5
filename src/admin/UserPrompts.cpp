#include "admin/UserPrompts.h"

#include <QFileDialog>

bool CUserPrompts::AskYesNo(QWidget* pParent, const QString& caption, const QString& text)
{
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (!TakeQueued(text, answer))
        answer = QMessageBox::question(pParent, caption, text, QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void CUserPrompts::ShowWarning(QWidget* pParent, const QString& caption, const QString& text)
{
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (!TakeQueued(text, answer))
        QMessageBox::warning(pParent, caption, text);
}

bool CUserPrompts::TakeQueued(const QString& text, QMessageBox::StandardButton& rAnswer)
{
    if (Answers().empty())
        return false;
    rAnswer = Answers().front();
    Answers().pop_front();
    Questions().push_back(text);
    return true;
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
    FileNames().clear();
}

QString CUserPrompts::AskSaveFileName(QWidget* pParent, const QString& caption,
                                      const QString& initialName, const QString& filter)
{
    if (FileNames().empty())
        return QFileDialog::getSaveFileName(pParent, caption, initialName, filter);
    const QString path = FileNames().front();
    FileNames().pop_front();
    return path;
}

void CUserPrompts::QueueFileName(const QString& path)
{
    FileNames().push_back(path);
}

void CUserPrompts::Warn(QWidget* pParent, const QString& caption, const QString& text)
{
    if (Answers().empty()) {
        QMessageBox::warning(pParent, caption, text);
        return;
    }
    Answers().pop_front();
    Questions().push_back(text);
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

std::deque<QString>& CUserPrompts::FileNames()
{
    static std::deque<QString> names;
    return names;
}
