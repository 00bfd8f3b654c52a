/*
 * Shows the data module's report list in a grid and runs the commands that act on its current
 * entry. FormCreate wires everything once: visible columns, grid callbacks, popup items that
 * mirror the main window's actions, and the search dialog. Activation rereads the closed periods
 * and binds the frame and the register commands to this window's data source; deactivation unbinds
 * them again. m_closed is the window's copy of the closed periods, and painting, the status text
 * and the popup all read it through PeriodClosure, so it must be refreshed after a change. An
 * accepted close takes down the status text and resets the shared search.
 */
#include "catalogue/FormRepList.h"

#include "catalogue/FormRepFind.h"
#include "catalogue/FormRepHistory.h"
#include "catalogue/PeriodClosing.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/db/DBUtils.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/db/Table.h"
#include "components/rDBActions.h"
#include "components/widgets/DBGrid.h"
#include "frame/ImageList.h"
#include "frame/MainFormMDI.h"
#include "model/ClosedPeriods.h"
#include "model/DM1.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QMenu>
#include <QPainter>

namespace {
// Kept in upper case, because DBGrid1CheckButton upper-cases the field name before looking it up
// here. Each name also needs a branch in TitleOrder, or its title button sorts nothing.
const QString ButtonFields = QStringLiteral("STRBRANCH;STRREPORT;STRPERIOD");
constexpr int StatusSignImage = 5;

// One grid column: the data set's field, its title as UTF-8 text, and its width in characters, not
// pixels.
struct TColumnSetup
{
    const char *Field;
    const char *Title;
    int Width;
};

// The frame of the running program, whose commands on register entries the register shows.
TMainFormMDI *MainWindow()
{
    return TMainFormMDI::Instance();
}

// FormCreate hides every field and then shows these. PERIOD is not among them, yet the window goes
// on reading it from the list to find an entry's closure.
const TColumnSetup RegisterColumns[] = {
    {"Status_", " ", 2},
    {"STATUS", "Статус", 9},
    {"StrBranch", "Вышестоящая/Филиал", 25},
    {"StrReport", "Отчет", 40},
    {"StrPeriod", "Период", 30},
};
} // namespace

// Looks at the first character alone and minds its case: "10" is green like "1", while "e" is
// yellow. Blanks have to be trimmed by the caller, since a leading space would count as the code.
QColor TFormRepList::StatusColor(const QString &code)
{
    if (code.isEmpty())
        return QColor();
    switch (code.at(0).unicode()) {
    case '1':
        return QColor(Qt::green); // clLime
    case 'E':
        return QColor(Qt::red);
    default:
        return QColor(Qt::yellow);
    }
}

// Puts the clicked column first and the other two after it as tie-breakers. DBGrid1GetBtnParams
// relies on that first name being the field name without "STR", so a new sortable title must keep
// the pattern.
QString TFormRepList::TitleOrder(const QString &fieldName)
{
    const QString name = fieldName.toUpper();
    if (name == QLatin1String("STRBRANCH"))
        return QStringLiteral("BRANCH;REPORT;PERIOD");
    if (name == QLatin1String("STRREPORT"))
        return QStringLiteral("REPORT;BRANCH;PERIOD");
    if (name == QLatin1String("STRPERIOD"))
        return QStringLiteral("PERIOD;BRANCH;REPORT");
    return QString();
}

TFormRepList::TFormRepList(QWidget *parent)
    : TFormMDI(parent)
{
    setObjectName(QStringLiteral("FormRepList"));
    setWindowTitle(QStringLiteral("Введены данные для отчетов"));
    // Wide enough for its five columns on a first opening; later the user's own size returns.
    resize(880, 460);
    FormCreate();
}

// Defaulted here and not in the header, where TFormRepFind is only declared: unique_ptr needs the
// complete type to delete it.
TFormRepList::~TFormRepList() = default;

