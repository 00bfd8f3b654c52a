#pragma once

// The plug-in's export dialog: the register entries to write and the file to write them to.

#include "ExImpData.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

class TFormExport : public QDialog
{
public:
    TFormExport(const QList<TExImpRegisterEntry> &entries, QWidget *parent = nullptr);

    QList<int> SelectedDataIDs() const;
    QString FileName() const;

private:
    void UpdateButtons();
    void BtnBrowseClick();

    QList<TExImpRegisterEntry> m_entries;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_file = nullptr;
    QPushButton *m_ok = nullptr;
};

// The plug-in's import dialog: the file to read.
class TFormImport : public QDialog
{
public:
    explicit TFormImport(QWidget *parent = nullptr);

    QString FileName() const;

private:
    void BtnBrowseClick();

    QLineEdit *m_file = nullptr;
    QPushButton *m_ok = nullptr;
};

// The file filter of exchange files in the file dialogs.
QString ExImpFileFilter();
