/*
 * Edits or creates the second elements of a condition, with the layout settled at first show
 * rather than at construction. The constructor prepares widgets, stored procedure and signals;
 * FormActivate then reads the condition, picks its kind and binds the combos. From there changes
 * cascade: ReportChange filters the shared clones for the chosen template and preselects a first
 * element, and onFirstRowChanged rebuilds the list for the end of the range. Accepting a new
 * element runs the procedure and cancels the buffer record, while an existing one takes the base
 * path. FormDestroy detaches the private clone and lifts the filters.
 */
#include "catalogue/FormSecCond.h"

#include "ui_FormSecCond.h"

#include "components/widgets/DialogEditors.h"

#include "components/Guard.h"
#include "components/db/CloneTable.h"
#include "components/db/DBUtils.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/db/StoredProc.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBLookupCombo.h"
#include "model/DM1.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString TFormSecCond::CondSymbol(const QString &code)
{
    static const QString Codes = QStringLiteral("EeGgLl");
    static const QString Symbols[]
        = { QStringLiteral("?"), QStringLiteral("="), QStringLiteral("≠"), QStringLiteral("≥"),
              QStringLiteral(">"), QStringLiteral("≤"), QStringLiteral("<") };
    const QString c = code.trimmed();
    // The search is case-sensitive, and its result is shifted by one because slot 0 holds "?". "G"
    // is at index 2 and gives Symbols[3], "≥"; "g" at index 3 gives ">"; "x" gives -1 and so slot
    // 0. The length test keeps c.at(0) from being reached with an empty code and sends longer ones
    // to "?".
    const qsizetype at = c.size() == 1 ? Codes.indexOf(c.at(0)) : -1;
    return Symbols[at + 1];
}

// The column is tested first, so a condition with both values null counts as 'r'. FormActivate
// relies on this and has its own filter for a row condition without a main row.
QChar TFormSecCond::ConditionKind(const QVariant &mainRow, const QVariant &mainCol)
{
    if (mainCol.isNull())
        return QLatin1Char('r');
    if (mainRow.isNull())
        return QLatin1Char('c');
    return QLatin1Char('e');
}

