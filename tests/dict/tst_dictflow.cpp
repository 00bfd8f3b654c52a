// The work the dictionaries program exists for, on the demo database and without SQL of the
// user's: a branch under a branch, the periods of 2027 and a unit made with the dictionaries
// data module; then the reporting data module offers them, files a report for the new branch
// in a 2027 period, and the owner's consolidation includes its figures.

#include "TestData.h"
#include "TestDatabase.h"

#include "components/MessageService.h"
#include "model/DM1.h"
#include "model/DictDM.h"

#include <QTest>

class TestDictFlow : public QObject
{
    Q_OBJECT

private slots:
    void branchPeriodsAndUnitReachTheReports();
};

void TestDictFlow::branchPeriodsAndUnitReachTheReports()
{
    TTestDatabase db(TTestDatabase::WithDemo);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData data(db);
    TTemplateDef def;
    def.Code = QStringLiteral("D1");
    def.Rows = 2;
    TTestTemplate form;
    KV_DB(form = data.Template(def));
    const QVariant owner = db.Scalar(QStringLiteral("SELECT OWNER FROM CONFIG"));
    const QVariant branch = db.Scalar(QStringLiteral("SELECT COMPID FROM COMPANY WHERE NAME = 'Уралмаш-Сервис'"));

    // The dictionaries program.
    QVariant added;
    {
        TDictDM dict;
        dict.Vesk->SetParamValue(QStringLiteral("SERVER NAME"), db.Path());
        dict.Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
        KV_DB(dict.Vesk->Open());
        KV_DB(dict.OpenTables());
        dict.NewHigher = branch;
        KV_DB({
            dict.Company->Insert();
            dict.Company->FieldByName(QStringLiteral("FORM"))->SetValue(QStringLiteral("ООО"));
            dict.Company->FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("Участок 2027"));
            dict.Company->Post();
        });
        added = dict.Company->FieldByName(QStringLiteral("COMPID"))->Value();
        KV_DB(dict.CreateYearPeriods(2027));
        KV_DB({
            dict.Units->Insert();
            dict.Units->FieldByName(QStringLiteral("SHORTNAME"))->SetValue(QStringLiteral("кг"));
            dict.Units->FieldByName(QStringLiteral("FULLNAME"))->SetValue(QStringLiteral("Килограмм"));
            dict.Units->FieldByName(QStringLiteral("SOEI"))->SetValue(166);
            dict.Units->Post();
        });
    }

    // The reporting program.
    TDM1 dm;
    dm.Vesk->SetParamValue(QStringLiteral("SERVER NAME"), db.Path());
    dm.Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    KV_DB(dm.Vesk->Open());
    KV_DB(dm.OpenTables());
    QVERIFY(dm.Objects->Locate(QStringLiteral("OBJID"), added));
    QCOMPARE(dm.Objects->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Участок 2027 (ООО)"));
    QVERIFY(dm.Units->Locate(QStringLiteral("SHORTNAME"), QStringLiteral("кг")));
    // A 2027 month is among the periods offered for new reports.
    QVERIFY(dm.ValidPeriod->Locate(QStringLiteral("NAME1"), QStringLiteral("за Январь 2027 года")));
    const QVariant january = dm.ValidPeriod->FieldByName(QStringLiteral("PERID"))->Value();

    KV_DB({
        dm.ReportList->Insert();
        dm.ReportList->FieldByName(QStringLiteral("BRANCH"))->SetValue(added);
        dm.ReportList->FieldByName(QStringLiteral("REPORT"))->SetValue(form.RepId);
        dm.ReportList->FieldByName(QStringLiteral("PERIOD"))->SetValue(january);
        dm.ReportList->Post();
    });
    QCOMPARE(dm.ReportList->FieldByName(QStringLiteral("StrBranch"))->AsString(), QStringLiteral("Участок 2027 (ООО)"));
    QCOMPARE(dm.ReportList->FieldByName(QStringLiteral("StrPeriod"))->AsString(), QStringLiteral("за Январь 2027 года"));
    const int dataId = dm.ReportList->FieldByName(QStringLiteral("DATAID"))->AsInteger();
    KV_DB(data.Figures(dataId, form.RowIds.at(0), { 125.5 }));

    // The owner's consolidation over the tree holds the new branch's figures.
    KV_DB(db.Exec(QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-1, ?, ?, ?)"), { owner, form.RepId, january }));
    QCOMPARE(db.Scalar(QStringLiteral("SELECT COL1 FROM REPBUFFER WHERE DATAID = ? AND \"ROW\" = ?"),
                 { -form.RepId, form.RowIds.at(0) })
                 .toDouble(),
        125.5);
}

QTEST_GUILESS_MAIN(TestDictFlow)
#include "tst_dictflow.moc"
