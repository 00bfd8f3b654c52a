#include "reports/FormFREdit.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/db/Query.h"
#include "components/widgets/DBGrid.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "model/RowTitles.h"

#include <QAction>
#include <QMenu>

namespace {
constexpr int ValueColumns = 25;
const QString DefaultColumnFormat = QStringLiteral("#,##0.##");

QString ColName(int n)
{
    return QStringLiteral("COL") + QString::number(n);
}
} // namespace

TFormFREdit::TFormFREdit(TDataSet *reportList, QWidget *parent)
    : TFormMDI(parent)
{
    setObjectName(QStringLiteral("FormFREdit"));
    FormCreate(reportList);
}

TFormFREdit::~TFormFREdit()
{
    Guarded([this] {
        if (m_query)
            m_query->Close();
        if (TMainFormMDI *frame = Frame(); frame && frame->BoundDataSource() == DataSource())
            frame->BindDataSource(nullptr);
    }, this);
}

void TFormFREdit::FormCreate(TDataSet *reportList)
{
    TDM1 &dm = *DM1;
    // Cells are edited in place; the whole row is not selected.
    mainGrid()->setSelectionBehavior(QAbstractItemView::SelectItems);
    DataSource()->SetAutoEdit(true);
    // The popup offers adding and changing rows in words of its own, and no viewing where cells
    // are edited in place. Its items are the window's: the frame's commands, which every window
    // shares, keep their texts; an item runs its command and is enabled with it.
    auto ownItem = [this](QAction *command, const QString &text, bool followCommand) {
        if (!command)
            return command;
        auto *item = new QAction(command->icon(), text, this);
        item->setEnabled(followCommand && command->isEnabled());
        if (followCommand) {
            connect(command, &QAction::changed, item, [item, command] { item->setEnabled(command->isEnabled()); });
            connect(item, &QAction::triggered, command, &QAction::trigger);
        }
        popupMenu()->insertAction(command, item);
        popupMenu()->removeAction(command);
        return item;
    };
    insertItem = ownItem(insertItem, QStringLiteral("&Добавить"), true);
    editItem = ownItem(editItem, QStringLiteral("&Изменить"), true);
    viewItem = ownItem(viewItem, viewItem ? viewItem->text() : QString(), false);

    m_query = std::make_unique<TQuery>(QStringLiteral("RepFRData"));
    TQuery &q = *m_query;
    q.SetDatabase(dm.Vesk);
    q.SetRequestLive(true);
    q.SetUpdateMode(upWhereChanged);
    // The floating rows through their view, which shows (and lets change) only entries the
    // user may read; the server checks the rest.
    q.SetSQL({QStringLiteral("SELECT * FROM V_RepFloatRowData WHERE DataID=:DataID"), QStringLiteral("ORDER BY RowNum")});
    q.SetUpdateTableName(QStringLiteral("V_REPFLOATROWDATA"));
    auto *dataId = q.AddField<TIntegerField>(QStringLiteral("DATAID"));
    dataId->SetVisible(false);
    auto *rowNum = q.AddField<TIntegerField>(QStringLiteral("ROWNUM"));
    rowNum->SetVisible(false);
    auto *name = q.AddField<TStringField>(QStringLiteral("NAME"), 120);
    name->SetDisplayWidth(40);
    auto *rowCode = q.AddField<TStringField>(QStringLiteral("ROWCODE"), 20);
    rowCode->SetDisplayLabel(QStringLiteral(" "));
    rowCode->SetDisplayWidth(10);
    for (int n = 1; n <= ValueColumns; ++n) {
        auto *col = q.AddField<TFloatField>(ColName(n));
        col->SetDisplayWidth(18);
        col->SetVisible(false);
    }
    q.OnNewRecord = [this](TDataSet *) { RepFRDataNewRecord(); };
    q.AfterPost = [this](TDataSet *) { RepFRDataAfterPost(); };

    DataID = reportList->FieldByName(QStringLiteral("DATAID"))->Value();
    q.ParamByName(QStringLiteral("DataID"))->SetValue(DataID);
    q.Open();
    DataSource()->SetDataSet(&q);
    if (TMainFormMDI *frame = Frame())
        frame->BindDataSource(DataSource());

    const QVariant report = reportList->FieldByName(QStringLiteral("REPORT"))->Value();
    if (!dm.Report->Locate(QStringLiteral("RepID"), report))
        throw EDatabaseError(QStringLiteral("Шаблон отчета %1 не найден в списке шаблонов.").arg(report.toString()));
    dm.Period->Locate(QStringLiteral("PerID"), reportList->FieldByName(QStringLiteral("PERIOD"))->Value());
    const QVariant branch = reportList->FieldByName(QStringLiteral("BRANCH"))->Value();
    dm.Branch->Locate(QStringLiteral("CompID"), branch);
    setWindowTitle(dm.Report->FieldByName(QStringLiteral("CodeName"))->AsString() + QLatin1Char(' ')
                   + dm.Period->FieldByName(QStringLiteral("NAME1"))->AsString() + QStringLiteral(" - ")
                   + dm.GetObjectName(branch));
    SetupFields(dm.Report);

    mainGrid()->SetDataSource(DataSource());
    for (int c = 0; c < mainGrid()->model()->columnCount(); ++c) {
        const TField *field = mainGrid()->ColumnField(c);
        if (!field)
            continue;
        const QString fieldName = field->FieldName().toUpper();
        if (fieldName == QLatin1String("NAME"))
            mainGrid()->SetColumnWidthChars(c, 41);
        else if (fieldName.startsWith(QLatin1String("COL")))
            mainGrid()->SetColumnWidthChars(c, 18);
        else
            mainGrid()->SetColumnWidthChars(c, field->DisplayWidth());
    }
}

