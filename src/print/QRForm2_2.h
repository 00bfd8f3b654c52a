#pragma once

#include "print/FormQROfficial.h"

// Statutory form "F22" (budget expenses): the code block with the date boxes (day "01", month,
// year of the day after the period), periodicity and budget classification lines, an
// indicator-code column taken from the row names ("name//code"), three value columns and the
// note under the signatures.
class TQRForm2_2 : public TFormQROfficial
{
    Q_OBJECT
public:
    explicit TQRForm2_2(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("F22"); }
    // The indicator codes come from the row names; the code column keeps the row number.
    bool FormRowCodes() const override { return false; }
    static TQRSheetGeometry SheetGeometry();
    static TQROfficialLayout SheetLayout();

    // The name part and the indicator code (up to six characters after the first "//").
    static QString RowNamePart(const QString &name);
    static QString IndicatorCode(const QString &name);

protected:
    void FormQRListBeforePrint(bool &printReport) override;
    void LValueNamePrint(QString &value) override; // formerly LValueCol1Print
};
