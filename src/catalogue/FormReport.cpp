/*
 * Lays out the template dialog and ties its editors to fields of the record behind DataSource().
 * The constructor does nearly all the work: it places the generated form, copies the widget
 * pointers into the public members, binds the editors, adds a group selector built by hand and
 * only then passes the dataset to Bind. The lookup lists come from the data module and have no
 * source when DM1 is null. Afterwards the clear buttons and the Delete key act on the combos
 * rather than on the dataset directly.
 */
#include "catalogue/FormReport.h"

#include "ui_FormReport.h"

#include "catalogue/SetupDialogs.h"
#include "components/DBrSpeedButton.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"
#include "components/widgets/DBComboBox.h"
#include "components/widgets/DBLookupCombo.h"
#include "components/widgets/DBRadioGroup.h"
#include "components/widgets/DBSpinEdit.h"
#include "components/widgets/FrameDates.h"
#include "frame/DialogHelp.h"
#include "model/DM1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

// Pairs by position with PrintFormValues, so an entry added, removed or moved here needs the same
// change there. Both lists hold 14 entries: index 4 shows "Форма 0710002 (тек. ред.)" and stores
// F2N, index 11 shows "8 столбцов" and stores 8.
QStringList TFormReport::PrintFormItems()
{
    return { QStringLiteral("Форма № 1"), QStringLiteral("Форма № 2"),
        QStringLiteral("Форма № 2-2"), QStringLiteral("Форма № 4"),
        QStringLiteral("Форма 0710002 (тек. ред.)"), QStringLiteral("1 столбец"),
        QStringLiteral("2 столбца"), QStringLiteral("3 столбца"), QStringLiteral("4 столбца"),
        QStringLiteral("5 столбцов"), QStringLiteral("6 столбцов"), QStringLiteral("8 столбцов"),
        QStringLiteral("10 столбцов"), QStringLiteral("12 столбцов") };
}

