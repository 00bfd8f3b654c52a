#pragma once

#include "print/FormQRList2.h"

#include <QDate>

// One line of the statutory code block: a caption at the left (with an optional value beside
// it), a code caption right-aligned beside the boxes ("по ОКПО") and the code boxes, side by
// side in the box column. Names are object names of the labels; empty: none.
struct TQRCodeRow
{
    TQRCodeRow(QString leftName, QString leftCaption, QString codeCaption, QStringList boxNames,
        QStringList boxTexts = {}, QList<double> boxWeights = {})
        : LeftName(std::move(leftName))
        , LeftCaption(std::move(leftCaption))
        , CodeCaption(std::move(codeCaption))
        , BoxNames(std::move(boxNames))
        , BoxTexts(std::move(boxTexts))
        , BoxWeights(std::move(boxWeights))
    { }
    QString LeftName, LeftCaption;
    QString CodeCaption;
    QStringList BoxNames;
    QStringList BoxTexts;
    // Shares of the box column per box (empty: equal).
    QList<double> BoxWeights;
};

// Where a statutory form puts its own lines into the code block, and how it names the branch
// line.
struct TQROfficialLayout
{
    QList<TQRCodeRow> AfterFormCode;
    QList<TQRCodeRow> AfterOwner;
    QList<TQRCodeRow> AfterBranch;
    QString BranchCaption
        = QStringLiteral("Отрасль (вид деятельности)_____________________________________________");
    QString BranchCode = QStringLiteral("по ОКОНХ");
    QString UnitCode = QStringLiteral("по СОЕИ");
    // The "Контрольная сумма" line (without it LControl exists, disabled).
    bool ControlSum = true;
};

// The official sheet: a column sheet whose title carries the statutory code block ("КОДЫ" with
// the form, organisation, branch and unit codes and the control sum) at the right and the
// organisation, branch and unit lines at the left; the period, form number and unit are copied
// into the title before it prints. The base of the statutory forms.
class TFormQROfficial : public TFormQRList2
{
    Q_OBJECT
public:
    explicit TFormQROfficial(QObject *parent = nullptr);

    bool IsOfficial() const override { return true; }
    bool FormRowCodes() const override { return true; }
    // The organisation's field the branch box (LOKONH) prints: ОКОНХ on the old forms.
    virtual QString BranchCodeField() const { return QStringLiteral("OKONH"); }
    // The code column holds the form's code where the sheet prints it there.

    // The last day of the reporting period (PERIOD.REPDATE2), set by the code that fills the
    // sheet; the statutory forms compute their date texts from it.
    QDate RepDate2;

    TQRLabel *LabelCodes = nullptr;
    TQRLabel *LOKUD = nullptr;
    TQRLabel *LOKPO = nullptr;
    TQRLabel *LOKONH = nullptr;
    TQRLabel *LSOEI = nullptr;
    TQRLabel *LControl = nullptr;
    TQRLabel *LPurpose = nullptr;
    TQRLabel *LabelOwner = nullptr;
    TQRLabel *LabelBranch = nullptr;
    TQRLabel *LabelUnit = nullptr;
    TQRLabel *LUnitOff = nullptr;
    TQRLabel *LFormCodeOff = nullptr;
    TQRLabel *LPeriodOff = nullptr;

protected:
    TFormQROfficial(
        const TQRSheetGeometry &geometry, const TQROfficialLayout &layout, QObject *parent);
    void FormQRListBeforePrint(bool &printReport) override;
    void TitleBandBeforePrint(bool &printBand); // formerly TitleBand1BeforePrint
    void LValueNamePrint(QString &value) override; // formerly LValueCol1Print
    // The form's code of the current row, or empty.
    QString CurrentRowCode() const;

private:
    void BuildCodeBlock(const TQROfficialLayout &layout);
};