void TFormFREdit::SetupFields(TDataSet *report)
{
    TQuery &q = *m_query;
    q.FieldByName(QStringLiteral("ROWCODE"))->SetVisible(report->FieldByName(QStringLiteral("SHOWROWCODE"))->AsString() == QLatin1String("1"));
    q.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(report->FieldByName(QStringLiteral("NAMEROWNAME"))->AsString());
    q.FieldByName(QStringLiteral("ROWCODE"))->SetDisplayLabel(
        RowTitles::FormCodeTitle(report->FieldByName(QStringLiteral("NAMEROWCODE"))->AsString()));
    for (int n = 1; n <= ValueColumns; ++n)
        q.FieldByName(ColName(n))->SetVisible(false);
    TDataSet *columns = DM1->Column;
    const TBookmark mark = columns->Bookmark();
    columns->DisableControls();
    for (columns->First(); !columns->Eof(); columns->Next()) {
        const int n = columns->FieldByName(QStringLiteral("COLNUM"))->AsInteger();
        if (n < 1 || n > ValueColumns)
            continue;
        TField *field = q.FieldByName(ColName(n));
        field->SetDisplayLabel(columns->FieldByName(QStringLiteral("NumName"))->AsString());
        TField *format = columns->FieldByName(QStringLiteral("FORMAT"));
        field->SetDisplayFormat(format->IsNull() ? DefaultColumnFormat : format->AsString());
        field->SetVisible(true);
    }
    if (columns->BookmarkValid(mark))
        columns->GotoBookmark(mark);
    columns->EnableControls();
}

void TFormFREdit::FormActivate()
{
    TFormMDI::FormActivate();
    if (TMainFormMDI *frame = Frame())
        frame->BindDataSource(DataSource());
}

void TFormFREdit::RepFRDataNewRecord()
{
    m_query->FieldByName(QStringLiteral("DATAID"))->SetValue(DataID);
}

void TFormFREdit::RepFRDataAfterPost()
{
    // Reopen to show the server's order and values, staying on the posted row.
    TQuery &q = *m_query;
    q.DisableControls();
    try {
        const QVariant key = q.FieldValues(QStringLiteral("DATAID;ROWNUM"));
        const int position = q.RecNo();
        q.Close();
        q.Open();
        if (key.isNull() || !q.Locate(QStringLiteral("DATAID;ROWNUM"), key))
            if (position > 0 && position <= q.RecordCount())
                q.SetRecNo(position);
    } catch (...) {
        q.EnableControls();
        throw;
    }
    q.EnableControls();
}