// Needs DM1 to exist already, as it is dereferenced at once. The constructor calls this, so a
// second call would add the popup items and connections twice.
void TFormRepList::FormCreate()
{
    TDM1 &dm = *DM1;
    DataSource()->SetDataSet(dm.ReportList);
    SetDataSetFilter(dm.ReportList, dm.ReportListFilter);

    // Only the register's own columns, in this order.
    TDataSet *list = dm.ReportList;
    for (TField *field : list->Fields())
        field->SetVisible(false);
    for (const TColumnSetup &column : RegisterColumns) {
        TField *field = list->FieldByName(QString::fromLatin1(column.Field));
        field->SetVisible(true);
        field->SetDisplayLabel(QString::fromUtf8(column.Title));
    }
    mainGrid()->SetDataSource(DataSource());
    // Widths are set after the grid has its data source, because the column numbers are looked up
    // in the grid by field name. A field without a column is skipped.
    for (const TColumnSetup &column : RegisterColumns) {
        const int c = mainGrid()->FieldColumn(QString::fromLatin1(column.Field));
        if (c < 0)
            continue;
        mainGrid()->SetColumnWidthChars(c, column.Width);
    }

    mainGrid()->OnCheckButton = [this](int column) { return DBGrid1CheckButton(column); };
    mainGrid()->OnGetBtnParams = [this](int column) { return DBGrid1GetBtnParams(column); };
    mainGrid()->OnTitleBtnClick = [this](int column) { Guarded([&] { DBGrid1TitleBtnClick(column); }, this); };
    mainGrid()->OnDrawColumnCell = [this](QPainter *painter, const QRect &rect, const QModelIndex &index, bool selected) {
        DBGrid1DrawColumnCell(painter, rect, index, selected);
    };
    mainGrid()->UpdateTitleButtons();

    // The child window's popup, the history of the entry's figures (FormRepHistory.h), then the
    // figures commands of the main window.
    auto *history = new QAction(QStringLiteral("Ис&тория отчета..."), this);
    history->setObjectName(QStringLiteral("entryHistoryItem"));
    connect(history, &QAction::triggered, this, [this] { Guarded([&] { ShowRegisterEntryHistory(this); }, this); });
    popupMenu()->addAction(history);
    // Closing the current entry's period and opening it again; the popup shows the one that
    // applies.
    closePeriodItem = new QAction(QStringLiteral("За&крыть период..."), this);
    closePeriodItem->setObjectName(QStringLiteral("closePeriodItem"));
    connect(closePeriodItem, &QAction::triggered, this, [this] { Guarded([&] { SetCurrentPeriodClosed(true); }, this); });
    reopenPeriodItem = new QAction(QStringLiteral("&Открыть период..."), this);
    reopenPeriodItem->setObjectName(QStringLiteral("reopenPeriodItem"));
    connect(reopenPeriodItem, &QAction::triggered, this, [this] { Guarded([&] { SetCurrentPeriodClosed(false); }, this); });
    popupMenu()->addActions({closePeriodItem, reopenPeriodItem});
    popupMenu()->addSeparator();
    editDataItem = new QAction(QStringLiteral("Изменить данн&ые..."), this);
    editDataItem->setObjectName(QStringLiteral("editDataItem"));
    viewDataItem = new QAction(QStringLiteral("&Просмотреть данные..."), this);
    viewDataItem->setObjectName(QStringLiteral("viewDataItem"));
    checkItem = new QAction(QStringLiteral("Про&верить"), this);
    checkItem->setObjectName(QStringLiteral("checkItem"));
    // Its own mnemonic: the main menu's letter is taken in this popup.
    dynamicsItem = new QAction(QStringLiteral("Динамика пока&зателя..."), this);
    dynamicsItem->setObjectName(QStringLiteral("dynamicsItem"));
    // Each popup item copies the state of its main window command and passes its own trigger on to
    // it, so the work itself stays with the main window. A command that is not found leaves its
    // item unconnected.
    if (TMainFormMDI *main = MainWindow()) {
        for (auto [item, action] : {std::pair{editDataItem, main->ProgramCommand(QStringLiteral("EditRep"))},
                                    std::pair{viewDataItem, main->ProgramCommand(QStringLiteral("ViewRep"))},
                                    std::pair{checkItem, main->ProgramCommand(QStringLiteral("CheckRep"))},
                                    std::pair{dynamicsItem, main->ProgramCommand(QStringLiteral("FigureDynamics"))}}) {
            if (!action)
                continue;
            // The dynamics item keeps the text given above, both now and when the main action
            // changes; copying would bring back the clashing mnemonic.
            const bool ownText = item == dynamicsItem;
            if (!ownText)
                item->setText(action->text());
            item->setIcon(action->icon());
            item->setEnabled(action->isEnabled());
            // The item is the connection's context object, so the link ends with the item and the
            // longer-lived main action does not call into a destroyed popup.
            connect(action, &QAction::changed, item, [item, action, ownText] {
                item->setEnabled(action->isEnabled());
                if (!ownText)
                    item->setText(action->text());
            });
            connect(item, &QAction::triggered, action, &QAction::trigger);
        }
    }
    popupMenu()->addActions({editDataItem, viewDataItem, checkItem});
    // The dynamics window starts on the current entry's template, organisation and period.
    popupMenu()->addSeparator();
    popupMenu()->addAction(dynamicsItem);
    // Here the double click opens the figures, so "Изменить" is never the default item.
    connect(popupMenu(), &QMenu::aboutToShow, this, [this] {
        if (editItem && popupMenu()->defaultAction() == editItem)
            popupMenu()->setDefaultAction(nullptr);
        UpdatePeriodItems();
    });

    // Another entry became current: the status bar says whether its period is closed.
    DataSource()->OnDataChange = [this](TDataSource *, TField *field) {
        if (!field)
            Guarded([&] { ShowCurrentPeriodState(); }, this);
    };
    RefreshClosedPeriods();

    m_find = std::make_unique<TFormRepFind>(dm.ReportList, this);

    // A double click opens the figures before the child window's own rule applies.
    disconnect(mainGrid(), &TrDBGrid::DblClick, this, nullptr);
    // RepListDblClick calls the base handler itself when it has nothing to open, so the rule
    // disconnected above still serves as the fallback.
    ConnectGuarded(mainGrid(), &TrDBGrid::DblClick, this, &TFormRepList::RepListDblClick);
}

