/*
 * Asks the operator through Qt's message boxes, file choosers and dialogs, unless a reply is
 * waiting in a queue. Button answers, file names and dialog answerers have separate queues, each
 * used from the front, so a queued button does not answer a file chooser. Message texts are
 * recorded only when a queued button answers them. The queues are static and live as long as the
 * process, so leftovers reach later prompts until Reset() clears them.
 */
#include "admin/UserPrompts.h"

#include <QDialog>
#include <QFileDialog>

bool CUserPrompts::AskYesNo(QWidget* pParent, const QString& caption, const QString& text)
{
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (!TakeQueued(text, answer))
        answer = QMessageBox::question(pParent, caption, text, QMessageBox::Yes | QMessageBox::No);
    // Any button but Yes, queued or clicked, counts as a refusal.
    return answer == QMessageBox::Yes;
}

// A warning uses up a queued answer too, although its value is ignored. For a question followed by
// a warning, two answers must be queued, or the warning opens a real box.
void CUserPrompts::ShowWarning(QWidget* pParent, const QString& caption, const QString& text)
{
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (!TakeQueued(text, answer))
        QMessageBox::warning(pParent, caption, text);
}

// Leaves `rAnswer` untouched when the queue is empty. Popping and recording go together, so the
// n-th recorded text belongs to the n-th answer used.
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
    Dialogs().clear();
}

QString CUserPrompts::AskSaveFileName(QWidget* pParent, const QString& caption,
                                      const QString& initialName, const QString& filter)
{
    QString path;
    if (!TakeFileName(path))
        path = QFileDialog::getSaveFileName(pParent, caption, initialName, filter);
    return path;
}

QString CUserPrompts::AskOpenFileName(QWidget* pParent, const QString& caption,
                                      const QString& initialName, const QString& filter)
{
    QString path;
    if (!TakeFileName(path))
        path = QFileDialog::getOpenFileName(pParent, caption, initialName, filter);
    return path;
}

QString CUserPrompts::AskFolder(QWidget* pParent, const QString& caption,
                                const QString& startFolder)
{
    QString path;
    if (!TakeFileName(path))
        path = QFileDialog::getExistingDirectory(pParent, caption, startFolder);
    return path;
}

// The return value tells "nothing queued" from a queued empty path, which stands for a cancelled
// dialog and must not open a real one.
bool CUserPrompts::TakeFileName(QString& rPath)
{
    if (FileNames().empty())
        return false;
    rPath = FileNames().front();
    FileNames().pop_front();
    return true;
}

void CUserPrompts::QueueFileName(const QString& path)
{
    FileNames().push_back(path);
}

void CUserPrompts::ShowInformation(QWidget* pParent, const QString& caption, const QString& text)
{
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (!TakeQueued(text, answer))
        QMessageBox::information(pParent, caption, text);
}

int CUserPrompts::RunDialog(QDialog& dialog)
{
    if (Dialogs().empty())
        return dialog.exec();
    // Moved out and popped before it runs, so an answerer that leads to another RunDialog call
    // gets the next entry, not itself again.
    const DialogAnswerer answerer = std::move(Dialogs().front());
    Dialogs().pop_front();
    // show() returns at once, whereas exec() would wait in its own event loop for a user.
    dialog.show();
    const int nResult = answerer(dialog);
    dialog.hide();
    // Makes dialog.result() agree with the returned code, whatever the answerer left there.
    dialog.setResult(nResult);
    return nResult;
}

void CUserPrompts::QueueDialog(DialogAnswerer answerer)
{
    Dialogs().push_back(std::move(answerer));
}

std::deque<CUserPrompts::DialogAnswerer>& CUserPrompts::Dialogs()
{
    // A function-local static is built on first use, so no caller can reach the queue before it
    // exists.
    static std::deque<DialogAnswerer> dialogs;
    return dialogs;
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
