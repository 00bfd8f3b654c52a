/*
 * Edits the floating rows of one register entry through a live query that belongs to the window.
 * FormCreate() takes the entry from the register's current record, opens the query for its DATAID
 * and ties it to the grid and the frame. From then on the query's events drive the work: a new
 * record is stamped with the same DATAID, and each post reopens the query and finds the row again.
 * The frame has one bound data source for all windows, so this window binds its own on activation
 * and lets go of it when destroyed.
 */
#include "reports/FormFREdit.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/db/Query.h"
#include "components/widgets/DBGrid.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "model/FloatRows.h"

#include <QAction>
#include <QMenu>

TFormFREdit::TFormFREdit(TDataSet *reportList, QWidget *parent)
    : TFormMDI(parent)
{
    setObjectName(QStringLiteral("FormFREdit"));
    FormCreate(reportList);
}

TFormFREdit::~TFormFREdit()
{
    // The frame is unbound only while it still holds this window's source; if another window has
    // bound its own since, that binding must stay.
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
            // The item is the context of this connection, so the connection ends with the item.
            // The command is shared and may outlive the window; without the context it could call
            // into a deleted item.
            connect(command, &QAction::changed, item, [item, command] { item->setEnabled(command->isEnabled()); });
            connect(item, &QAction::triggered, command, &QAction::trigger);
        }
        // The new item goes in before the command is removed, because the command marks the place
        // in the menu.
        popupMenu()->insertAction(command, item);
        popupMenu()->removeAction(command);
        return item;
    };
    insertItem = ownItem(insertItem, QStringLiteral("&Добавить"), true);
    editItem = ownItem(editItem, QStringLiteral("&Изменить"), true);
    // Without followCommand the item stays disabled and triggers nothing. The text is read before
    // ownItem() can test for null, hence the test here.
    viewItem = ownItem(viewItem, viewItem ? viewItem->text() : QString(), false);

    m_query = std::make_unique<TQuery>(QStringLiteral("RepFRData"));
    TQuery &q = *m_query;
    q.SetDatabase(dm.Vesk);
    q.SetRequestLive(true);
    q.SetUpdateMode(upWhereChanged);
    FloatRows::PrepareQuery(q);
    q.SetUpdateTableName(QStringLiteral("V_REPFLOATROWDATA"));
    // The handlers capture this, which holds because the window owns the query.
    q.OnNewRecord = [this](TDataSet *) { RepFRDataNewRecord(); };
    q.AfterPost = [this](TDataSet *) { RepFRDataAfterPost(); };

    // This value both selects the rows here and marks new ones in RepFRDataNewRecord(), so an
    // added row belongs to the same entry when the query is reopened.
    DataID = reportList->FieldByName(QStringLiteral("DATAID"))->Value();
    q.ParamByName(QStringLiteral("DataID"))->SetValue(DataID);
    q.Open();
    DataSource()->SetDataSet(&q);
    if (TMainFormMDI *frame = Frame())
        frame->BindDataSource(DataSource());

    setWindowTitle(FloatRows::EntryTitle(dm, reportList->FieldByName(QStringLiteral("REPORT"))->Value(),
        reportList->FieldByName(QStringLiteral("PERIOD"))->Value(), reportList->FieldByName(QStringLiteral("BRANCH"))->Value()));
    SetupFields(dm.Report);

    mainGrid()->SetDataSource(DataSource());
    // Columns without a field behind them keep the width they have.
    for (int c = 0; c < mainGrid()->model()->columnCount(); ++c)
        if (const TField *field = mainGrid()->ColumnField(c))
            mainGrid()->SetColumnWidthChars(c, FloatRows::ColumnChars(*field));
}

void TFormFREdit::SetupFields(TDataSet *report)
{
    FloatRows::ShowTemplateFields(*m_query, report, DM1->Column);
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
        // The key and the position are read before Close(), while the posted row is still current.
        // If the key is null or no longer found, the position serves: row 5 is taken again when 7
        // rows come back, but not when only 4 do.
        const QVariant key = q.FieldValues(QStringLiteral("DATAID;ROWNUM"));
        const int position = q.RecNo();
        q.Close();
        q.Open();
        if (key.isNull() || !q.Locate(QStringLiteral("DATAID;ROWNUM"), key))
            if (position > 0 && position <= q.RecordCount())
                q.SetRecNo(position);
    } catch (...) {
        // DisableControls() must be matched on this path too, or the grid would stay frozen after
        // a failed reopen.
        q.EnableControls();
        throw;
    }
    q.EnableControls();
}