TFormSecCond::TFormSecCond(
    QWidget *parent, TDataSet *dataSet, int newWordForm, QList<TDataSet *> related)
    : TFormDBBlank(parent, nullptr, newWordForm, related)
    , ui(std::make_unique<Ui::FormSecCondContent>())
    , m_dataSource1(std::make_unique<TDataSource>())
    , m_saveRepCond(std::make_unique<TStoredProc>(QStringLiteral("SaveRepCond")))
{
    setObjectName(QStringLiteral("FormSecCond"));
    setWindowTitle(QStringLiteral("Проверочные строки"));
    auto *content = new QWidget(fieldsBox());
    ui->setupUi(content);
    // A widget can hold only one layout, so the one on fieldsBox() is reused and a new one is made
    // only if there is none.
    auto *layout = fieldsBox()->layout() ? fieldsBox()->layout() : new QVBoxLayout(fieldsBox());
    layout->addWidget(content);
    testedCellBox = ui->testedCellBox;
    relationText = ui->relationText;
    rowsLabel = ui->rowsLabel;
    Report = ui->Report;
    firstRowCombo = ui->firstRowCombo;
    lastRowCombo = ui->lastRowCombo;
    SecElem = ui->SecElem;
    Factor = ui->Factor;
    signButton = ui->signButton;
    // Push buttons in a dialog are auto-default, so Enter could otherwise flip the sign instead of
    // confirming.
    signButton->setAutoDefault(false);

    // The relation symbol: large, in a sunken square.
    QFont symbolFont = relationText->font();
    symbolFont.setPixelSize(32);
    relationText->setFont(symbolFont);
    relationText->setFixedSize(37, 37);
    relationText->setAlignment(Qt::AlignCenter);
    relationText->setFrameShape(QFrame::Panel);
    relationText->setFrameShadow(QFrame::Sunken);
    for (QLabel *label : { ui->testedReportText, ui->testedRowText, ui->testedColumnText })
        label->setMinimumWidth(260);
    for (TrDBLookupCombo *combo : { firstRowCombo, lastRowCombo })
        combo->setMinimumWidth(260);
    ui->MainLayout->setColumnStretch(1, 1);
    Report->setMinimumWidth(420);

    m_dataSource1->SetName(QStringLiteral("DataSource1"));
    m_dataSource1->SetAutoEdit(false);
    m_saveRepCond->SetStoredProcName(QStringLiteral("SAVEREPCOND"));
    if (DM1)
        m_saveRepCond->SetDatabase(DM1->Vesk);
    // onAcceptClicked fills these by name. SECELEM1 and SECELEM2 take the two ends of the range,
    // CONSTELEM the column of a cell element.
    m_saveRepCond->Params().CreateParam(ftInteger, QStringLiteral("REPCOND"), ptInput);
    m_saveRepCond->Params().CreateParam(ftInteger, QStringLiteral("SECELEM1"), ptInput);
    m_saveRepCond->Params().CreateParam(ftInteger, QStringLiteral("SECELEM2"), ptInput);
    m_saveRepCond->Params().CreateParam(ftInteger, QStringLiteral("CONSTELEM"), ptInput);
    m_saveRepCond->Params().CreateParam(ftFloat, QStringLiteral("FACTOR"), ptInput);

    Factor->SetDataSource(DataSource());
    Factor->SetDataField(QStringLiteral("FACTOR"));
    Report->SetLookupField(QStringLiteral("REPID"));
    Report->SetLookupDisplay(QStringLiteral("CodeName"));
    if (DM1)
        Report->SetListDataSet(DM1->ReportClone);

    // The dialog's own confirmation replaces the base's.
    disconnect(acceptButton(), &QPushButton::clicked, this, nullptr);
    // Has to follow the disconnect, which drops the clicked connections this dialog receives. The
    // new handler calls the base version itself for existing elements.
    ConnectGuarded(acceptButton(), &QPushButton::clicked, this, &TFormSecCond::onAcceptClicked);
    ConnectGuarded(signButton, &QPushButton::clicked, this, &TFormSecCond::onSignClicked);
    // m_ready holds this back until FormActivate has set the kind, the lists and m_excludeFilter.
    // An earlier signal would build a filter that begins with AND and might pick the wrong clone.
    ConnectGuarded(Report, &TrDBLookupCombo::KeyValueChanged, this, [this] {
        if (m_ready)
            ReportChange();
    });
    // Only a new element has a range end to follow its start; an existing one is a single row or
    // column.
    ConnectGuarded(firstRowCombo, &TrDBLookupCombo::KeyValueChanged, this, [this] {
        if (m_ready && Inserting())
            onFirstRowChanged();
    });
    DataSource()->OnUpdateData = [this](TDataSource *) { UpdateEditorRecords(this); };
    Bind(dataSet);
}

TFormSecCond::~TFormSecCond()
{
    // Runs while the members still exist. They are destroyed before the QWidget base deletes the
    // child combos, so lastRowCombo must let go of m_mainElementClone first. Guarded is used
    // because an exception leaving a destructor would end the program.
    Guarded([this] { FormDestroy(); });
}

bool TFormSecCond::Inserting() const
{
    return BoundState() == dsInsert;
}

void TFormSecCond::showEvent(QShowEvent *event)
{
    TFormDBBlank::showEvent(event);
    // The setup runs once, though a dialog can be shown again after being hidden. The flag is set
    // before the call, so a failed or nested activation is not repeated.
    if (!m_activated) {
        m_activated = true;
        Guarded([this] { FormActivate(); }, this);
    }
}

TDataSet *TFormSecCond::FirstList() const
{
    // Cell conditions also take their first list from the rows; their columns go to SecElem. The
    // cast gives both branches one pointer type.
    if (!DM1)
        return nullptr;
    return m_kind == QLatin1Char('c') ? static_cast<TDataSet *>(DM1->ColumnClone) : DM1->RowClone;
}

