#pragma once

#include "print/QRControl.h"

#include <QDateTime>

// System data: date, time, page number, report title or the running record number,
// printed after the fixed Text.
class TQRSysData : public TQRControl
{
    Q_OBJECT
public:
    enum Kind { qrsDate, qrsTime, qrsDateTime, qrsPageNumber, qrsReportTitle, qrsDetailNo };
    Q_ENUM(Kind)

    explicit TQRSysData(TQRBand *band, Kind kind = qrsDateTime);
    Kind Data = qrsDateTime;
    QString Text;

    QString printText(const TQREvalContext &ctx) const override;
};
