#pragma once

// The demo database opened through the data module, with the figures of one register entry in
// the work table as the report data window leaves them (filtered to the entry's DATAID, value
// columns in their templates' display formats, report context set), and a preview handler that
// keeps the pages of every report previewed. Set KV_RENDER_DIR to write each captured page as
// a PNG for looking at.

#include "components/MessageService.h"
#include "components/db/DBUtils.h"
#include "components/db/Field.h"
#include "components/db/Query.h"
#include "model/DM1.h"
#include "print/QRPage.h"
#include "print/QRPreviewInterface.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"

#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <functional>
#include <memory>

// Keeps the pages and titles of previewed reports; a modal preview returns at once after the
// generation finished.
class TCapturePreview : public TQRPreviewInterface
{
public:
    struct Shown
    {
        QString Title;
        QList<TQRPage> Pages;
        bool Modal = false;
    };
    QList<Shown> Reports;
    // Called while a report is being shown (tests look at the program's state then).
    std::function<void()> OnShow;

    void attach(TQRPrinter *printer) override { keep(printer, false); }
    void show(TQRPrinter *printer) override { keep(printer, false); }
    void showModal(TQRPrinter *printer) override { keep(printer, true); }

    QStringList Texts(int report = 0) const
    {
        QStringList out;
        for (const TQRPage &p : Reports.value(report).Pages)
            out << p.texts();
        return out;
    }

private:
    void keep(TQRPrinter *printer, bool modal)
    {
        for (int i = 0; i < 10000 && printer->state() == TQRPrinter::Generating; ++i)
            QCoreApplication::processEvents();
        Reports.append({ printer->title(), printer->pages(), modal });
        if (OnShow)
            OnShow();
    }
};

// Writes pages as PNG files (KV_RENDER_DIR/<name>-<n>.png) when KV_RENDER_DIR is set.
inline void RenderPages(const QString &name, const QList<TQRPage> &pages)
{
    const QString dir = qEnvironmentVariable("KV_RENDER_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const double ppm = 6; // about 150 dpi
    for (int i = 0; i < pages.size(); ++i) {
        const QSizeF size = pages.at(i).sizeMm();
        QImage image(int(size.width() * ppm), int(size.height() * ppm), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        pages.at(i).paint(&painter, ppm);
        painter.end();
        image.save(QStringLiteral("%1/%2-%3.png").arg(dir, name).arg(i + 1));
    }
}

class TPrintFixture
{
public:
    TTestDatabase Db { TTestDatabase::WithDemo };
    std::unique_ptr<TDM1> Dm;
    TCapturePreview Preview;
    QStringList Messages;

    TPrintFixture()
    {
        TQuickRep::installFontSubstitutions();
        TQuickRep::setPreviewInterface(&Preview);
        TMessageService::SetAnswerer([this](const TMessageRequest &request) {
            Messages << request.Text;
            return QMessageBox::Ok;
        });
    }

    ~TPrintFixture()
    {
        TQuickRep::setPreviewInterface(nullptr);
        TMessageService::SetAnswerer({});
        Dm.reset();
    }

    bool Open()
    {
        if (!Db.IsValid())
            return false;
        Dm = std::make_unique<TDM1>();
        DM1 = Dm.get();
        Dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), Db.Path());
        Dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
        Dm->Vesk->SetLockTimeout(1);
        Dm->Vesk->Open();
        Dm->OpenTables();
        return true;
    }

    // The DATAID of the entry of a template (by REPCODE) for an organisation and a period
    // (by names).
    int Entry(const QString &repCode, const QString &company, const QString &period) const
    {
        return Db
            .Scalar(QStringLiteral(
                        "SELECT L.DATAID FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                        "JOIN COMPANY C ON C.COMPID = L.BRANCH JOIN PERIOD P ON P.PERID = L.PERIOD "
                        "WHERE R.REPCODE = ? AND C.NAME = ? AND P.NAME = ?"),
                { repCode, company, period })
            .toInt();
    }

    // Copies the entry's figures into the work table and sets up the work table and the report
    // context as the data window does when it opens them.
    void OpenFigures(int dataId)
    {
        const QList<QVariantList> rows = Db.Rows(
            QStringLiteral("SELECT BRANCH, REPORT, PERIOD, UNIT FROM REPORTLIST WHERE DATAID = ?"),
            { dataId });
        Dm->SetBufferProc(QStringLiteral("RepToBuffer"), dataId);
        Dm->ExecProcInTransaction(Dm->BufferProc);
        Dm->CurBranch = rows.at(0).at(0);
        Dm->CurReport = rows.at(0).at(1);
        Dm->CurPeriod = rows.at(0).at(2);
        Dm->CurUnit = rows.at(0).at(3);
        ShowRows(dataId);
    }

    // The work table filtered to a key, value columns formatted by the current template.
    void ShowRows(int dataId)
    {
        Dm->Report->Locate(QStringLiteral("REPID"), Dm->CurReport);
        Dm->RepBuffer->Refresh();
        SetDataSetFilter(Dm->RepBuffer, QStringLiteral("DATAID=%1").arg(dataId));
        for (Dm->Column->First(); !Dm->Column->Eof(); Dm->Column->Next()) {
            const QString format = Dm->ColumnFORMAT->IsNull() ? QStringLiteral("#,##0.##")
                                                              : Dm->ColumnFORMAT->AsString();
            Dm->RepBuffer->FieldByName(QStringLiteral("COL%1").arg(Dm->ColumnCOLNUM->AsInteger()))
                ->SetDisplayFormat(format);
        }
    }
};
