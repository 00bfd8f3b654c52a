#pragma once

// "Закрытие периодов": every period, the latest first, with whether it is closed (when and by
// whom), and the commands that close and reopen the chosen one (catalogue/PeriodClosing.h: the
// right, the question, the message). Reaches periods that have no register entry yet, which
// the register's popup cannot. Opened modally by the main window's command of that name;
// works on the data module's connection. GUI thread only.

#include <QDialog>

class QPushButton;
class QTableWidget;
class TDatabase;
class TUserRights;

class TFormClosedPeriods : public QDialog
{
    Q_OBJECT

public:
    // current: the period (PERID) chosen at first, 0 for the first row.
    TFormClosedPeriods(TDatabase &database, const TUserRights &rights, int current, QWidget *parent = nullptr);

    QTableWidget *periodsTable = nullptr; // period, state
    QPushButton *closeButton = nullptr;
    QPushButton *reopenButton = nullptr;

    // The periods read again, keeping the chosen one.
    void Reload();
    // PERID of the chosen row, 0 when none.
    int ChosenPeriod() const;
    void ChoosePeriod(int period);
    // Closes (or reopens) the chosen period, after the question.
    void SetChosenClosed(bool close);

private:
    void UpdateButtons();

    TDatabase &m_database;
    const TUserRights &m_rights;
};

// The main window's command: the dialog on DM1's connection, starting at the register's current
// period when the register is open, else at the working period.
void ShowClosedPeriods(QWidget *parent, int current);
