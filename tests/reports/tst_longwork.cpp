// Long work with its progress window on a throwaway demo database: a consolidation, a check and
// a recalculation whose server statement is slowed down (by triggers of the test that wait while
// a session flag is set) show the window, are stopped by its button through the engine's cancel,
// leave the work table, the figures and the register as they were, and the program works on.

#include "reports/FormRepData.h"
#include "reports/FormRepSum.h"
#include "reports/PrintWindows.h"
#include "reports/RepDataCommands.h"

#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/LongWork.h"
#include "components/db/Query.h"
#include "components/rProgressDlg.h"
#include "components/widgets/DBLookupCombo.h"
#include "model/DM1.h"
#include "print/QuickRep.h"

#include "TestDatabase.h"
#include "../print/PrintTestFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Waits while the session flag KV_SLOW is '1', once per transaction (up to a minute, so a cancel
// that does not reach the server shows as work that finished).
const char *const SlowProcedure =
    "CREATE PROCEDURE TST_SLOW AS DECLARE T0 TIMESTAMP; DECLARE I INTEGER = 0; BEGIN "
    "IF (RDB$GET_CONTEXT('USER_SESSION', 'KV_SLOW') = '1' "
    "    AND RDB$GET_CONTEXT('USER_TRANSACTION', 'KV_SLOWED') IS NULL) THEN BEGIN "
    "  I = RDB$SET_CONTEXT('USER_TRANSACTION', 'KV_SLOWED', '1'); "
    "  T0 = CAST('NOW' AS TIMESTAMP); "
    "  WHILE (DATEDIFF(SECOND FROM T0 TO CAST('NOW' AS TIMESTAMP)) < 60) DO I = I + 1; "
    "END END";

class TLongWorkFixture
{
public:
    TTestDatabase Db{TTestDatabase::WithDemo};
    std::unique_ptr<TDM1> Dm;
    QList<TMessageRequest> Messages;
    QStringList Errors;
    TCapturePreview Preview;
    int ProgressShown = 0;
    QString ProgressText;
    QTimer Clicker;

