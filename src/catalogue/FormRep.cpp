#include "catalogue/FormRep.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/widgets/DBGrid.h"
#include "components/widgets/DBMemo.h"
#include "frame/MainFormMDI.h"
#include "model/DM1.h"
#include "print/QRDBGridReport.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
TrDBGrid *NewGrid(const char *name, QWidget *parent)
{
    auto *grid = new TrDBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setDefaultSectionSize(17);
    grid->setTabKeyNavigation(true);
    return grid;
}
} // namespace

namespace {
// The height a grid needs to show a number of rows below a title row of up to three lines,
// with its horizontal scroll bar.
int GridHeightForRows(const TrDBGrid *grid, int rows)
{
    const int line = grid->fontMetrics().lineSpacing();
    const int titles = 3 * line + 8;
    const int row = qMax(grid->verticalHeader()->defaultSectionSize(), line + 4);
    const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    return titles + rows * row + scrollBar + 2 * grid->frameWidth() + 2;
}
} // namespace

TFormRep::TFormRep(QWidget *parent)
    : TFormMDI(parent)
    , m_dsChapter(std::make_unique<TDataSource>())
    , m_dsRepCond(std::make_unique<TDataSource>())
    , m_dsCondRep(std::make_unique<TDataSource>())
{
    setObjectName(QStringLiteral("FormRep"));
    setWindowTitle(QStringLiteral("Отчеты"));
    resize(760, 520);
    m_dsChapter->SetName(QStringLiteral("DSChapter"));
    m_dsRepCond->SetName(QStringLiteral("DSRepCond"));
    m_dsCondRep->SetName(QStringLiteral("DSCondRep"));
    for (TDataSource *s : { m_dsChapter.get(), m_dsRepCond.get(), m_dsCondRep.get() })
        s->SetAutoEdit(false);

    // The templates on the left, the pages on the right, the memo under both.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->removeWidget(Panel1());
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(Panel1());
    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->setUsesScrollButtons(false);
    Splitter1->addWidget(PageControl1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({ 233, 527 });
    layout->addWidget(Splitter1, 1);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *structure = new QVBoxLayout(TabSheet1);
    structure->setContentsMargins(0, 0, 0, 0);
    auto *structureSplitter = new QSplitter(Qt::Vertical, TabSheet1);
    structureSplitter->setObjectName(QStringLiteral("Splitter2"));
    structureSplitter->setChildrenCollapsible(false);
    DBGrid3 = NewGrid("DBGrid3", structureSplitter);
    DBGrid2 = NewGrid("DBGrid2", structureSplitter);
    DBGrid4 = NewGrid("DBGrid4", structureSplitter);
    structureSplitter->addWidget(Titled(QStringLiteral("Разделы"), DBGrid3, structureSplitter));
    structureSplitter->addWidget(Titled(QStringLiteral("Строки"), DBGrid2, structureSplitter));
    structureSplitter->addWidget(Titled(QStringLiteral("Столбцы"), DBGrid4, structureSplitter));
    structureSplitter->setStretchFactor(0, 0);
    structureSplitter->setStretchFactor(1, 1);
    structureSplitter->setStretchFactor(2, 0);
    // The chapters and columns grids show a few rows, not one or two under their titles
    // (which may take up to three lines).
    DBGrid3->setMinimumHeight(GridHeightForRows(DBGrid3, 2));
    DBGrid4->setMinimumHeight(GridHeightForRows(DBGrid4, 3));
    structureSplitter->setSizes({ GridHeightForRows(DBGrid3, 3), 320, GridHeightForRows(DBGrid4, 5) });
    structure->addWidget(structureSplitter);
    PageControl1->addTab(TabSheet1, QStringLiteral("Структура"));

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *checks = new QVBoxLayout(TabSheet2);
    checks->setContentsMargins(0, 0, 0, 0);
    auto *checksSplitter = new QSplitter(Qt::Vertical, TabSheet2);
    checksSplitter->setObjectName(QStringLiteral("Splitter3"));
    checksSplitter->setChildrenCollapsible(false);
    RxDBGrid1 = NewGrid("RxDBGrid1", checksSplitter);
    RxDBGrid2 = NewGrid("RxDBGrid2", checksSplitter);
    checksSplitter->addWidget(RxDBGrid1);
    checksSplitter->addWidget(Titled(
        QStringLiteral("Проверочные (суммируемые) строки/столбцы"), RxDBGrid2, checksSplitter));
    checksSplitter->setStretchFactor(0, 0);
    checksSplitter->setStretchFactor(1, 1);
    checksSplitter->setSizes({ 117, 320 });
    checks->addWidget(checksSplitter);
    PageControl1->addTab(TabSheet2, QStringLiteral("Проверки"));

    DBMemo1 = new TrDBMemo(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setFocusPolicy(Qt::ClickFocus);
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setFixedHeight(qMax(22, DBMemo1->fontMetrics().lineSpacing() + 8));
    layout->addWidget(DBMemo1);

    for (TrDBGrid *grid : { DBGrid2, DBGrid3, DBGrid4, RxDBGrid1, RxDBGrid2 })
        AttachGrid(grid);
    for (TrDBGrid *grid : { DBGrid1(), DBGrid2, DBGrid3, DBGrid4, RxDBGrid1, RxDBGrid2 })
        grid->installEventFilter(this);

    FormCreate();
}

TFormRep::~TFormRep()
{
    Guarded([this] { FormDestroy(); });
    // The grids and the memo let go of the window's data sources before these go.
    DBMemo1->SetDataSource(nullptr);
    for (TrDBGrid *grid : { DBGrid2, DBGrid3, DBGrid4, RxDBGrid1, RxDBGrid2 })
        grid->SetDataSource(nullptr);
}

QWidget *TFormRep::Titled(const QString &title, TrDBGrid *grid, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(grid->objectName() + QStringLiteral("Panel"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QLabel(title, box);
    header->setObjectName(grid->objectName() + QStringLiteral("Header"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setAlignment(Qt::AlignCenter);
    header->setFrameShape(QFrame::Panel);
    header->setFrameShadow(QFrame::Raised);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Button);
    header->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(header);
    layout->addWidget(grid, 1);
    return box;
}

void TFormRep::FormCreate()
{
    TDM1 &dm = *DM1;
    DataSource()->SetDataSet(dm.Report);
    m_dsChapter->SetDataSet(dm.Chapter);
    m_dsRepCond->SetDataSet(dm.RepCond);
    m_dsCondRep->SetDataSet(dm.CondRep);

    if (!dm.RCType->Active())
        dm.RCType->Open();
    if (!dm.RepCond->Active())
        dm.RepCond->Open();
    if (!dm.CondRep->Active())
        dm.CondRep->Open();

    DBGrid1()->SetDataSource(DataSource());
    // The template names fill the list's width; longer ones are read in the memo.
    const int codeName = DBGrid1()->FieldColumn(QStringLiteral("CodeName"));
    if (codeName >= 0)
        DBGrid1()->SetColumnWidthChars(codeName, 28);
    DBGrid1()->horizontalHeader()->setStretchLastSection(true);
    DBGrid3->SetDataSource(m_dsChapter.get());
    DBGrid2->SetDataSource(dm.DSRow);
    DBGrid4->SetDataSource(dm.DSColumn);
    RxDBGrid1->SetDataSource(m_dsRepCond.get());
    RxDBGrid2->SetDataSource(m_dsCondRep.get());
    for (TrDBGrid *grid : { DBGrid2, DBGrid3, DBGrid4 }) {
        grid->SetFixedCols(1);
        // A click into the fixed column enters the grid as a click elsewhere does.
        for (QAbstractItemView *fixed :
            grid->findChildren<QAbstractItemView *>(QStringLiteral("FixedColumns")))
            fixed->viewport()->installEventFilter(this);
    }

    DBGrid2->OnGetCellParams = [this](const QModelIndex &index, QFont &, QColor &background, bool) {
        DBGrid2GetCellParams(DBGrid2, index, background);
    };
    DBGrid4->OnGetCellParams = [this](const QModelIndex &index, QFont &, QColor &background, bool) {
        DBGrid2GetCellParams(DBGrid4, index, background);
    };
    RxDBGrid1->OnGetCellParams = [this](const QModelIndex &index, QFont &, QColor &background,
                                     bool) { RxDBGrid1GetCellParams(index, background); };
    // A disabled condition is written in red, except on the selected line.
    RxDBGrid1->OnDrawColumnCell
        = [this](QPainter *painter, const QRect &rect, const QModelIndex &index, bool selected) {
              if (selected || FieldAt(RxDBGrid1, index.row(), "ENABLED") != QLatin1String("0"))
                  return;
              TField *field = RxDBGrid1->ColumnField(index.column());
              if (!field)
                  return;
              QColor background = RxDBGrid1->palette().color(QPalette::Base);
              RxDBGrid1GetCellParams(index, background);
              painter->fillRect(rect, background);
              painter->setPen(QColor(Qt::red));
              painter->setFont(RxDBGrid1->font());
              const QString text = field->DataSet()->DisplayTextAt(index.row(), field);
              painter->drawText(
                  rect.adjusted(3, 0, -3, 0), int(field->Alignment() | Qt::AlignVCenter), text);
          };

    PageControl1->setCurrentWidget(TabSheet1);
    m_focused = DBGrid1();
}

void TFormRep::FormDestroy()
{
    if (!DM1)
        return;
    DM1->CondRep->Close();
    DM1->RepCond->Close();
    DM1->RCType->Close();
}

QString TFormRep::FieldAt(TrDBGrid *grid, int row, const char *fieldName) const
{
    TDataSource *source = grid->DataSource();
    TDataSet *ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return QString();
    TField *field = ds->FindField(QString::fromLatin1(fieldName));
    if (!field || row < 0 || row >= ds->FetchedCount())
        return QString();
    return ds->ValueAt(row, field).toString().trimmed();
}

void TFormRep::DBGrid2GetCellParams(TrDBGrid *grid, const QModelIndex &index, QColor &background)
{
    if (FieldAt(grid, index.row(), "SUMMARY") == QLatin1String("1"))
        background = grid->palette().color(QPalette::Button);
}

void TFormRep::RxDBGrid1GetCellParams(const QModelIndex &index, QColor &background)
{
    if (FieldAt(RxDBGrid1, index.row(), "CALCULATE") == QLatin1String("1"))
        background = RxDBGrid1->palette().color(QPalette::Button);
}

bool TFormRep::IsStructureGrid(TrDBGrid *grid) const
{
    return grid == DBGrid1() || grid == DBGrid2 || grid == DBGrid3 || grid == DBGrid4;
}

bool TFormRep::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->parent()
        && watched->parent()->objectName() == QLatin1String("FixedColumns")) {
        if (auto *grid = qobject_cast<TrDBGrid *>(watched->parent()->parent()))
            grid->setFocus(Qt::MouseFocusReason);
    }
    if (event->type() == QEvent::FocusIn) {
        if (auto *grid = qobject_cast<TrDBGrid *>(watched))
            Guarded([&] { EnterGrid(grid); }, this);
    }
    return TFormMDI::eventFilter(watched, event);
}

void TFormRep::EnterGrid(TrDBGrid *grid)
{
    if (IsStructureGrid(grid))
        DBGrid1Enter(grid);
    else
        RxDBGrid1Enter(grid);
}

void TFormRep::DBGrid1Enter(TrDBGrid *grid)
{
    m_focused = grid;
    if (QRDBGridReport1())
        QRDBGridReport1()->SetDBGrid(grid);
    TDataSource *source = grid->DataSource();
    if (TMainFormMDI *frame = Frame()) {
        frame->BindDataSource(source);
        frame->SetActiveGrid(grid);
    }
    DBMemo1->SetDataSource(nullptr);
    DBMemo1->SetDataField(QString());
    DBMemo1->SetDataSource(source);
    const bool columns = source && DM1 && source->DataSet() == DM1->Column;
    DBMemo1->SetDataField(columns ? QStringLiteral("TITLE") : QStringLiteral("NAME"));
}

void TFormRep::RxDBGrid1Enter(TrDBGrid *grid)
{
    m_focused = grid;
    if (QRDBGridReport1())
        QRDBGridReport1()->SetDBGrid(grid);
    TMainFormMDI *frame = Frame();
    if (!frame)
        return;
    frame->SetActiveGrid(grid);
    if (grid == RxDBGrid2) {
        // Without a current condition no second element can be added.
        TDataSet *conditions = DM1->RepCond;
        const bool noCondition = !conditions->Active() || conditions->IsEmpty()
            || conditions->FieldByName(QStringLiteral("REPORT"))->IsNull();
        frame->BindDataSource(noCondition ? nullptr : grid->DataSource());
    } else {
        frame->BindDataSource(grid->DataSource());
    }
}

void TFormRep::FormActivate()
{
    TFormMDI::FormActivate();
    TrDBGrid *grid = m_focused ? m_focused : DBGrid1();
    EnterGrid(grid);
}

void TFormRep::FormDeactivate()
{
    TFormMDI::FormDeactivate();
    if (TMainFormMDI *frame = Frame())
        frame->BindDataSource(nullptr);
}
