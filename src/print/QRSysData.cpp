/*
 * Builds the text of a system value at print time, taking it from the report or from the
 * evaluation context according to the kind.
 */
#include "print/QRSysData.h"

#include "print/QREvaluator.h"
#include "print/QuickRep.h"

#include "components/db/DisplayFormat.h"

#include <QLocale>

TQRSysData::TQRSysData(TQRBand *band, Kind kind) : TQRControl(band), Data(kind) {}

QString TQRSysData::printText(const TQREvalContext &ctx) const
{
    TQuickRep *rep = report();
    // The report's time is stamped when generation starts, so pages made seconds apart agree; the
    // clock is read here just when there is no report.
    const QDateTime now = rep ? rep->printDateTime() : QDateTime::currentDateTime();
    // Dates read as everywhere else in the program (the display formats' locale).
    const QLocale locale = DefaultFormatLocale();
    QString value;
    switch (Data) {
    case qrsDate: value = locale.toString(now.date(), QLocale::ShortFormat); break;
    case qrsTime: value = locale.toString(now.time(), QStringLiteral("HH:mm:ss")); break;
    case qrsDateTime: value = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                              + locale.toString(now.time(), QStringLiteral("HH:mm:ss")); break;
    case qrsPageNumber: value = QString::number(ctx.pageNumber); break;
    case qrsReportTitle: value = ctx.reportTitle; break;
    case qrsDetailNo: value = QString::number(rep ? rep->recordNumber() : 0); break;
    }
    // Nothing is put between the two: "Page" with page 3 gives "Page3", so Text must bring its own
    // space.
    return Text + value;
}
