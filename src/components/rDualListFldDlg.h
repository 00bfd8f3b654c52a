#pragma once

// The column setup dialog "Настройка столбцов таблицы" of TrSetupFields: the available fields
// and the visible columns (or visible fields), moved between the two lists, ordered, and the
// properties of the current column. The dialog edits the grid (or the fields) while it is
// open; the setup keeps a copy to put back on Cancel.

#include "components/rSetupFields.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

class TrDualListFldDlg : public QDialog
{
    Q_OBJECT
public:
    // exec() result of the restore button.
    static constexpr int RestoreResult = 2;

    TrDualListFldDlg(TrSetupFields &setup, bool canRestore, QWidget *parent = nullptr);

    // The commands, also used by the buttons and by drag and drop.
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExclAllBtnClick();
    void UpBtnClick();
    void DownBtnClick();

    // Width in characters of a pixel width in a font: rounded to the nearest, halves to even.
    static int WidthInChars(int pixels, const QFont &font);

private:
    bool GridMode() const { return m_setup.DBGrid() != nullptr; }
    void FillLists();
    void Move(QListWidget *from, QListWidget *to, bool all);
    void ApplyVisibleOrder();
    void UpdateButtons();
    void FillEditors();
    int CurrentColumn() const;
    TField *CurrentField() const;
    void TitleEdited(const QString &text);
    void AlignChosen(int index);
    void ColorChosen(int index);
    void WidthEdited(int chars);
    void FontBtnClick();
    void FixedEdited(int count);

    TrSetupFields &m_setup;
    QList<TColumnSetup> m_columns; // grid mode: the visible columns, in list order
    QListWidget *m_src = nullptr;
    QListWidget *m_dst = nullptr;
    QPushButton *m_include = nullptr;
    QPushButton *m_exclude = nullptr;
    QPushButton *m_includeAll = nullptr;
    QPushButton *m_excludeAll = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QLineEdit *m_title = nullptr;
    QComboBox *m_align = nullptr;
    QComboBox *m_color = nullptr;
    QSpinBox *m_width = nullptr;
    QLabel *m_sample = nullptr;
    QPushButton *m_font = nullptr;
    QSpinBox *m_fixed = nullptr;
    QCheckBox *m_rowSelect = nullptr;
    bool m_filling = false;
};