    TLongWorkFixture()
    {
        static const bool resources = [] {
            try {
                TResources::LoadResourceLibrary(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
                return true;
            } catch (const std::exception &) {
                return false;
            }
        }();
        Q_UNUSED(resources);
        TMessageService::SetAnswerer([this](const TMessageRequest &request) {
            Messages << request;
            return request.DefaultButton != QMessageBox::NoButton ? request.DefaultButton : QMessageBox::Ok;
        });
        SetExceptionSink([this](QObject *, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                Errors << TTestDatabase::Describe(e);
            } catch (...) {
                Errors << QStringLiteral("unknown error");
            }
        });
        TQuickRep::installFontSubstitutions();
        TQuickRep::setPreviewInterface(&Preview);
        SetProgressDelayMs(100);
        // Presses the progress window's button as soon as the window shows.
        Clicker.setInterval(20);
        QObject::connect(&Clicker, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<TrProgressDlg *>(w);
                if (!dialog || !dialog->isVisible() || !dialog->BtnCancel->isEnabled())
                    continue;
                ++ProgressShown;
                ProgressText = dialog->LText->text();
                if (dialog->BtnCancel->isVisible())
                    dialog->BtnCancel->click();
            }
        });
        Clicker.start();
    }

    ~TLongWorkFixture()
    {
        Clicker.stop();
        SetProgressDelayMs(500);
        TQuickRep::setPreviewInterface(nullptr);
        TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::No; });
        if (TFormRepData *window = TFormRepData::Instance())
            window->close();
        QApplication::processEvents();
        Dm.reset();
        DM1 = nullptr;
        SetExceptionSink({});
        TMessageService::SetAnswerer({});
    }

    bool Open()
    {
        if (!Db.IsValid()) {
            Errors << Db.ErrorText();
            return false;
        }
        try {
            Db.Exec(QString::fromLatin1(SlowProcedure));
            for (const char *table : {"REPBUFFER", "REPORTLIST", "REPDATA"})
                Db.Exec(QStringLiteral("CREATE TRIGGER TST_SLOW_%1 FOR %1 BEFORE INSERT OR UPDATE AS "
                                       "BEGIN EXECUTE PROCEDURE TST_SLOW; END")
                            .arg(QString::fromLatin1(table)));
            Dm = std::make_unique<TDM1>();
            DM1 = Dm.get();
            Dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), Db.Path());
            Dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
            Dm->Vesk->SetLockTimeout(1);
            Dm->Vesk->Open();
            Dm->OpenTables();
        } catch (const std::exception &e) {
            Errors << TTestDatabase::Describe(e);
            return false;
        }
        return true;
    }

    void SetSlow(bool slow)
    {
        Dm->Vesk->ExecSQLDirect(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER; BEGIN "
                                               "I = RDB$SET_CONTEXT('USER_SESSION', 'KV_SLOW', %1); END")
                                    .arg(slow ? QStringLiteral("'1'") : QStringLiteral("NULL")));
    }

    // A value read on the program's own connection (the work table is private to it).
    QVariant Scalar(const QString &sql, int key) const
    {
        TQuery q;
        q.SetDatabase(Dm->Vesk);
        q.SetSQL({sql});
        q.ParamByName(QStringLiteral("K"))->SetValue(key);
        q.Open();
        return q.Fields().isEmpty() ? QVariant() : q.Fields().first()->AsVariant();
    }

    int BufferRows(int dataId) const
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM REPBUFFER WHERE DATAID = :K"), dataId).toInt();
    }

    // The stored figures of an entry as one text, to compare before and after.
    QString Figures(int dataId) const
    {
        QString cols;
        for (int n = 1; n <= 25; ++n)
            cols += QStringLiteral(" || '|' || COALESCE(COL%1, '')").arg(n);
        return Scalar(QStringLiteral("SELECT LIST(\"ROW\"%1, ';') FROM (SELECT * FROM REPDATA WHERE DATAID = :K "
                                     "ORDER BY \"ROW\")").arg(cols),
                      dataId)
            .toString();
    }

    QString Status(int dataId) const
    {
        return Scalar(QStringLiteral("SELECT STATUS FROM REPORTLIST WHERE DATAID = :K"), dataId).toString();
    }

    // An entry with figures whose template calculates cells, current in the register.
    int CalculatedEntry()
    {
        const int dataId = Db.Scalar(QStringLiteral(
            "SELECT FIRST 1 L.DATAID FROM REPORTLIST L WHERE EXISTS (SELECT 1 FROM REPDATA D WHERE D.DATAID = L.DATAID) "
            "AND EXISTS (SELECT 1 FROM REPCONDITION C WHERE C.REPORT = L.REPORT AND C.CALCULATE = '1' AND C.ENABLED = '1') "
            "AND L.STATUS IN ('0', 'N', '1', 'E') ORDER BY L.DATAID")).toInt();
        if (dataId && !Dm->ReportList->Locate(QStringLiteral("DATAID"), dataId))
            return 0;
        return dataId;
    }
};

#define KV_LONG_FIXTURE(f)                                                                                     \
    TLongWorkFixture f;                                                                                        \
    if (!f.Open())                                                                                             \
        QFAIL(qPrintable(f.Errors.join(QLatin1Char('\n'))));

} // namespace