QStringList TFormReport::PrintFormValues()
{
    // The column counts are stored as text too, beside codes such as F22. A record whose REPORT
    // holds a string absent from this list has no caption to match it.
    return { QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F22"),
        QStringLiteral("F4"), QStringLiteral("F2N"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("8"),
        QStringLiteral("10"), QStringLiteral("12") };
}

// The base gets nullptr instead of dataSet, so the editors can be bound to a source that has no
// record yet; Bind near the end then supplies the record. An editor added later belongs before
// that call.
TFormReport::TFormReport(
    QWidget *parent, TDataSet *dataSet, int newWordForm, QList<TDataSet *> related)
    : TFormDBBlank(parent, nullptr, newWordForm, related)
    , ui(std::make_unique<Ui::FormReportContent>())
{
    setObjectName(QStringLiteral("FormReport"));
    setWindowTitle(QStringLiteral("Отчет"));
    SetHelpContext(this, 40200);
    QWidget *content = PlaceContent(this);
    ui->setupUi(content);
    // Valid only after setupUi has created the widgets. They belong to content through Qt
    // parenting, so these members are plain references and are not deleted here.
    RepCode = ui->RepCode;
    OKUD = ui->OKUD;
    nameEdit = ui->nameEdit;
    printFormCombo = ui->printFormCombo;
    periodKindGroup = ui->periodKindGroup;
    unitCombo = ui->unitCombo;
    RowNumSize = ui->RowNumSize;
    NullReport = ui->NullReport;
    NullUnit = ui->NullUnit;
    RefreshUnit = ui->RefreshUnit;

    TDataSource *source = DataSource();
    BindEdit(RepCode, source, "REPCODE", 40201);
    BindEdit(OKUD, source, "OKUD", 40202);
    BindEdit(nameEdit, source, "NAME", 40203);
    nameEdit->setMinimumWidth(380);
    printFormCombo->SetItems(PrintFormItems(), PrintFormValues());
    printFormCombo->SetDataSource(source);
    printFormCombo->SetDataField(QStringLiteral("REPORT"));
    SetHelpContext(printFormCombo, 40204);
    BindCheck(ui->cumulativeCheck, source, "INCREASING", 0);
    BindCheck(ui->notCarriedCheck, source, "ONEPERIOD", 40205);
    // Captions and stored values pair by position: ONDAY 0 selects the period, 1 the single date.
    periodKindGroup->SetItems({ QStringLiteral("&За период"), QStringLiteral("Н&а дату") },
        { QStringLiteral("0"), QStringLiteral("1") }, 2);
    periodKindGroup->SetDataSource(source);
    periodKindGroup->SetDataField(QStringLiteral("ONDAY"));
    SetHelpContext(periodKindGroup, 40206);
    // UNIT holds a key, not a name: the combo looks for the Units row whose UNITID equals it and
    // shows that row's FULLNAME.
    unitCombo->SetListDataSet(DM1 ? DM1->Units : nullptr);
    unitCombo->SetLookupField(QStringLiteral("UNITID"));
    unitCombo->SetLookupDisplay(QStringLiteral("FULLNAME"));
    unitCombo->SetDataSource(source);
    unitCombo->SetDataField(QStringLiteral("UNIT"));
    SetHelpContext(unitCombo, 40207);
    BindCheck(ui->readOnlyCheck, source, "READONLY", 40208);
    BindCheck(ui->floatingRowsCheck, source, "FLOATNUMROWS", 40220);
    RowNumSize->setRange(1, 9);
    RowNumSize->SetDataSource(source);
    RowNumSize->SetDataField(QStringLiteral("ROWNUMSIZE"));
    SetHelpContext(RowNumSize, 40221);
    BindCheck(ui->showRowNumbersCheck, source, "SHOWROWNUM", 40222);
    BindCheck(ui->showRowCodesCheck, source, "SHOWROWCODE", 40223);
    BindEdit(ui->nameTitleEdit, source, "NAMEROWNAME", 40230);
    BindEdit(ui->numberTitleEdit, source, "NAMEROWNUM", 40231);
    BindEdit(ui->codeTitleEdit, source, "NAMEROWCODE", 40232);
    BindCheck(ui->showColumnNumbersCheck, source, "SHOWCOLNUM", 40233);
    BindCheck(ui->showColumnCodesCheck, source, "SHOWCOLCODE", 40234);
    ui->validityDates->SetDataSource(source);
    for (TrDBEdit *title : { ui->nameTitleEdit, ui->numberTitleEdit, ui->codeTitleEdit })
        title->setMinimumWidth(170);
    RowNumSize->setMaximumWidth(70);
    OKUD->setMaximumWidth(120);

    SetClearButton(NullReport);
    SetClearButton(NullUnit);
    // The clear buttons follow the record: enabled only while it is edited and holds a value.
    NullReport = TDBNULLSpeedButton::ReplaceButton(NullReport, source, QStringLiteral("REPORT"));
    NullUnit = TDBNULLSpeedButton::ReplaceButton(NullUnit, source, QStringLiteral("UNIT"));
    SetRefreshButton(RefreshUnit);
    // Connected only after the members hold the pointers returned by ReplaceButton; done earlier,
    // the handlers would hang on the buttons that were passed in.
    ConnectGuarded(
        NullReport, &QToolButton::clicked, this, [this] { printFormCombo->ClearValue(); });
    ConnectGuarded(
        NullUnit, &QToolButton::clicked, this, [this] { unitCombo->ClearValue(); });
    // The dataset is read again before the combo's list is reloaded, since the reverse order would
    // offer the old rows. Without a data module, or with Units closed, a click does nothing.
    ConnectGuarded(RefreshUnit, &QToolButton::clicked, this, [this] {
        if (DM1 && DM1->Units->Active()) {
            DM1->Units->Refresh();
            unitCombo->ReloadList();
        }
    });
    unitCombo->installEventFilter(this);

    // The template's group, above the validity interval; the groups are kept in the setup
    // window's page of groups.
    auto *grid = qobject_cast<QGridLayout *>(content->layout());
    auto *groupLabel = new QLabel(QStringLiteral("&Группа:"), content);
    groupLabel->setObjectName(QStringLiteral("groupLabel"));
    groupCombo = new TrDBLookupCombo(content);
    groupCombo->setObjectName(QStringLiteral("groupCombo"));
    groupLabel->setBuddy(groupCombo);
    groupCombo->SetListDataSet(DM1 ? DM1->RepGroups : nullptr);
    groupCombo->SetLookupField(QStringLiteral("GROUPID"));
    groupCombo->SetLookupDisplay(QStringLiteral("NAME"));
    groupCombo->SetDataSource(source);
    groupCombo->SetDataField(QStringLiteral("REPGROUP"));
    clearGroupButton = new QToolButton(content);
    clearGroupButton->setObjectName(QStringLiteral("clearGroupButton"));
    SetClearButton(clearGroupButton);
    clearGroupButton = TDBNULLSpeedButton::ReplaceButton(clearGroupButton, source, QStringLiteral("REPGROUP"));
    ConnectGuarded(clearGroupButton, &QToolButton::clicked, this, [this] { groupCombo->ClearValue(); });
    auto *groupRow = new QHBoxLayout;
    groupRow->setSpacing(2);
    groupRow->addWidget(groupCombo, 1);
    groupRow->addWidget(clearGroupButton);
    // The dates are taken out of the grid and put back in row 8 across columns 0 to 3, so that the
    // group can have row 7: label in column 0, combo and button in columns 1 to 3. removeWidget
    // only ends the layout's hold on the widget, which keeps its parent and its binding. The step
    // is skipped if the layout is not a grid.
    if (grid) {
        grid->removeWidget(ui->validityDates);
        grid->addWidget(groupLabel, 7, 0);
        grid->addLayout(groupRow, 7, 1, 1, 3);
        grid->addWidget(ui->validityDates, 8, 0, 1, 4);
    }

    FlushEditorsBeforePost(this);
    Bind(dataSet);
    UpdateButtons(this);
}

// Defined here because the header only forward-declares Ui::FormReportContent, and std::unique_ptr
// needs the complete type to delete it.
TFormReport::~TFormReport() = default;

// A plain Delete clears the unit just as the button does, and returning true keeps the key from
// the combo. Ctrl+Delete, or Delete on the keypad with its own modifier, fails the modifier test
// and goes to the base filter.
bool TFormReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == unitCombo && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            Guarded([this] { unitCombo->ClearValue(); }, this);
            return true;
        }
        // Returning false bypasses the base filter and lets the key go on to the combo.
        if (key->key() == Qt::Key_Escape)
            return false; // Esc never clears the unit
    }
    return TFormDBBlank::eventFilter(watched, event);
}
