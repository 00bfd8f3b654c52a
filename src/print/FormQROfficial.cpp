/*
 * Lays out the statutory code block in the title of a column sheet and prints form codes in place
 * of row numbers. The constructor builds the block once, from the top down, with the layout's
 * extra lines put in after the form code, organisation and branch lines. Period, form number and
 * unit get labels of their own here, and their texts are copied from the base sheet's labels just
 * before the title prints. Code that fills the sheet therefore sets the base labels, and sets
 * LOKUD before printing starts, because the page header is made from it.
 */
#include "print/FormQROfficial.h"

#include "print/QRDBText.h"
#include "print/QRLabel.h"
#include "print/ReportDataSource.h"
#include "print/ReportTable.h"

namespace {

constexpr double kRowHeight = 5;
constexpr double kBoxWidth = 26; // the box column
constexpr double kCodeCaptionWidth = 52; // code captions, right-aligned beside the boxes
constexpr double kBlockTop = 8;
// Equals kBlockTop plus the heading and form code lines (8 + 5 + 5), so the organisation line
// follows them without a gap. It also clears the period label, which ends at 17.
constexpr double kLeftRowsTop = 18; // first line of the left part, under the title and period

} // namespace

TFormQROfficial::TFormQROfficial(QObject *parent)
    : TFormQROfficial(TQRSheetGeometry(), TQROfficialLayout(), parent)
{ }

TFormQROfficial::TFormQROfficial(
    const TQRSheetGeometry &geometry, const TQROfficialLayout &layout, QObject *parent)
    : TFormQRList2(geometry, parent)
{
    setObjectName(QStringLiteral("FormQROfficial"));
    TitleBand->setFont(TimesFont(10));
    TitleChildBand->Enabled = false;
    BuildCodeBlock(layout);
    TitleBand->BeforePrint
        = [this](TQRBand *, bool &printBand) { TitleBandBeforePrint(printBand); };
    // FormRowCodes is asked at print time, when a derived form's override is in effect; in this
    // constructor it would not be. A row without a code keeps its padded number: with RowNumSize
    // 3, "10" prints as "010".
    LValueRowNo->OnPrint = [this](TQRControl *, QString &text) {
        text = RowNumberText(text);
        if (!FormRowCodes())
            return;
        const QString code = CurrentRowCode();
        if (!code.isEmpty())
            text = code;
    };
}

// Empty stands for no data source, no ROWCODE field, a null value or blanks alone, so callers need
// one test.
QString TFormQROfficial::CurrentRowCode() const
{
    const TReportDataSource *data = dataSource();
    if (!data || !data->hasField(QStringLiteral("ROWCODE")))
        return QString();
    const QVariant code = data->fieldValue(QStringLiteral("ROWCODE"));
    return code.isNull() ? QString() : code.toString().trimmed();
}

// Uses the same condition as LValueRowNo's handler; change both together, or a code prints twice
// or not at all.
void TFormQROfficial::LValueNamePrint(QString &value)
{
    // The form's code prints in the code column, not after the name.
    if (FormRowCodes() && !CurrentRowCode().isEmpty())
        return;
    TFormQRList2::LValueNamePrint(value);
}