// Needs DM1 and an open condition record. The order matters: the kind decides the lists and the
// exclusion filter, these must be ready before m_ready lets the signals through, and only then is
// the template set, which starts the first filtering.
void TFormSecCond::FormActivate()
{
    TDM1 &dm = *DM1;
    TDataSet *element = DataSet();
    TDataSet *condition = dm.RepCond;
    const bool inserting = Inserting();

    // Rows and columns posted since the clones were read are offered too.
    dm.RowClone->Refresh();
    dm.ColumnClone->Refresh();

    relationText->setText(
        CondSymbol(condition->FieldByName(QStringLiteral("CONDITION"))->AsString()));
    ui->testedReportText->setText(
        dm.Report->Active() && !dm.Report->IsEmpty() ? dm.ReportCodeName->AsString() : QString());
    ui->testedRowText->setText(condition->FieldByName(QStringLiteral("RowName"))->DisplayText());
    ui->testedColumnText->setText(condition->FieldByName(QStringLiteral("ColName"))->DisplayText());

    const QVariant mainRow = condition->FieldByName(QStringLiteral("MAINROW"))->Value();
    const QVariant mainCol = condition->FieldByName(QStringLiteral("MAINCOL"))->Value();
    m_kind = ConditionKind(mainRow, mainCol);
    // Row and column conditions keep the template they start with and have no crossing element, so
    // the template combo is locked and SecElem is hidden.
    if (m_kind != QLatin1Char('e')) {
        Report->setEnabled(false);
        SecElem->hide();
        ui->columnLabel->hide();
    }

    QString firstKey = QStringLiteral("ROW_ID");
    if (m_kind == QLatin1Char('c')) {
        setWindowTitle(CaptionForState(inserting ? QStringLiteral("Проверочные столбцы")
                                                 : QStringLiteral("Проверочный столбец"),
            inserting, Editing(), NewWordForm()));
        testedCellBox->setTitle(QStringLiteral(" Проверяемый столбец "));
        rowsLabel->setText(inserting ? QStringLiteral("Сто&лбцы:") : QStringLiteral("Сто&лбец:"));
        firstKey = QStringLiteral("COLID");
        firstRowCombo->SetListDataSet(dm.ColumnClone);
        firstRowCombo->SetLookupField(QStringLiteral("COLID"));
        firstRowCombo->SetLookupDisplay(QStringLiteral("NumName"));
        firstRowCombo->SetDataSource(DataSource());
        firstRowCombo->SetDataField(QStringLiteral("SECONDCOL"));
        SecElem->SetListDataSet(dm.RowClone);
        SecElem->SetLookupField(QStringLiteral("ROW_ID"));
        SecElem->SetLookupDisplay(QStringLiteral("NumName"));
        SecElem->SetDataSource(DataSource());
        SecElem->SetDataField(QStringLiteral("SECONDROW"));
        // A separate cursor over the same columns, so the lower bound of the range end can be
        // filtered without narrowing the list of firstRowCombo. It stays closed until
        // onFirstRowChanged opens it, and its index puts the lowest number of a template first.
        m_mainElementClone = std::make_unique<TrCloneTable>(QStringLiteral("mainElementClone"));
        m_mainElementClone->SetSourceTable(dm.ColumnClone);
        m_mainElementClone->AddField<TIntegerField>(QStringLiteral("COLID"));
        m_mainElementClone->AddField<TIntegerField>(QStringLiteral("REPORT"));
        m_mainElementClone->AddField<TIntegerField>(QStringLiteral("COLNUM"));
        m_mainElementClone->AddField<TStringField>(QStringLiteral("TITLE"), 80);
        m_mainElementClone->AddCalcField<TStringField>(QStringLiteral("NumName"), 80);
        m_mainElementClone->SetIndexFieldNames(QStringLiteral("REPORT;COLNUM"));
        m_mainElementClone->OnCalcFields = [](TDataSet *ds) { DM1->ColumnCalcFields(ds); };
        // Keeps the tested column from being offered as its own check: with MAINCOL 17 this gives
        // "(COLID<>17)".
        m_excludeFilter = QStringLiteral("(COLID<>") + mainCol.toString() + QStringLiteral(")");
    } else {
        if (m_kind == QLatin1Char('e')) {
            setWindowTitle(CaptionForState(inserting ? QStringLiteral("Проверочные ячейки")
                                                     : QStringLiteral("Проверочная ячейка"),
                inserting, Editing(), NewWordForm()));
            testedCellBox->setTitle(QStringLiteral(" Проверяемая ячейка "));
            // The tested row stays on offer here, since another cell of the same row is a
            // different element. The term cannot be left empty, because ReportChange appends text
            // that starts with AND.
            m_excludeFilter = QStringLiteral("(ROW_ID<>NULL)");
        } else {
            setWindowTitle(CaptionForState(inserting ? QStringLiteral("Проверочные строки")
                                                     : QStringLiteral("Проверочная строка"),
                inserting, Editing(), NewWordForm()));
            testedCellBox->setTitle(QStringLiteral(" Проверяемая строка "));
            // A condition over every row and column has no row to leave out.
            m_excludeFilter = mainRow.isNull()
                ? QStringLiteral("(ROW_ID<>NULL)")
                : QStringLiteral("(ROW_ID<>") + mainRow.toString() + QStringLiteral(")");
        }
        if (!inserting)
            rowsLabel->setText(QStringLiteral("С&трока:"));
        firstRowCombo->SetListDataSet(dm.RowClone);
        firstRowCombo->SetLookupField(QStringLiteral("ROW_ID"));
        firstRowCombo->SetLookupDisplay(QStringLiteral("NumName"));
        firstRowCombo->SetDataSource(DataSource());
        firstRowCombo->SetDataField(QStringLiteral("SECONDROW"));
        SecElem->SetListDataSet(dm.ColumnClone);
        SecElem->SetLookupField(QStringLiteral("COLID"));
        SecElem->SetLookupDisplay(QStringLiteral("NumName"));
        SecElem->SetDataSource(DataSource());
        SecElem->SetDataField(QStringLiteral("SECONDCOL"));
        m_mainElementClone = std::make_unique<TrCloneTable>(QStringLiteral("mainElementClone"));
        m_mainElementClone->SetSourceTable(dm.RowClone);
        m_mainElementClone->AddField<TIntegerField>(QStringLiteral("ROW_ID"));
        m_mainElementClone->AddField<TIntegerField>(QStringLiteral("REPORT"));
        // The number takes the display format of the main row field, so codes look the same in
        // both row lists.
        m_mainElementClone->AddField<TIntegerField>(QStringLiteral("ROWNUM"))
            ->SetDisplayFormat(dm.RowROWNUM->DisplayFormat());
        m_mainElementClone->AddField<TStringField>(QStringLiteral("NAME"), 120);
        m_mainElementClone->AddCalcField<TStringField>(QStringLiteral("NumName"), 120);
        m_mainElementClone->SetIndexFieldNames(QStringLiteral("REPORT;ROWNUM"));
        m_mainElementClone->OnCalcFields = [](TDataSet *ds) { DM1->RowCalcFields(ds); };
    }
    m_dataSource1->SetDataSet(m_mainElementClone.get());
    lastRowCombo->SetListDataSet(m_mainElementClone.get());
    lastRowCombo->SetLookupField(firstKey);
    lastRowCombo->SetLookupDisplay(QStringLiteral("NumName"));
    // Set before the first filter is applied, so the filters are cleared on closing even if
    // ReportChange fails halfway.
    m_filtersSet = true;

    // The template whose rows (columns) are offered.
    QVariant repId = condition->FieldByName(QStringLiteral("REPORT"))->Value();
    // An existing row or column element may belong to a different template than the condition, so
    // the template is taken from the element's own row or column. The lookup has to come before
    // ReportChange filters the clones, or that row could be hidden. If nothing is found, the
    // condition's template is used.
    if (m_kind != QLatin1Char('e') && !inserting && element) {
        if (m_kind == QLatin1Char('c'))
            repId = dm.ColumnClone->Lookup(QStringLiteral("COLID"),
                element->FieldByName(QStringLiteral("SECONDCOL"))->Value(),
                QStringLiteral("REPORT"));
        else
            repId = dm.RowClone->Lookup(QStringLiteral("ROW_ID"),
                element->FieldByName(QStringLiteral("SECONDROW"))->Value(),
                QStringLiteral("REPORT"));
        if (repId.isNull())
            repId = condition->FieldByName(QStringLiteral("REPORT"))->Value();
    }
    m_ready = true;
    Report->ReloadList();
    // Setting a key that is already set would signal no change, so ReportChange is called directly
    // in that case; otherwise SetKeyValue triggers it through KeyValueChanged.
    if (Report->KeyValue() == repId && !repId.isNull())
        ReportChange();
    else
        Report->SetKeyValue(repId);

    // Covers the case where the start element did not change and its signal therefore never filled
    // the range end.
    if (inserting && lastRowCombo->IsEmpty())
        onFirstRowChanged();

    if (!inserting) {
        // One element: no range.
        ui->fromLabel->hide();
        ui->toLabel->hide();
        lastRowCombo->hide();
        auto *grid = static_cast<QGridLayout *>(ui->ContentLayout);
        // With the range widgets hidden, the start combo is placed again in row 2 to span columns
        // 1 to 4.
        grid->removeWidget(firstRowCombo);
        grid->addWidget(firstRowCombo, 2, 1, 1, 4);
    }
    signButton->setEnabled(Editing());
}