class TestLongWork : public QObject
{
    Q_OBJECT

private slots:
    void consolidationCancelled()
    {
        KV_LONG_FIXTURE(f);
        const int report = f.Db.Scalar(QStringLiteral("SELECT REPID FROM REPORT WHERE REPCODE = '0710001'")).toInt();
        const int period = f.Db.Scalar(QStringLiteral("SELECT PERID FROM PERIOD WHERE NAME = 'IV квартал 2025 года'")).toInt();
        QVERIFY(report && period);
        KV_DB(f.SetSlow(true));
        {
            TFormRepSum dialog;
            dialog.SetBranchIndex(TFormRepSum::biAllBranches);
            dialog.Report->SetKeyValue(report);
            dialog.Period->SetKeyValue(period);
            dialog.acceptButton()->click();
        }
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QVERIFY(f.ProgressShown > 0);
        QCOMPARE(f.ProgressText.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Идет подготовка сводного отчета..."));
        // Stopped on the server: nothing opened, nothing left in the work table, no transaction.
        QVERIFY(!TFormRepData::Instance());
        QVERIFY(f.Messages.isEmpty());
        QCOMPARE(f.BufferRows(-report), 0);
        QVERIFY(!f.Dm->Vesk->InTransaction());

        // The same connection consolidates again once nothing slows it.
        KV_DB(f.SetSlow(false));
        const int shownBefore = f.ProgressShown;
        {
            TFormRepSum dialog;
            dialog.SetBranchIndex(TFormRepSum::biAllBranches);
            dialog.Report->SetKeyValue(report);
            dialog.Period->SetKeyValue(period);
            dialog.acceptButton()->click();
        }
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QVERIFY(TFormRepData::Instance());
        QVERIFY(f.BufferRows(-report) > 0);
        QCOMPARE(f.ProgressShown, shownBefore);
    }

    void checkCancelled()
    {
        KV_LONG_FIXTURE(f);
        const int dataId = f.CalculatedEntry();
        QVERIFY(dataId);
        const QString status = f.Status(dataId);
        KV_DB(f.SetSlow(true));
        Guarded([] { SBCheckClick(); });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QVERIFY(f.ProgressShown > 0);
        QCOMPARE(f.ProgressText.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Идет проверка отчета..."));
        // Neither the "no errors" message nor an error list, the state as before.
        QVERIFY(f.Messages.isEmpty());
        QCOMPARE(f.Preview.Reports.size(), 0);
        QCOMPARE(f.Status(dataId), status);
        QVERIFY(!f.Dm->Vesk->InTransaction());

        // Checked again without the brake, the check runs to its end and writes the state.
        KV_DB(f.SetSlow(false));
        Guarded([] { SBCheckClick(); });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(f.Messages.size() + f.Preview.Reports.size(), 1);
        const QString after = f.Status(dataId);
        QVERIFY2(after == QLatin1String("1") || after == QLatin1String("E"), qPrintable(after));
    }

    void recalculationCancelled()
    {
        KV_LONG_FIXTURE(f);
        const int dataId = f.CalculatedEntry();
        QVERIFY(dataId);
        // A stored computed figure that the recalculation will put right.
        KV_DB(f.Dm->Vesk->ExecSQLDirect(QStringLiteral("UPDATE REPDATA SET COL1 = COALESCE(COL1, 0) + 1000 WHERE DATAID = ?"),
                                        {dataId}));
        const QString figures = f.Figures(dataId);
        const QString status = f.Status(dataId);
        KV_DB(f.SetSlow(true));
        Guarded([] { SBCalcClick(); });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QVERIFY(f.ProgressShown > 0);
        QCOMPARE(f.ProgressText.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Идет расчет отчета..."));
        QCOMPARE(f.Figures(dataId), figures);
        QCOMPARE(f.Status(dataId), status);
        QVERIFY(!f.Dm->Vesk->InTransaction());

        KV_DB(f.SetSlow(false));
        Guarded([] { SBCalcClick(); });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QVERIFY(f.Figures(dataId) != figures);
    }

    // Work that ends before the delay shows no window; a failure other than a cancel comes
    // through as it was raised, and the connection goes on.
    void quickWorkAndFailures()
    {
        KV_LONG_FIXTURE(f);
        SetProgressDelayMs(5000);
        KV_DB(RunWithProgress(f.Dm->Vesk->Attachment(), QStringLiteral("x"),
                              [&] { f.Dm->Vesk->ExecSQLDirect(QStringLiteral("DELETE FROM REPBUFFER WHERE DATAID = 0")); }));
        QCOMPARE(f.ProgressShown, 0);
        bool engineError = false;
        try {
            RunWithProgress(f.Dm->Vesk->Attachment(), QStringLiteral("x"),
                            [&] { f.Dm->Vesk->ExecSQLDirect(QStringLiteral("SELECT * FROM NO_SUCH_TABLE")); });
        } catch (const ECancelled &) {
            QFAIL("a server error became a cancel");
        } catch (const EDBEngineError &) {
            engineError = true;
        }
        QVERIFY(engineError);
        QCOMPARE(f.BufferRows(0), 0);
    }
};

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
