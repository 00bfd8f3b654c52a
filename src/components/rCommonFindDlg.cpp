/*
 * Searches a data set record by record from a dialog and reports the outcome as the dialog's
 * result. Prepare supplies the fields, history and switches; showEvent then either puts the focus
 * on the value or starts a continued search by itself, and FindBtnClick does the walk. The walk
 * moves the data set's own cursor, so a match is handed over by leaving the cursor on it. Because
 * events are processed in between, m_searching keeps a second search out and m_cancel carries the
 * wish to stop into the loop.
 */
#include "components/rCommonFindDlg.h"

#include "components/Guard.h"
#include "components/HelpRequest.h"
#include "components/Resources.h"

#include "components/db/DBErrors.h"
#include "components/db/DataSet.h"
#include "components/db/DataSetModel.h"
#include "components/db/Field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TrCommonFindDlg::TrCommonFindDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("rCommonFindDlg"));
    setWindowTitle(QStringLiteral("Поиск"));
    setProperty("HelpContext", 10100);
    setProperty("HelpFile", QStringLiteral("KVCOMP.HLP"));
    auto *layout = new QVBoxLayout(this);
    m_criteria = new QGroupBox(QStringLiteral(" Критерии поиска "), this);
    m_criteria->setObjectName(QStringLiteral("CriteriaGroup"));
    auto *form = new QFormLayout(m_criteria);
    m_field = new QComboBox(m_criteria);
    m_field->setObjectName(QStringLiteral("FieldCombo"));
    form->addRow(QStringLiteral("&Где:"), m_field);
    m_value = new QComboBox(m_criteria);
    m_value->setObjectName(QStringLiteral("ValueCombo"));
    m_value->setEditable(true);
    // ValueExit alone maintains the history; other policies would let the combo insert the text
    // itself on Enter.
    m_value->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("&Что:"), m_value);
    m_case = new QCheckBox(QStringLiteral("&Без учета регистра"), m_criteria);
    m_case->setObjectName(QStringLiteral("CaseCheck"));
    m_entry = new QCheckBox(QStringLiteral("&По вхождению"), m_criteria);
    m_entry->setObjectName(QStringLiteral("EntryCheck"));
    form->addRow(m_case);
    form->addRow(m_entry);
    layout->addWidget(m_criteria);
    m_animation = new QProgressBar(this);
    m_animation->setObjectName(QStringLiteral("Animate"));
    // An empty range makes QProgressBar show a busy indicator, which needs no record count.
    m_animation->setRange(0, 0);
    m_animation->setTextVisible(false);
    m_animation->hide();
    layout->addWidget(m_animation);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_find = new QPushButton(QStringLiteral("Найти"), this);
    m_find->setObjectName(QStringLiteral("FindBtn"));
    m_find->setDefault(true);
    if (TResources::Exists(QStringLiteral("BBOK"), rkBitmap))
        m_find->setIcon(QIcon(TResources::LoadPixmap(QStringLiteral("BBOK"), rkBitmap)));
    m_cancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *help = new QPushButton(QStringLiteral("Справка"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    HelpRequest::Connect(help, this);
    buttons->addWidget(m_find);
    buttons->addWidget(m_cancelBtn);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    ConnectGuarded(m_find, &QPushButton::clicked, this, &TrCommonFindDlg::FindBtnClick);
    ConnectGuarded(m_cancelBtn, &QPushButton::clicked, this, &TrCommonFindDlg::CancelBtnClick);
    connect(m_value, &QComboBox::editTextChanged, this, [this] { UpdateFindButton(); });
    connect(m_field, &QComboBox::currentIndexChanged, this, [this] { UpdateFindButton(); });
    ConnectGuarded(m_value->lineEdit(), &QLineEdit::editingFinished, this, &TrCommonFindDlg::ValueExit);
    UpdateFindButton();
}

// Only the three listed types are refused, so a type added later counts as searchable unless it is
// named here.
bool TrCommonFindDlg::Searchable(const TField *field)
{
    switch (field->DataType()) {
    case ftUnknown:
    case ftMemo:
    case ftBlob:
        return false;
    default:
        return true;
    }
}

void TrCommonFindDlg::Prepare(QTableView *grid, TDataSet *dataSet, int maxBufferItems, const QString &lastField,
                              const QString &lastValue, const QStringList &history, bool atEntry, bool firstSearch,
                              bool onlyVisible, bool caseInsensitive)
{
    auto *model = grid ? qobject_cast<TDataSetModel *>(grid->model()) : nullptr;
    // A grid bound to another data set overrides the argument, so that the listed columns and the
    // cursor being moved belong together.
    if (model && model->DataSet() && model->DataSet() != dataSet)
        dataSet = model->DataSet();
    m_dataSet = dataSet;
    m_maxBufferItems = maxBufferItems;
    m_firstSearch = firstSearch;
    m_history = history;
    m_field->clear();
    if (model && grid) {
        QHeaderView *header = grid->horizontalHeader();
        // Going by visual position lists the fields in the order the columns are displayed, even
        // after the user has dragged them.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            TField *f = model->FieldAt(logical);
            // With onlyVisible a column drops out if either its field or its header section is
            // hidden.
            if (!f || (onlyVisible && (!f->Visible() || header->isSectionHidden(logical))) || !Searchable(f))
                continue;
            const QString title = model->headerData(logical, Qt::Horizontal).toString().trimmed();
            // The title is just the caption. The field name in the item data is what FieldName
            // returns and the search looks up.
            m_field->addItem(title.isEmpty() ? f->DisplayName() : title, f->FieldName());
        }
    }
    // Used when there is no grid model or when none of its columns qualified. Here a field without
    // a display name is skipped.
    if (m_field->count() == 0 && dataSet) {
        for (TField *f : dataSet->Fields()) {
            if ((onlyVisible && !f->Visible()) || !Searchable(f) || f->DisplayName().isEmpty())
                continue;
            m_field->addItem(f->DisplayName(), f->FieldName());
        }
    }
    // Field names are compared without regard to case. If lastField is not listed, the first row
    // is selected; an empty list gives -1 and keeps "Найти" disabled.
    int index = -1;
    for (int i = 0; i < m_field->count(); ++i)
        if (m_field->itemData(i).toString().compare(lastField, Qt::CaseInsensitive) == 0)
            index = i;
    m_field->setCurrentIndex(index >= 0 ? index : (m_field->count() > 0 ? 0 : -1));
    m_value->clear();
    m_value->addItems(m_history);
    // Must follow addItems: filling an empty editable combo selects its first entry and would
    // replace the text.
    m_value->setEditText(lastValue);
    m_case->setChecked(caseInsensitive);
    m_entry->setChecked(atEntry);
    // A continued search runs with the criteria it was given, so they are shown but cannot be
    // edited.
    m_criteria->setEnabled(firstSearch);
    UpdateFindButton();
}

