#pragma once

#include <QWidget>

class CCommandActions;

// The home page: the banner with the build's version under it, and nine
// large buttons, each running a command of the window (the two wizards and
// the seven other pages). A button stands for its command's action: a click
// triggers it, and the button is greyed while the action is. The banner
// opens the support page.
class CHomePage : public QWidget
{
    Q_OBJECT

public:
    // The actions must outlive the page.
    explicit CHomePage(const CCommandActions& commands, QWidget* parent = nullptr);

private:
    QLayout* BuildBanner();
    QLayout* BuildButtons(const CCommandActions& commands);
};
