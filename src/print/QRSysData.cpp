#include "print/QRSysData.h"

#include "print/QREvaluator.h"
#include "print/QuickRep.h"

#include <QLocale>

TQRSysData::TQRSysData(TQRBand *band, Kind kind) : TQRControl(band), Data(kind) {}

QString TQRSysData::printText(const TQREvalContext &ctx) const
{
    TQuickRep *rep = report();
    const QDateTime now = rep ? rep->printDateTime() : QDateTime::currentDateTime();
    QString value;
    switch (Data) {
    case qrsDate: value = QLocale().toString(now.date(), QLocale::ShortFormat); break;
    case qrsTime: value = QLocale().toString(now.time(), QLocale::ShortFormat); break;
    case qrsDateTime: value = QLocale().toString(now, QLocale::ShortFormat); break;
    case qrsPageNumber: value = QString::number(ctx.pageNumber); break;
    case qrsReportTitle: value = ctx.reportTitle; break;
    case qrsDetailNo: value = QString::number(rep ? rep->recordNumber() : 0); break;
    }
    return Text + value;
}