QString TrCommonFindDlg::FieldName() const
{
    return m_field->currentData().toString().trimmed();
}

QString TrCommonFindDlg::Value() const
{
    return m_value->currentText().trimmed();
}

bool TrCommonFindDlg::AtEntry() const
{
    return m_entry->isChecked();
}

bool TrCommonFindDlg::CaseInsensitive() const
{
    return m_case->isChecked();
}

void TrCommonFindDlg::UpdateFindButton()
{
    m_find->setEnabled(!m_searching && !FieldName().isEmpty() && !Value().isEmpty());
}

void TrCommonFindDlg::ValueExit()
{
    const QString value = Value();
    if (m_value->currentText() != value)
        m_value->setEditText(value);
    // A value already in the history keeps its place. The comparison is exact, so "abc" and "ABC"
    // are separate entries.
    if (value.isEmpty() || m_history.contains(value))
        return;
    if (m_history.size() > m_maxBufferItems && !m_history.isEmpty())
        m_history.removeLast();
    m_history.prepend(value);
    // clear and addItems both change the edit text, so it is saved here and put back afterwards.
    const QString text = m_value->currentText();
    m_value->clear();
    m_value->addItems(m_history);
    m_value->setEditText(text);
}

// With atEntry "van" is found in "Ivanov"; without it only a beginning such as "Iva" matches.
// Ignoring case compares upper-case copies, so "iva" then matches too. An empty value would match
// any text; FindBtnClick refuses it beforehand.
bool TrCommonFindDlg::Matches(const QString &text, const QString &value, bool atEntry, bool caseInsensitive)
{
    const QString t = caseInsensitive ? text.toUpper() : text;
    const QString v = caseInsensitive ? value.toUpper() : value;
    return atEntry ? t.contains(v) : t.startsWith(v);
}

