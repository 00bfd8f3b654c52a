#pragma once

#include "print/FormQROfficial.h"

// Statutory form "F4": the code block of form "F2", four value columns of which the last three
// stand under the spanning heading "В том числе", and the dates of form "F2".
class TQRForm4 : public TFormQROfficial
{
    Q_OBJECT
public:
    explicit TQRForm4(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("F4"); }
    static TQRSheetGeometry SheetGeometry();

    TQRLabel *LIncluding = nullptr;

protected:
    void FormQRListBeforePrint(bool &printReport) override;
};
