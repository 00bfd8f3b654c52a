/*
 * Sets up the editors of one check condition and locks those that would change its kind once it
 * has second elements. The constructor ties each editor to its field through the dialog's data
 * source and binds the record last; the first showing then runs FormActivate. The locking rests on
 * HasSecondElements, which both FormActivate and the clear buttons' OnActiveChanged ask.
 * FormActivate handles the combo boxes, while NullRowActiveChanged has the clear buttons work out
 * their state again.
 */
#include "catalogue/FormMainCond.h"

#include "ui_FormMainCond.h"

#include "components/widgets/DialogEditors.h"
#include "components/widgets/FrameDates.h"

#include "components/DBrSpeedButton.h"
#include "components/Guard.h"
#include "components/Resources.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBLookupCombo.h"
#include "components/widgets/DBMemo.h"
#include "frame/DialogHelp.h"
#include "model/DM1.h"

#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString AllText = QStringLiteral("(Все)");

void SetNullButton(QToolButton *button, const QString &hint)
{
    button->setToolTip(hint);
    // Without the bitmap in the resources the button shows a cross as text, so it is never left
    // blank.
    if (TResources::Exists(QStringLiteral("NULL_BTN"), rkBitmap))
        button->setIcon(TResources::LoadGlyph(QStringLiteral("NULL_BTN"), 2));
    else
        button->setText(QStringLiteral("×"));
    // A click leaves the focus in the editor where it was, and Tab passes the button by.
    button->setFocusPolicy(Qt::NoFocus);
}
} // namespace

// The base class receives no data set here; the record is bound near the end, when the editors are
// ready for it. The lists come from DM1 and are null when there is no data module.
TFormMainCond::TFormMainCond(
    QWidget *parent, TDataSet *dataSet, int newWordForm, QList<TDataSet *> related)
    : TFormDBBlank(parent, nullptr, newWordForm, related)
    , ui(std::make_unique<Ui::FormMainCondContent>())
{
    setObjectName(QStringLiteral("FormMainCond"));
    setWindowTitle(QStringLiteral("Условие проверки"));
    auto *content = new QWidget(fieldsBox());
    ui->setupUi(content);
    auto *layout = fieldsBox()->layout() ? fieldsBox()->layout() : new QVBoxLayout(fieldsBox());
    layout->addWidget(content);
    reportText = ui->reportText;
    MainRow = ui->MainRow;
    NullRow = ui->NullRow;
    MainCol = ui->MainCol;
    NullCol = ui->NullCol;
    relationCombo = ui->relationCombo;
    recommendationMemo = ui->recommendationMemo;
    Calculate = ui->Calculate;
    Enabled = ui->Enabled;

    TDM1 *dm = DM1;
    reportText->setFrameShape(QFrame::StyledPanel);
    if (dm && dm->Report->Active() && !dm->Report->IsEmpty())
        reportText->setText(dm->ReportCodeName->AsString());
    TDataSource *source = DataSource();
    struct TList
    {
        TrDBLookupCombo *Combo;
        TDataSet *List;
        const char *Field, *Key, *Shown, *Empty;
    };
    const TList lists[] = {
        { MainRow, dm ? dm->Row : nullptr, "MAINROW", "ROW_ID", "NumName", "(Все)" },
        { MainCol, dm ? dm->Column : nullptr, "MAINCOL", "COLID", "NumName", "(Все)" },
        { relationCombo, dm ? dm->RCType : nullptr, "CONDITION", "CODE", "NAME",
            "(неопределенное)" },
    };
    // Each combo box shows one field of its list and stores the key in the condition: choosing a
    // relation displays its NAME and writes its CODE into CONDITION. An empty value is shown as
    // the text in the last member, such as "(Все)" for MAINROW.
    for (const TList &l : lists) {
        l.Combo->SetEmptyText(QString::fromUtf8(l.Empty));
        l.Combo->SetLookupField(QString::fromLatin1(l.Key));
        l.Combo->SetLookupDisplay(QString::fromLatin1(l.Shown));
        l.Combo->SetListDataSet(l.List);
        l.Combo->SetDataSource(source);
        l.Combo->SetDataField(QString::fromLatin1(l.Field));
        l.Combo->setMinimumWidth(320);
    }
    recommendationMemo->setReadOnly(false);
    recommendationMemo->SetDataSource(source);
    recommendationMemo->SetDataField(QStringLiteral("DESCRIPT"));
    recommendationMemo->setTabChangesFocus(true);
    recommendationMemo->setFixedHeight(64);
    Calculate->SetDataSource(source);
    Calculate->SetDataField(QStringLiteral("CALCULATE"));
    Enabled->SetDataSource(source);
    Enabled->SetDataField(QStringLiteral("ENABLED"));
    ui->validityDates->SetDataSource(source);

    SetNullButton(NullRow, QStringLiteral("Все строки"));
    SetNullButton(NullCol, QStringLiteral("Все столбцы"));
    // The clear buttons follow the record; a condition that has second elements keeps its
    // single row (column).
    auto *nullRow = TDBNULLSpeedButton::ReplaceButton(NullRow, source, QStringLiteral("MAINROW"));
    auto *nullCol = TDBNULLSpeedButton::ReplaceButton(NullCol, source, QStringLiteral("MAINCOL"));
    // The members must point to the replacements before the clicks are connected below, or the
    // handlers would hang on the buttons that were replaced.
    NullRow = nullRow;
    NullCol = nullCol;
    for (TDBNULLSpeedButton *button : { nullRow, nullCol })
        button->OnActiveChanged = [this](QWidget *, TDataLink *, bool &enabled) {
            // The rule can only take the enabled state away. While a condition is being inserted
            // it does not apply, so the element table is not even asked.
            enabled = enabled && (BoundState() == dsInsert || !HasSecondElements());
        };
    ConnectGuarded(NullRow, &QToolButton::clicked, this, [this] { MainRow->ClearValue(); });
    ConnectGuarded(NullCol, &QToolButton::clicked, this, [this] { MainCol->ClearValue(); });
    source->OnUpdateData = [this](TDataSource *) { UpdateEditorRecords(this); };
    // Bound only now, so that the editors, the clear buttons and OnUpdateData are all in place
    // when the record arrives. The buttons' state is then worked out for that record.
    Bind(dataSet);
    NullRowActiveChanged();
}