// The main window's commands that act on the current register line.
static QList<QAction *> RegisterActions()
{
    TMainFormMDI *main = MainWindow();
    if (!main)
        return {};
    QList<QAction *> actions;
    for (const char *name : {"EditRep", "ViewRep", "CalcRep", "CheckRep"})
        if (QAction *action = main->ProgramCommand(QLatin1String(name)))
            actions.append(action);
    if (main->AFilter)
        actions.append(main->AFilter);
    return actions;
}

// Hands the source to those register commands that are data-aware; plain actions fail the cast and
// are passed over. A null source unbinds them.
static void BindRegisterActions(TDataSource *source)
{
    for (QAction *action : RegisterActions())
        if (auto *dbAction = qobject_cast<TrCustomDBActions *>(action))
            dbAction->SetDataSource(source);
}

// A null or non-numeric period gives a default TPeriodClosure, the same as a period absent from
// m_closed. Null is tested apart from the conversion because a typed null may still convert to 0,
// which would then be looked up as a real id.
TPeriodClosure TFormRepList::PeriodClosure(const QVariant &period) const
{
    bool ok = false;
    const int id = period.toInt(&ok);
    return ok && !period.isNull() ? m_closed.value(id) : TPeriodClosure();
}

void TFormRepList::RefreshClosedPeriods()
{
    // Emptied before the connection is tested, so without a connection no marks from an earlier
    // read remain.
    m_closed.clear();
    if (DM1 && DM1->Vesk->Connected())
        m_closed = ClosedPeriods::ClosedList(*DM1->Vesk);
    mainGrid()->viewport()->update();
    ShowCurrentPeriodState();
}

// Works from m_closed without asking the server, so it is cheap enough to run on each move to
// another entry. Moving from a closed period to an open one makes the text empty, and the old
// message is cleared if the status bar still shows it.
void TFormRepList::ShowCurrentPeriodState()
{
    TMainFormMDI *frame = Frame() ? Frame() : MainWindow();
    // Another window's entry is what the user looks at then.
    if (!frame || (frame->ActiveChild() && frame->ActiveChild() != this))
        return;
    TDataSet *list = DM1 ? DM1->ReportList : nullptr;
    QString text;
    if (list && list->Active() && !list->IsEmpty()) {
        const TPeriodClosure closure = PeriodClosure(list->FieldByName(QStringLiteral("PERIOD"))->Value());
        if (closure.Closed)
            text = QStringLiteral("Период \"%1\" %2: его отчеты не изменяются")
                       .arg(closure.PeriodName, ClosedPeriods::ClosureText(closure));
    }
    // Only a text of this window is taken down; a hint shown meanwhile stays.
    if (text.isEmpty() && m_statusShown.isEmpty())
        return;
    // Something else has replaced our text: forget ours and leave the bar alone, otherwise the
    // empty text below would wipe out a foreign message.
    if (text.isEmpty() && frame->StatusText() != m_statusShown) {
        m_statusShown.clear();
        return;
    }
    m_statusShown = text;
    frame->ShowStatus(text);
}

