#pragma once

#include <QDialog>

// The About box: the texts of the program's version information.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
};
