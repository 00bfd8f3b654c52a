#include "catalogue/FormReport.h"

#include "ui_FormReport.h"

#include "catalogue/SetupDialogs.h"
#include "components/DBrSpeedButton.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"
#include "components/widgets/DBComboBox.h"
#include "components/widgets/DBRadioGroup.h"
#include "components/widgets/DBSpinEdit.h"
#include "components/widgets/FrameDates.h"
#include "frame/DialogHelp.h"
#include "model/DM1.h"

#include <QKeyEvent>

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
    return { QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F22"),
        QStringLiteral("F4"), QStringLiteral("F2N"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("8"),
        QStringLiteral("10"), QStringLiteral("12") };
}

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
    RepCode = ui->RepCode;
    OKUD = ui->OKUD;
    DBEdit1 = ui->DBEdit1;
    RxDBComboBox1 = ui->RxDBComboBox1;
    DBRadioGroup1 = ui->DBRadioGroup1;
    DBLookupComboBox1 = ui->DBLookupComboBox1;
    RowNumSize = ui->RowNumSize;
    NullReport = ui->NullReport;
    NullUnit = ui->NullUnit;
    RefreshUnit = ui->RefreshUnit;

    TDataSource *source = DataSource();
    BindEdit(RepCode, source, "REPCODE", 40201);
    BindEdit(OKUD, source, "OKUD", 40202);
    BindEdit(DBEdit1, source, "NAME", 40203);
    DBEdit1->setMinimumWidth(380);
    RxDBComboBox1->SetItems(PrintFormItems(), PrintFormValues());
    RxDBComboBox1->SetDataSource(source);
    RxDBComboBox1->SetDataField(QStringLiteral("REPORT"));
    SetHelpContext(RxDBComboBox1, 40204);
    BindCheck(ui->DBCheckBox1, source, "INCREASING", 0);
    BindCheck(ui->DBCheckBox2, source, "ONEPERIOD", 40205);
    DBRadioGroup1->SetItems({ QStringLiteral("&За период"), QStringLiteral("Н&а дату") },
        { QStringLiteral("0"), QStringLiteral("1") }, 2);
    DBRadioGroup1->SetDataSource(source);
    DBRadioGroup1->SetDataField(QStringLiteral("ONDAY"));
    SetHelpContext(DBRadioGroup1, 40206);
    DBLookupComboBox1->SetListDataSet(DM1 ? DM1->Units : nullptr);
    DBLookupComboBox1->SetLookupField(QStringLiteral("UNITID"));
    DBLookupComboBox1->SetLookupDisplay(QStringLiteral("FULLNAME"));
    DBLookupComboBox1->SetDataSource(source);
    DBLookupComboBox1->SetDataField(QStringLiteral("UNIT"));
    SetHelpContext(DBLookupComboBox1, 40207);
    BindCheck(ui->DBCheckBox3, source, "READONLY", 40208);
    BindCheck(ui->DBCheckBox4, source, "FLOATNUMROWS", 40220);
    RowNumSize->setRange(1, 9);
    RowNumSize->SetDataSource(source);
    RowNumSize->SetDataField(QStringLiteral("ROWNUMSIZE"));
    SetHelpContext(RowNumSize, 40221);
    BindCheck(ui->DBCheckBox5, source, "SHOWROWNUM", 40222);
    BindCheck(ui->DBCheckBox6, source, "SHOWROWCODE", 40223);
    BindEdit(ui->DBEdit2, source, "NAMEROWNAME", 40230);
    BindEdit(ui->DBEdit3, source, "NAMEROWNUM", 40231);
    BindEdit(ui->DBEdit4, source, "NAMEROWCODE", 40232);
    BindCheck(ui->DBCheckBox7, source, "SHOWCOLNUM", 40233);
    BindCheck(ui->DBCheckBox8, source, "SHOWCOLCODE", 40234);
    ui->FrameDates1->SetDataSource(source);
    for (TrDBEdit *title : { ui->DBEdit2, ui->DBEdit3, ui->DBEdit4 })
        title->setMinimumWidth(170);
    RowNumSize->setMaximumWidth(70);
    OKUD->setMaximumWidth(120);

    SetClearButton(NullReport);
    SetClearButton(NullUnit);
    // The clear buttons follow the record: enabled only while it is edited and holds a value.
    NullReport = TDBNULLSpeedButton::ReplaceButton(NullReport, source, QStringLiteral("REPORT"));
    NullUnit = TDBNULLSpeedButton::ReplaceButton(NullUnit, source, QStringLiteral("UNIT"));
    SetRefreshButton(RefreshUnit);
    ConnectGuarded(
        NullReport, &QToolButton::clicked, this, [this] { RxDBComboBox1->ClearValue(); });
    ConnectGuarded(
        NullUnit, &QToolButton::clicked, this, [this] { DBLookupComboBox1->ClearValue(); });
    ConnectGuarded(RefreshUnit, &QToolButton::clicked, this, [this] {
        if (DM1 && DM1->Units->Active()) {
            DM1->Units->Refresh();
            DBLookupComboBox1->ReloadList();
        }
    });
    DBLookupComboBox1->installEventFilter(this);

    FlushEditorsBeforePost(this);
    Bind(dataSet);
    UpdateButtons(this);
}

TFormReport::~TFormReport() = default;

bool TFormReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBLookupComboBox1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            Guarded([this] { DBLookupComboBox1->ClearValue(); }, this);
            return true;
        }
        if (key->key() == Qt::Key_Escape)
            return false; // Esc never clears the unit
    }
    return TFormDBBlank::eventFilter(watched, event);
}