void TrCommonFindDlg::FindBtnClick()
{
    // The loop below processes events, so another click can arrive while it is still running.
    if (m_searching)
        return;
    // The search can start without the value box having lost the focus, so trimming and recording
    // are done here as well.
    ValueExit();
    const QString value = Value();
    if (value.isEmpty())
        throw EDatabaseError(QStringLiteral("Нет строки для поиска."));
    const QString fieldName = FieldName();
    TField *field = m_dataSet && m_field->findData(fieldName) >= 0 ? m_dataSet->FindField(fieldName) : nullptr;
    if (!field)
        throw EDatabaseError(QStringLiteral("Не найдено поле \"%1\".").arg(m_field->currentText()));
    const bool atEntry = AtEntry();
    const bool caseInsensitive = CaseInsensitive();
    m_searching = true;
    m_cancel = false;
    m_animation->show();
    UpdateFindButton();
    // Resets the state on each way out, including an exception thrown while moving through the
    // records. It runs after done(), so the dialog object must still exist then.
    struct TEnd {
        TrCommonFindDlg *dlg;
        ~TEnd()
        {
            dlg->m_searching = false;
            dlg->m_animation->hide();
            dlg->UpdateFindButton();
        }
    } end{this};
    // A continued search tests the current record first. To get beyond an earlier match, the
    // cursor must have been moved off it before.
    if (m_firstSearch)
        m_dataSet->First();
    int examined = 0;
    while (!m_dataSet->Eof()) {
        if (Matches(field->DisplayText(), value, atEntry, caseInsensitive)) {
            done(Accepted);
            return;
        }
        m_dataSet->Next();
        // Let "Отмена" through now and then.
        if (++examined % 64 == 0)
            QCoreApplication::processEvents();
        // The cursor has already moved on here, so a cancelled search leaves it one past the last
        // record tested.
        if (m_cancel) {
            done(Rejected);
            return;
        }
    }
    done(NotFound);
}

void TrCommonFindDlg::CancelBtnClick()
{
    reject();
}

// The dialog must not close underneath the running loop, so a search is only flagged to stop. The
// loop then calls done(Rejected), which does not pass through this override and therefore works
// while m_searching is still set.
void TrCommonFindDlg::reject()
{
    if (m_searching) {
        m_cancel = true;
        return;
    }
    QDialog::reject();
}

void TrCommonFindDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The field to search is preset from the grid's column: what to find is typed first.
    if (m_firstSearch && m_value->isEnabled()) {
        m_value->setFocus(Qt::OtherFocusReason);
        if (m_value->lineEdit())
            m_value->lineEdit()->selectAll();
    }
    // m_autoStarted is not reset, so showing the same object again does not start a second
    // automatic search.
    if (!m_firstSearch && !m_autoStarted) {
        m_autoStarted = true;
        // The zero timer lets showEvent return first. The search then runs from the event loop,
        // where done() can end exec() with its result.
        QTimer::singleShot(0, this, [this] { Guarded([this] { FindBtnClick(); }, this); });
    }
}
