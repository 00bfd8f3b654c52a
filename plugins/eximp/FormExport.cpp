/*
 * Builds both file dialogs in code and hands the user's choices back to the caller. The two
 * constructors get their file row and button box from the same helpers, which return the widgets
 * that still need wiring. OK is enabled only while the input is complete, so an accepted dialog
 * has a non-blank file name and, for export, at least one selected row. The exchange file itself
 * is not touched here: callers ask for FileName() and SelectedDataIDs() once the dialog is
 * accepted.
 */
#include "FormExport.h"

#include "model/RecordTexts.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

QString ExImpFileFilter()
{
    return QStringLiteral("Данные отчетов (*.xml);;Все файлы (*)");
}

namespace {

// Hands the edit and the browse button back through the reference parameters. The widgets belong
// to owner, but the returned layout has no parent until the caller adds it to its own layout.
QHBoxLayout *FileRow(QWidget *owner, QLineEdit *&edit, QPushButton *&browse)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Файл:"), owner);
    edit = new QLineEdit(owner);
    edit->setObjectName(QStringLiteral("EditFile"));
    label->setBuddy(edit);
    browse = new QPushButton(QStringLiteral("Обзор..."), owner);
    browse->setObjectName(QStringLiteral("BtnBrowse"));
    row->addWidget(label);
    row->addWidget(edit, 1);
    row->addWidget(browse);
    return row;
}

// Connects the box straight to the dialog's accept and reject, and returns the OK button so that
// the caller can switch it on and off.
QPushButton *Buttons(QDialog *owner, QVBoxLayout *layout, const QString &okText)
{
    auto *box = new QDialogButtonBox(owner);
    QPushButton *ok = box->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    QPushButton *cancel = box->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(box, &QDialogButtonBox::accepted, owner, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, owner, &QDialog::reject);
    layout->addWidget(box);
    return ok;
}

} // namespace

TFormExport::TFormExport(const QList<TExImpRegisterEntry> &entries, QWidget *parent)
    : QDialog(parent), m_entries(entries)
{
    setObjectName(QStringLiteral("FormExport"));
    setWindowTitle(QStringLiteral("Экспорт данных отчетов"));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("&Отчеты для экспорта:"), this);
    layout->addWidget(caption);
    m_grid = new QTableWidget(int(entries.size()), 5, this);
    caption->setBuddy(m_grid);
    m_grid->setObjectName(QStringLiteral("GridEntries"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Код"), QStringLiteral("Отчет"), QStringLiteral("Период"),
                                       QStringLiteral("Организация"), QStringLiteral("Состояние")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    // Row r shows entry r, and SelectedDataIDs() maps rows back to m_entries by that number, so
    // sorting or moving rows in the grid would select the wrong reports.
    for (int r = 0; r < entries.size(); ++r) {
        const TExImpRegisterEntry &e = entries.at(r);
        // The state in the register's words.
        const QStringList texts{e.TemplateCode, e.TemplateName, e.PeriodName, e.OrganisationName,
                                ReportStatusText(e.Status)};
        for (int c = 0; c < texts.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(texts.at(c)));
    }
    m_grid->resizeColumnsToContents();
    layout->addWidget(m_grid, 1);
    QPushButton *browse = nullptr;
    layout->addLayout(FileRow(this, m_file, browse));
    m_ok = Buttons(this, layout, QStringLiteral("Экспорт"));
    // The handlers use m_file and m_ok, so they are connected after both are set.
    connect(browse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
    connect(m_file, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
    resize(720, 420);
    // No signal has fired yet, so the starting state of OK is set by hand.
    UpdateButtons();
}

QList<int> TFormExport::SelectedDataIDs() const
{
    QList<int> ids;
    // selectedRows() gives one index per fully selected row, so a report is not listed once for
    // each of its five columns.
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows)
        ids.append(m_entries.at(index.row()).DataID);
    // The selection model's order depends on how the rows were picked. Sorting makes the result
    // ascending by DataID: rows with IDs 40 and 12 give 12, 40.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString TFormExport::FileName() const
{
    return m_file->text().trimmed();
}

void TFormExport::UpdateButtons()
{
    m_ok->setEnabled(!FileName().isEmpty() && m_grid->selectionModel()->hasSelection());
}

void TFormExport::BtnBrowseClick()
{
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Файл для экспорта"), FileName(), ExImpFileFilter());
    if (name.isEmpty())
        return;
    // "report" becomes "report.xml", while "report.txt" keeps its suffix. The file dialog knew
    // only the name without the added suffix, so the check for an existing file in Export() is
    // what covers the final name.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".xml");
    // Setting the text fires textChanged, which updates OK.
    m_file->setText(name);
}

TFormImport::TFormImport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormImport"));
    setWindowTitle(QStringLiteral("Импорт данных отчетов"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Данные отчетов из файла заменят данные тех же отчетов\n"
                                                "(отчет, период, организация) в базе данных."),
                                 this));
    QPushButton *browse = nullptr;
    layout->addLayout(FileRow(this, m_file, browse));
    m_ok = Buttons(this, layout, QStringLiteral("Импорт"));
    connect(browse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
    connect(m_file, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(!FileName().isEmpty()); });
    // The field starts empty and textChanged has not fired, so OK is disabled here.
    m_ok->setEnabled(false);
    resize(560, 140);
}

QString TFormImport::FileName() const
{
    return m_file->text().trimmed();
}

void TFormImport::BtnBrowseClick()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Файл для импорта"), FileName(), ExImpFileFilter());
    // A cancelled dialog returns an empty name, and the earlier entry stays.
    if (!name.isEmpty())
        m_file->setText(name);
}