// Runs each time the popup opens, as the current entry may have changed since. Exactly one of the
// two items is visible; with no entry that is the closing one, disabled and without a name. A
// period called "A&B" goes into the text as "A&&B", which the menu shows as "A&B".
void TFormRepList::UpdatePeriodItems()
{
    TDataSet *list = DM1->ReportList;
    const bool any = list->Active() && !list->IsEmpty();
    const QVariant period = any ? list->FieldByName(QStringLiteral("PERIOD"))->Value() : QVariant();
    const QString name = any ? ClosedPeriods::PeriodName(*DM1->Vesk, period.toInt()) : QString();
    const bool closed = any && PeriodClosure(period).Closed;
    // A period's name may hold an ampersand; it is no mnemonic.
    const QString shown = QString(name).replace(u'&', QStringLiteral("&&"));
    closePeriodItem->setText(any ? QStringLiteral("За&крыть период \"%1\"...").arg(shown)
                                 : QStringLiteral("За&крыть период..."));
    reopenPeriodItem->setText(any ? QStringLiteral("&Открыть период \"%1\"...").arg(shown)
                                  : QStringLiteral("&Открыть период..."));
    closePeriodItem->setEnabled(any);
    reopenPeriodItem->setEnabled(any);
    closePeriodItem->setVisible(!closed);
    reopenPeriodItem->setVisible(closed);
}

void TFormRepList::SetCurrentPeriodClosed(bool close)
{
    TDataSet *list = DM1->ReportList;
    if (!list->Active() || list->IsEmpty())
        return;
    const int period = list->FieldByName(QStringLiteral("PERIOD"))->AsInteger();
    AskAndSetPeriodClosed(*DM1->Vesk, DM1->Rights, period, close);
    // Read again whatever was answered: another user may have closed or opened it meanwhile.
    RefreshClosedPeriods();
}

void TFormRepList::FormActivate()
{
    TFormMDI::FormActivate();
    // Periods closed meanwhile, by this user elsewhere or by another.
    RefreshClosedPeriods();
    if (TMainFormMDI *frame = Frame())
        frame->BindDataSource(DataSource());
    BindRegisterActions(DataSource());
}

void TFormRepList::FormDeactivate()
{
    TFormMDI::FormDeactivate();
    // Unbinds the frame only while it still holds this window's source, so a source bound by
    // another window in the meantime is kept.
    if (TMainFormMDI *frame = Frame(); frame && frame->BoundDataSource() == DataSource())
        frame->BindDataSource(nullptr);
    BindRegisterActions(nullptr);
    TakeDownPeriodState();
}

// The remembered text is dropped even when the bar shows something else, so a later call cannot
// mistake a foreign message for this window's own.
void TFormRepList::TakeDownPeriodState()
{
    TMainFormMDI *frame = Frame() ? Frame() : MainWindow();
    if (frame && !m_statusShown.isEmpty() && frame->StatusText() == m_statusShown)
        frame->ShowStatus(QString());
    m_statusShown.clear();
}

// Resets what outlives the window: the filter button's state and the search kept in DM1. The
// dialog goes last, and FormRepFind() returns null from then on.
void TFormRepList::FormClose()
{
    TakeDownPeriodState();
    TFormRepFind::SetFilterButtonDown(false);
    DM1->RegisterSearch = TRegisterSearch();
    m_find.reset();
}

void TFormRepList::closeEvent(QCloseEvent *event)
{
    TFormMDI::closeEvent(event);
    // The base class may refuse the close; the search and its dialog must then stay as they are,
    // so the cleanup waits for its answer.
    if (event->isAccepted())
        Guarded([this] { FormClose(); }, this);
}

// Editing is preferred, viewing comes next, and the base handler gets the click when both are
// disabled or the list is closed or empty. The popup items' enabled state decides, as it follows
// the main window's commands.
void TFormRepList::RepListDblClick()
{
    TDataSet *list = DM1->ReportList;
    if (list->Active() && !list->IsEmpty()) {
        if (editDataItem->isEnabled()) {
            editDataItem->trigger();
            return;
        }
        if (viewDataItem->isEnabled()) {
            viewDataItem->trigger();
            return;
        }
    }
    onGridDoubleClicked();
}

bool TFormRepList::DBGrid1CheckButton(int column) const
{
    const TField *field = mainGrid()->ColumnField(column);
    if (!field)
        return false;
    const QStringList names = ButtonFields.split(QLatin1Char(';'));
    return names.contains(field->FieldName().toUpper());
}

