#pragma once

// The locate dialog "Поиск" of TrLocateDlg: the field ("&Где:"), the value ("&Что:") with the
// history of searched values, case and "anywhere in the text" switches; "Найти" examines the
// records one by one from the first (a first search) or the current one (a continuation),
// keeping the window responsive so "Отмена" can stop it.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QTableView;
class TDataSet;
class TField;

class TrCommonFindDlg : public QDialog
{
    Q_OBJECT
public:
    // exec() result when the search ran past the last record.
    static constexpr int NotFound = 2;

    explicit TrCommonFindDlg(QWidget *parent = nullptr);

    void Prepare(QTableView *grid, TDataSet *dataSet, int maxBufferItems, const QString &lastField,
                 const QString &lastValue, const QStringList &history, bool atEntry, bool firstSearch,
                 bool onlyVisible, bool caseInsensitive);

    QString FieldName() const;
    QString Value() const;
    QStringList History() const { return m_history; }
    bool AtEntry() const;
    bool CaseInsensitive() const;
    TDataSet *DataSet() const { return m_dataSet; }

    // The search ("Найти"); ends the dialog with Accepted (a match), NotFound or Rejected.
    void FindBtnClick();
    void CancelBtnClick();
    // Esc and the window's close button: during a search they stop it (the search then ends
    // the dialog with Rejected), otherwise they close the dialog.
    void reject() override;
    // Leaving the value box: trims it and puts it at the top of the history.
    void ValueExit();

    // Whether a field's display text matches a value under the switches.
    static bool Matches(const QString &text, const QString &value, bool atEntry, bool caseInsensitive);
    static bool Searchable(const TField *field);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdateFindButton();

    TDataSet *m_dataSet = nullptr;
    int m_maxBufferItems = 15;
    bool m_firstSearch = true;
    bool m_searching = false;
    bool m_cancel = false;
    bool m_autoStarted = false;
    QStringList m_history;
    QGroupBox *m_criteria = nullptr;
    QComboBox *m_field = nullptr;
    QComboBox *m_value = nullptr;
    QCheckBox *m_case = nullptr;
    QCheckBox *m_entry = nullptr;
    QPushButton *m_find = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QProgressBar *m_animation = nullptr;
};
