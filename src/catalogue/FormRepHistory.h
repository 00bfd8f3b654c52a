#pragma once

// "История отчета" of the register: the recorded changes of one entry, filtered by user,
// command and dates; the entry's figures as they were at a chosen moment; that view printed
// through the program's preview (print, PDF and the other exports there) or written to a
// workbook or a CSV file; and putting those figures back as a new, recorded change (with the
// rules of every write: rights, the approve rule, a closed period).

#include <QDateTime>
#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QPushButton;
class QTableWidget;
class TDatabase;

class TFormRepHistory : public QDialog
{
    Q_OBJECT

public:
    TFormRepHistory(TDatabase &database, int dataId, const QString &title, QWidget *parent = nullptr);

    QComboBox *userBox = nullptr;
    QComboBox *commandBox = nullptr;
    QDateTimeEdit *sinceEdit = nullptr;
    QDateTimeEdit *untilEdit = nullptr;
    QTableWidget *changesTable = nullptr;
    QDateTimeEdit *asOfEdit = nullptr;
    QTableWidget *asOfTable = nullptr;
    QPushButton *asOfButton = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *restoreButton = nullptr;

    // The filters applied again.
    void Reload();
    // The entry as it was at asOfEdit's moment, into asOfTable.
    void ShowAsOf();
    // asOfTable in the preview, headed by the entry and the moment it shows.
    void PrintAsOf();
    // The heading of that print: the entry's title and the moment.
    QString AsOfTitle() const;
    // asOfTable into a file (.xlsx or .csv).
    void ExportAsOf(const QString &fileName);
    // The figures of asOfEdit's moment written back after the user agrees.
    void RestoreAsOf();

private:
    TDatabase &m_database;
    int m_dataId;
    QString m_title;
    QDateTime m_shownAt; // the moment asOfTable shows
};

// Opens the history of the register's current entry (the register window's command).
void ShowRegisterEntryHistory(QWidget *parent);