// Runs at activation and on each later change of template. It narrows the first list, and for cell
// elements the columns too; a new element also gets the first entry of each list, while an
// existing one keeps its stored keys.
void TFormSecCond::ReportChange()
{
    TDM1 &dm = *DM1;
    const QVariant repId = Report->KeyValue();
    const QString reportFilter = QStringLiteral("AND (REPORT=")
        + (repId.isNull() ? QStringLiteral("NULL") : repId.toString()) + QStringLiteral(")");
    TDataSet *list = FirstList();
    // The parts join into one expression, such as "(ROW_ID<>17)AND (REPORT=5)". A null template is
    // written as NULL, so the comparison still has an operand.
    SetDataSetFilter(list, m_excludeFilter + reportFilter);
    firstRowCombo->ReloadList();
    const bool inserting = Inserting();
    TDataSet *element = DataSet();
    if (inserting && element) {
        list->First();
        const QString key
            = m_kind == QLatin1Char('c') ? QStringLiteral("COLID") : QStringLiteral("ROW_ID");
        const QString field = m_kind == QLatin1Char('c') ? QStringLiteral("SECONDCOL")
                                                         : QStringLiteral("SECONDROW");
        // An empty list writes null, so a key from the previously chosen template does not linger
        // in the record.
        element->FieldByName(field)->SetValue(
            list->IsEmpty() ? QVariant() : list->FieldByName(key)->Value());
    }
    if (m_kind == QLatin1Char('e')) {
        // Only cell elements narrow the columns. Their first list is RowClone, so this filter does
        // not overwrite the one set above.
        SetDataSetFilter(dm.ColumnClone,
            QStringLiteral("(REPORT=")
                + (repId.isNull() ? QStringLiteral("NULL") : repId.toString())
                + QStringLiteral(")"));
        SecElem->ReloadList();
        if (inserting && element) {
            dm.ColumnClone->First();
            element->FieldByName(QStringLiteral("SECONDCOL"))
                ->SetValue(dm.ColumnClone->IsEmpty()
                        ? QVariant()
                        : dm.ColumnClone->FieldByName(QStringLiteral("COLID"))->Value());
        }
    }
}

