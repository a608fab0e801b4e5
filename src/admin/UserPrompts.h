#pragma once

#include <QMessageBox>
#include <QString>
#include <deque>
#include <functional>

class QDialog;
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
    // A message with the warning icon and an OK button.
    static void ShowWarning(QWidget* pParent, const QString& caption, const QString& text);
    // The next questions and messages are answered with these buttons, in order.
    static void QueueAnswer(QMessageBox::StandardButton answer);
    // The questions asked and messages shown while answers were queued,
    // oldest first.
    static const std::deque<QString>& AnsweredQuestions();
    static void Reset();

    // A save-file dialog; the chosen path, or empty when cancelled. A queued
    // file name answers it instead.
    static QString AskSaveFileName(QWidget* pParent, const QString& caption,
                                   const QString& initialName, const QString& filter);
    // An open-file dialog, answered like the save-file dialog.
    static QString AskOpenFileName(QWidget* pParent, const QString& caption,
                                   const QString& initialName, const QString& filter);
    // A folder dialog (folders only, starting at `startFolder`); the chosen
    // folder, or empty when cancelled. A queued file name answers it too.
    static QString AskFolder(QWidget* pParent, const QString& caption,
                             const QString& startFolder);
    // Answers the next file, save-file or folder dialog with `path` (empty:
    // cancelled).
    static void QueueFileName(const QString& path);

    // Runs a modal dialog (a wizard too) and returns its result code. A
    // queued answerer takes the dialog's place: it gets the dialog after
    // show(), fills or drives it as a user would, and returns the code.
    using DialogAnswerer = std::function<int(QDialog& dialog)>;
    static int RunDialog(QDialog& dialog);
    static void QueueDialog(DialogAnswerer answerer);
    // An information box with OK, answered like the warning box.
    static void ShowInformation(QWidget* pParent, const QString& caption, const QString& text);

private:
    // Pops the queued answer and records the text; false when none is queued.
    static bool TakeQueued(const QString& text, QMessageBox::StandardButton& rAnswer);
    static std::deque<QMessageBox::StandardButton>& Answers();
    static std::deque<QString>& Questions();
    static std::deque<QString>& FileNames();
    // Pops the queued file name into `rPath`; false when none is queued.
    static bool TakeFileName(QString& rPath);
    static std::deque<DialogAnswerer>& Dialogs();
};
