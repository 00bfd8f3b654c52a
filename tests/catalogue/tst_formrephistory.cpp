// "История отчета" of the register: filters by command and user, the entry as of a moment,
// that view written to a file, and its restore as a new recorded change.

#include "TestData.h"
#include "TestDatabase.h"

#include "catalogue/FormRepHistory.h"
#include "components/MessageService.h"
#include "components/db/Database.h"
#include "model/ChangeHistory.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestFormRepHistory : public QObject
{
    Q_OBJECT

private slots:
    void filtersAsOfExportRestore();
};

void TestFormRepHistory::filtersAsOfExportRestore()
{
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int owner = 0, period = 0;
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(period = d.Month(2026, 1));
    TTemplateDef def;
    def.Rows = 2;
    def.Columns = 1;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int entry = 0;
    KV_DB(entry = d.FilledEntry(owner, t, period, 100)); // rows hold 100 and 110
    QThread::msleep(20);
    QDateTime moment;
    KV_DB(moment = db.Scalar(QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE")).toDateTime());
    QThread::msleep(20);
    KV_DB({
        fb::Transaction tr(db.Attachment());
        ChangeHistory::SetCommand(tr, TChangeCommand::ImportFile);
        fb::Statement st(tr, QStringLiteral("UPDATE REPDATA SET COL1 = COL1 * 2 WHERE DATAID = ?"));
        st.setParam(0, entry);
        st.execute();
        tr.commit();
    });

    TDatabase program;
    program.SetParams({QStringLiteral("SERVER NAME=") + db.Path(), QStringLiteral("USER NAME=SYSDBA"),
                       QStringLiteral("PASSWORD=masterkey")});
    KV_DB(program.Open());
    std::unique_ptr<TFormRepHistory> w;
    KV_DB(w = std::make_unique<TFormRepHistory>(program, entry, QStringLiteral("Тест")));
    const int all = w->changesTable->rowCount();
    QVERIFY(all >= 4); // two figures made, the entry made, two figures imported
    w->commandBox->setCurrentIndex(w->commandBox->findData(QStringLiteral("IMPORT_XML")));
    QCOMPARE(w->changesTable->rowCount(), 2);
    QCOMPARE(w->changesTable->item(0, 5)->text(), QStringLiteral("100"));
    QCOMPARE(w->changesTable->item(0, 6)->text(), QStringLiteral("200"));

    w->asOfEdit->setDateTime(moment);
    KV_DB(w->ShowAsOf());
    QCOMPARE(w->asOfTable->rowCount(), 2);
    QCOMPARE(w->asOfTable->item(0, 2)->text(), QStringLiteral("100"));
    QCOMPARE(w->asOfTable->item(1, 2)->text(), QStringLiteral("110"));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("asof.csv"));
    KV_DB(w->ExportAsOf(csv));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral(";100")) && text.contains(QStringLiteral(";110")), qPrintable(text));

    TMessageService::SetAnswerer([](const TMessageRequest &r) {
        return r.Icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
    KV_DB(w->RestoreAsOf());
    TMessageService::SetAnswerer({});
    QCOMPARE(db.Scalar(QStringLiteral("SELECT SUM(COL1) FROM REPDATA WHERE DATAID = ?"), {entry}).toDouble(), 210.0);
    w->commandBox->setCurrentIndex(w->commandBox->findData(QStringLiteral("RESTORE")));
    QCOMPARE(w->changesTable->rowCount(), 2); // two figures back (a new entry stays new)
    w.reset();
    program.Close();
}

QTEST_MAIN(TestFormRepHistory)
#include "tst_formrephistory.moc"