// Turns the start element's key into its number, because the range runs by COLNUM or ROWNUM and
// not by key. A start row numbered 30 in template 5 gives "(REPORT=5) AND (ROWNUM>=30)", so the
// end cannot come before the start.
void TFormSecCond::onFirstRowChanged()
{
    if (!m_mainElementClone)
        return;
    const QVariant repId = Report->KeyValue();
    const bool columns = m_kind == QLatin1Char('c');
    QVariant startNumber;
    if (!firstRowCombo->IsEmpty()) {
        startNumber = columns ? DM1->ColumnClone->Lookup(
                          QStringLiteral("COLID"), firstRowCombo->KeyValue(), QStringLiteral("COLNUM"))
                              : DM1->RowClone->Lookup(QStringLiteral("ROW_ID"),
                                  firstRowCombo->KeyValue(), QStringLiteral("ROWNUM"));
    }
    // Closed before the filter changes and left closed when there is no start number, including
    // when the lookup finds nothing.
    m_mainElementClone->Close();
    if (startNumber.isNull()) {
        // No start element, no range end.
        lastRowCombo->ReloadList();
        lastRowCombo->SetKeyValue(QVariant());
        return;
    }
    const QString number = columns ? QStringLiteral("(COLNUM>=") : QStringLiteral("(ROWNUM>=");
    m_mainElementClone->SetFilter(QStringLiteral("(REPORT=")
        + (repId.isNull() ? QStringLiteral("NULL") : repId.toString()) + QStringLiteral(") AND ")
        + number + startNumber.toString() + QStringLiteral(")"));
    m_mainElementClone->SetFiltered(true);
    m_mainElementClone->Open();
    lastRowCombo->ReloadList();
    m_mainElementClone->First();
    const QString key = columns ? QStringLiteral("COLID") : QStringLiteral("ROW_ID");
    // The lowest number in the range is preselected, normally the start element itself, so a new
    // range covers one element until the user extends it.
    lastRowCombo->SetKeyValue(
        m_mainElementClone->IsEmpty() ? QVariant() : m_mainElementClone->FieldByName(key)->Value());
}