void TFormQROfficial::BuildCodeBlock(const TQROfficialLayout &layout)
{
    const double w = TableWidth();
    // In a table 175 mm wide the boxes start at 149 and the code captions run from 96 to 148, 1 mm
    // clear of them.
    const double boxLeft = w - kBoxWidth;
    const QFont captionFont = TimesFont(9);
    const QFont boxFont = ArialFont(9);

    LPurpose = new TQRLabel(TitleBand);
    LPurpose->setObjectName(QStringLiteral("LPurpose"));
    LPurpose->setFont(TimesFont(9, false, true));
    LPurpose->setGeometry(0, 0, w, 4);
    LPurpose->Alignment = Qt::AlignRight;

    // The title and the period at the left of the code block.
    LName->setGeometry(0, 4.5, boxLeft - kCodeCaptionWidth + 20, 7);
    LName->setFont(TimesFont(14, true));
    LPeriodOff = new TQRLabel(TitleBand);
    LPeriodOff->setObjectName(QStringLiteral("LPeriodOff"));
    LPeriodOff->setFont(TimesFont(11));
    LPeriodOff->setGeometry(0, 12, boxLeft - kCodeCaptionWidth + 20, 5);
    LPeriodOff->Alignment = Qt::AlignHCenter;
    LSummary->setGeometry(0, 0, 14, 12);

    auto box = [&](const QString &name, double x, double y, double width, const QString &text) {
        auto *l = new TQRLabel(TitleBand, text);
        // A label left without a name cannot be fetched later through Label().
        if (!name.isEmpty())
            l->setObjectName(name);
        l->setFont(boxFont);
        l->setGeometry(x, y, width, kRowHeight);
        l->Alignment = Qt::AlignCenter;
        l->Frame.setAll(true);
        l->Frame.Width = 0.75;
        return l;
    };
    auto codeCaption = [&](const QString &name, const QString &text, double y) {
        auto *l = new TQRLabel(TitleBand, text);
        if (!name.isEmpty())
            l->setObjectName(name);
        l->setFont(captionFont);
        l->setGeometry(
            boxLeft - kCodeCaptionWidth - 1, y + 0.5, kCodeCaptionWidth, kRowHeight - 0.5);
        l->Alignment = Qt::AlignRight;
        return l;
    };
    auto leftCaption = [&](const QString &name, const QString &text, double y) {
        auto *l = new TQRLabel(TitleBand, text);
        if (!name.isEmpty())
            l->setObjectName(name);
        l->setFont(captionFont);
        l->setGeometry(0, y + 0.5, boxLeft - 18, kRowHeight - 0.5);
        return l;
    };

    // The top of the next line; row() reads it and moves it down by one line height.
    double y = kBlockTop;
    LabelCodes = box(QStringLiteral("LabelCodes"), boxLeft, y, kBoxWidth, QStringLiteral("КОДЫ"));
    y += kRowHeight;

    LFormCodeOff = codeCaption(QStringLiteral("LFormCodeOff"), QString(), y);
    LFormCodeOff->setFont(TimesFont(10));
    LOKUD = box(QStringLiteral("LOKUD"), boxLeft, y, kBoxWidth, QString());
    y += kRowHeight;

    // A line of the block; lines with a caption at the left start under the title.
    auto row = [&](const TQRCodeRow &r) {
        if (!r.LeftCaption.isEmpty() && y < kLeftRowsTop)
            y = kLeftRowsTop;
        TQRLabel *left = nullptr;
        // A name without a caption still makes a label, empty until someone fills it; with
        // neither, row() returns null.
        if (!r.LeftCaption.isEmpty() || !r.LeftName.isEmpty())
            left = leftCaption(r.LeftName, r.LeftCaption, y);
        if (!r.CodeCaption.isEmpty())
            codeCaption(QString(), r.CodeCaption, y);
        const int n = int(r.BoxNames.size());
        double x = boxLeft;
        // Weights count only when there is one for each box, and should add up to 1, as nothing
        // scales them: {0.5, 0.25, 0.25} gives 13, 6.5 and 6.5 mm. Otherwise two boxes get 13 mm
        // each. A line without boxes skips the loop but still takes its height.
        for (int i = 0; i < n; ++i) {
            const double width
                = r.BoxWeights.size() == n ? kBoxWidth * r.BoxWeights.at(i) : kBoxWidth / n;
            box(r.BoxNames.at(i), x, y, width, r.BoxTexts.value(i));
            x += width;
        }
        y += kRowHeight;
        return left;
    };
    for (const TQRCodeRow &r : layout.AfterFormCode)
        row(r);

    // The organisation: its name printed beside the caption, in bold.
    if (y < kLeftRowsTop)
        y = kLeftRowsTop;
    // Kept because row() moves y on, while the caption and the name are placed on this same line
    // afterwards.
    const double ownerTop = y;
    LabelOwner = row(TQRCodeRow(QStringLiteral("LabelOwner"), QStringLiteral("Организация:"),
        QStringLiteral("по ОКПО"), { QStringLiteral("LOKPO") }));
    // Narrowed to 22 mm so that the organisation's name can start right after it.
    LabelOwner->setGeometry(0, ownerTop + 0.5, 22, kRowHeight - 0.5);
    // row() returns just the left caption, so the box is looked up by the name given to it above;
    // the two strings must stay equal.
    LOKPO = Label(QStringLiteral("LOKPO"));
    LOwner->setFont(TimesFont(9, true));
    LOwner->Alignment = Qt::AlignLeft;
    // Without stretching or wrapping, a long name stays on one line and does not grow over the
    // lines below.
    LOwner->AutoStretch = false;
    LOwner->WordWrap = false;
    LOwner->setGeometry(22, ownerTop + 0.5, boxLeft - 22 - 16, kRowHeight - 0.5);
    for (const TQRCodeRow &r : layout.AfterOwner)
        row(r);

    LabelBranch = row(TQRCodeRow(QStringLiteral("LabelBranch"), layout.BranchCaption,
        layout.BranchCode, { QStringLiteral("LOKONH") }));
    LOKONH = Label(QStringLiteral("LOKONH"));
    for (const TQRCodeRow &r : layout.AfterBranch)
        row(r);

    const double unitTop = y;
    LabelUnit = row(TQRCodeRow(QStringLiteral("LabelUnit"), QStringLiteral("Единица измерения:"),
        layout.UnitCode, { QStringLiteral("LSOEI") }));
    LabelUnit->setGeometry(0, unitTop + 0.5, 30, kRowHeight - 0.5);
    LSOEI = Label(QStringLiteral("LSOEI"));
    LUnitOff = new TQRLabel(TitleBand);
    LUnitOff->setObjectName(QStringLiteral("LUnitOff"));
    QFont unitFont = TimesFont(9);
    unitFont.setUnderline(true);
    LUnitOff->setFont(unitFont);
    LUnitOff->setGeometry(30, unitTop + 0.5, 50, kRowHeight - 0.5);

    if (layout.ControlSum) {
        row(TQRCodeRow({}, {}, QStringLiteral("Контрольная сумма"), { QStringLiteral("LControl") }));
        LControl = Label(QStringLiteral("LControl"));
    } else {
        // LControl is made in both cases, so code that sets it needs no null test. This branch
        // leaves y alone, and the block is one line shorter.
        LControl = new TQRLabel(TitleBand);
        LControl->setObjectName(QStringLiteral("LControl"));
        LControl->Enabled = false;
    }

    // With the default layout y ends at 38 (18 and four lines of 5), so the band is 41 mm high;
    // each extra layout line adds 5.
    TitleBand->Height = y + 3;
}

// Copied this late because the base labels get their texts after the constructor has run.
void TFormQROfficial::TitleBandBeforePrint(bool &)
{
    LPeriodOff->Caption = LPeriod->Caption;
    LFormCodeOff->Caption = LFormCode->Caption;
    LUnitOff->Caption = LUnit->Caption;
}

void TFormQROfficial::FormQRListBeforePrint(bool &printReport)
{
    // The base call has to stay: it prepares the decimals that line up the value columns.
    TFormQRList2::FormQRListBeforePrint(printReport);
    LPageHeader->Caption = QStringLiteral("Форма ") + LOKUD->Caption;
}