TFormMainCond::~TFormMainCond() = default;

void TFormMainCond::showEvent(QShowEvent *event)
{
    TFormDBBlank::showEvent(event);
    // A dialog can be shown more than once, for instance after being hidden; the locking is done
    // on the first showing only.
    if (!m_activated) {
        m_activated = true;
        Guarded([this] { FormActivate(); }, this);
    }
}

// Without a data module, or with the element table closed or empty, the answer is no.
bool TFormMainCond::HasSecondElements()
{
    TDataSet *elements = DM1 ? DM1->CondRep : nullptr;
    return elements && elements->Active() && !elements->IsEmpty();
}

// Example: an existing condition has elements, an empty MAINROW and a chosen MAINCOL. The row box
// is disabled, so the condition stays open to every row; the column box stays enabled for choosing
// another column but loses its "(Все)" text. A condition being inserted is left entirely free.
void TFormMainCond::FormActivate()
{
    TDataSet *ds = DataSet();
    if (ds && BoundState() != dsInsert) {
        const bool elements = HasSecondElements();
        // A condition over every row (column) that has elements stays so.
        if (elements && ds->FieldByName(QStringLiteral("MAINROW"))->IsNull())
            MainRow->setEnabled(false);
        if (elements && ds->FieldByName(QStringLiteral("MAINCOL"))->IsNull())
            MainCol->setEnabled(false);
        // ... and a single row (column) cannot be opened to every one.
        if (elements) {
            MainRow->SetEmptyText(QString());
            MainCol->SetEmptyText(QString());
        }
    }
    NullRowActiveChanged();
}

void TFormMainCond::NullRowActiveChanged()
{
    // The members are declared as plain tool buttons, so the cast picks out those that can work
    // out their own state.
    for (QToolButton *button : { NullRow, NullCol })
        if (auto *clear = qobject_cast<TDBNULLSpeedButton *>(button))
            clear->UpdateEnabled();
}