void TFormSecCond::onSignClicked()
{
    TDataSet *element = DataSet();
    if (!element || !Editing())
        return;
    // Takes over text still being typed: with 2.5 in the editor and 1 in the record, the result is
    // -2.5 and not -1.
    Factor->UpdateRecord();
    TField *factor = element->FieldByName(QStringLiteral("FACTOR"));
    factor->SetValue(-factor->AsFloat());
}

void TFormSecCond::onAcceptClicked()
{
    if (!Inserting()) {
        TFormDBBlank::onAcceptClicked();
        return;
    }
    TDataSet *element = DataSet();
    // Writes pending editor text to the record first, since REPCOND and FACTOR are read from its
    // fields below.
    UpdateEditorRecords(this);
    TStoredProc *proc = m_saveRepCond.get();
    proc->ParamByName(QStringLiteral("REPCOND"))
        ->SetValue(element->FieldByName(QStringLiteral("REPCOND"))->Value());
    proc->ParamByName(QStringLiteral("SECELEM1"))->SetValue(firstRowCombo->KeyValue());
    proc->ParamByName(QStringLiteral("SECELEM2"))->SetValue(lastRowCombo->KeyValue());
    // The combo is also bound in row and column conditions, where it is hidden, so the kind is
    // checked too and the parameter is cleared for them.
    if (!SecElem->IsEmpty() && m_kind == QLatin1Char('e'))
        proc->ParamByName(QStringLiteral("CONSTELEM"))->SetValue(SecElem->KeyValue());
    else
        proc->ParamByName(QStringLiteral("CONSTELEM"))->Clear();
    proc->ParamByName(QStringLiteral("FACTOR"))
        ->SetValue(element->FieldByName(QStringLiteral("FACTOR"))->Value());
    // If this throws, the lines below are skipped: the record stays in insert state, the filters
    // remain and the dialog is not accepted.
    proc->ExecProc();
    // The procedure has stored the elements, so posting this record as well would add one more.
    // The parameters are filled earlier because Cancel discards the buffer.
    element->Cancel();
    // The element names are looked up in the clones: show them unfiltered again.
    ClearListFilters();
    element->Refresh();
    accept();
}

// The clones are shared through the data module, so a filter left on them would hide rows
// elsewhere. The flag makes a second call harmless: accepting a new element clears them, and
// FormDestroy calls this again.
void TFormSecCond::ClearListFilters()
{
    if (!m_filtersSet || !DM1)
        return;
    SetDataSetFilter(DM1->RowClone, QString());
    SetDataSetFilter(DM1->ColumnClone, QString());
    m_filtersSet = false;
}

void TFormSecCond::FormDestroy()
{
    // The combos let go of the list and the record before the clone closes and the shared filters
    // change, so they do not react to either.
    lastRowCombo->SetListDataSet(nullptr);
    firstRowCombo->SetDataSource(nullptr);
    SecElem->SetDataSource(nullptr);
    if (m_mainElementClone)
        m_mainElementClone->Close();
    m_dataSource1->SetDataSet(nullptr);
    ClearListFilters();
}