void TFormRepList::DBGrid1TitleBtnClick(int column)
{
    const TField *field = mainGrid()->ColumnField(column);
    if (!field)
        return;
    const QString order = TitleOrder(field->FieldName());
    if (order.isEmpty())
        return;
    DM1->ReportList->SetIndexFieldNames(order);
}

// Tells whether the list is sorted by this title. With the order "BRANCH;REPORT;PERIOD" the key
// becomes "STRBRANCH;REPORT;PERIOD", which starts with STRBRANCH but not with STRREPORT, so one
// title is marked. With no order set the key is just "STR" and none matches.
bool TFormRepList::DBGrid1GetBtnParams(int column) const
{
    const TField *field = mainGrid()->ColumnField(column);
    if (!field)
        return false;
    const QString sortKey = QStringLiteral("STR") + DM1->ReportList->IndexFieldNames().toUpper();
    return sortKey.startsWith(field->FieldName().toUpper());
}

// Paints the sign, closed-period and status cells and returns without drawing for the rest. Values
// are taken by the row being painted, not from the current record, which would repeat one entry's
// data down the grid.
void TFormRepList::DBGrid1DrawColumnCell(QPainter *painter, const QRect &rect, const QModelIndex &index, bool selected)
{
    const TField *field = mainGrid()->ColumnField(index.column());
    if (!field)
        return;
    const QString name = field->FieldName().toUpper();
    const QPalette palette = mainGrid()->palette();
    const QColor cellBrush = selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
    if (name == QLatin1String("STATUS_")) {
        painter->fillRect(rect, cellBrush);
        const TMainFormMDI *main = MainWindow();
        const TImageList *signs = main ? main->GridSigns() : nullptr;
        if (signs && signs->Count() > StatusSignImage) {
            const QPixmap image = signs->Pixmap(StatusSignImage);
            // Measured in device-independent pixels, the painter's units, so a high-resolution
            // pixmap is not taken for a larger one.
            const QSize size = image.deviceIndependentSize().toSize();
            // The sign may be up to two pixels wider than the cell: one of 16 pixels is still
            // drawn in a cell of 14, but not in one of 13.
            if (rect.width() >= size.width() - 2) {
                const int x = (rect.left() + rect.right() - size.width() - 2) / 2;
                const int y = (rect.top() + rect.bottom() - size.height()) / 2;
                painter->drawPixmap(x, y, image);
            }
        }
        return;
    }
    if (name == QLatin1String("STRPERIOD")) {
        // A closed period: its name with the word "закрыт" after it, on a grey ground.
        TDataSet *list = DM1->ReportList;
        const TPeriodClosure closure = PeriodClosure(list->ValueAt(index.row(), list->FieldByName(QStringLiteral("PERIOD"))));
        if (!closure.Closed)
            return;
        painter->fillRect(rect, selected ? cellBrush : palette.color(QPalette::AlternateBase).darker(105));
        const QString text = list->DisplayTextAt(index.row(), field) + QStringLiteral(" (закрыт)");
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(mainGrid()->font());
        const QFontMetrics metrics(mainGrid()->font());
        // The 6 pixels taken from the width match the margins of 3 on each side. Eliding in the
        // middle keeps the end of the text, so the closed mark survives in a narrow column.
        painter->drawText(rect.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(text, Qt::ElideMiddle, rect.width() - 6));
        return;
    }
    if (name != QLatin1String("STATUS"))
        return;
    TDataSet *list = DM1->ReportList;
    const QString code = list->ValueAt(index.row(), field).toString().trimmed();
    const QColor status = StatusColor(code);
    // An empty code has an invalid colour, and the cell then gets the normal or selected
    // background.
    painter->fillRect(rect, status.isValid() ? status : cellBrush);
    // An oval of the grid's colour, so the status colour shows in the corners.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette.color(QPalette::Base));
    painter->drawEllipse(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
    const QString text = list->DisplayTextAt(index.row(), field);
    const QFontMetrics metrics(mainGrid()->font());
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    // Text that fits is centred: 30 pixels in a cell of 40 start 5 from the left edge. Wider text
    // starts at the edge itself, so its beginning stays readable.
    const int x = textWidth <= rect.width() ? rect.left() + (rect.width() - textWidth) / 2 : rect.left();
    const int y = rect.top() + (rect.height() - textHeight) / 2;
    painter->setPen(palette.color(QPalette::Text));
    painter->setFont(mainGrid()->font());
    painter->drawText(QRect(x, y, qMax(textWidth, 1), textHeight), Qt::AlignLeft | Qt::AlignTop, text);
}
