// The shared operations on stored figures meeting another user's change of the same entry:
// they wait a bounded time and retry, and when the entry stays busy they leave it exactly as
// it was and name it in Russian; a change committed while they wait is taken in.

#include "ProcTestUtil.h"

#include "components/Errors.h"
#include "components/db/Database.h"
#include "model/ReportOperations.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <memory>

class TestReportOperations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void busyEntryIsLeftAsItWas_data();
    void busyEntryIsLeftAsItWas();
    void changeCommittedWhileWaitingIsTakenIn();

private:
    std::unique_ptr<TTestDatabase> m_db;
    std::unique_ptr<TDatabase> m_vesk;
    int m_entry = 0;
    TTestTemplate m_t;
};

void TestReportOperations::init()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    int branch = 0, period = 0;
    KV_DB(branch = d.Company(QStringLiteral("Филиал")));
    KV_DB(period = d.Month(2025, 6));
    // 030 = 010 + 020 (calculating), stored whole: 1 + 2 = 3.
    KV_DB(m_t = d.Template(TTemplateDef()));
    KV_DB(d.Condition(m_t.RepId, m_t.RowIds[2], QVariant(), QStringLiteral("E"), true,
                      {TTestElement{m_t.RowIds[0], QVariant(), 1}, TTestElement{m_t.RowIds[1], QVariant(), 1}}));
    KV_DB(m_entry = d.Entry(branch, m_t.RepId, period, QStringLiteral("1")));
    KV_DB(d.Figures(m_entry, m_t.RowIds[0], {1.0}));
    KV_DB(d.Figures(m_entry, m_t.RowIds[1], {2.0}));
    KV_DB(d.Figures(m_entry, m_t.RowIds[2], {3.0}));
    m_vesk = std::make_unique<TDatabase>(QStringLiteral("Vesk"));
    m_vesk->Params() << QStringLiteral("SERVER NAME=") + m_db->Path() << QStringLiteral("USER NAME=SYSDBA");
    m_vesk->SetLockTimeout(1);
    KV_DB(m_vesk->Open());
    ReportOps::SetRetryAttempts(2);
}

void TestReportOperations::cleanup()
{
    ReportOps::SetRetryAttempts(4);
    m_vesk.reset();
    m_db.reset();
}

void TestReportOperations::busyEntryIsLeftAsItWas_data()
{
    // What another user holds uncommitted, and the operation that meets it.
    QTest::addColumn<QString>("hold");
    QTest::addColumn<QString>("operation");
    QTest::newRow("check, the entry's state held") << "UPDATE REPORTLIST SET STATUS = 'C' WHERE DATAID = ?"
                                                   << "check";
    QTest::newRow("calculation, the computed row held")
        << "UPDATE REPDATA SET COL1 = 3 WHERE DATAID = ? AND \"ROW\" = (SELECT MAX(\"ROW\") FROM REPDATA WHERE DATAID = ?)"
        << "calc";
    QTest::newRow("save, the entry's state held") << "UPDATE REPORTLIST SET STATUS = 'C' WHERE DATAID = ?"
                                                  << "save";
}

void TestReportOperations::busyEntryIsLeftAsItWas()
{
    QFETCH(QString, hold);
    QFETCH(QString, operation);
    // The calculation has something to write: the total is spoilt.
    if (operation == u"calc")
        KV_DB(m_db->Exec(QStringLiteral("UPDATE REPDATA SET COL1 = 99 WHERE DATAID = ? AND \"ROW\" = ?"),
                         {m_entry, m_t.RowIds[2]}));
    if (operation == u"save") {
        KV_DB(ReportOps::EntryToWorkTable(*m_vesk, m_entry));
        KV_DB(m_vesk->ExecSQLDirect(QStringLiteral("UPDATE REPBUFFER SET COL1 = 10 WHERE DATAID = ? AND \"ROW\" = ?"),
                                    {m_entry, m_t.RowIds[0]}));
    }
    const QString before = proc::Snapshot(*m_db);

    auto other = m_db->Connect();
    fb::Transaction otherTr(other);
    {
        fb::Statement st(otherTr, hold);
        st.setParam(0, m_entry);
        if (hold.count(u'?') > 1)
            st.setParam(1, m_entry);
        st.execute();
    }
    QString message;
    QString detail;
    QElapsedTimer timer;
    timer.start();
    try {
        if (operation == u"check")
            ReportOps::CheckEntry(*m_vesk, m_entry);
        else if (operation == u"calc")
            ReportOps::Recalculate(*m_vesk, m_entry);
        else
            ReportOps::SaveFromWorkTable(*m_vesk, m_entry);
    } catch (const EAnyError &e) {
        message = e.Message();
        detail = e.Description();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(QStringLiteral("not the busy entry's message: ") + TTestDatabase::Describe(e)));
    }
    const qint64 waited = timer.elapsed();
    otherTr.rollback();
    QVERIFY2(message.contains(QStringLiteral("Форма № T1")) && message.contains(QStringLiteral("Филиал"))
                 && message.contains(QStringLiteral("другой пользователь")),
             qPrintable(message));
    // The engine's own text is the detail, not the message.
    QVERIFY2(!detail.isEmpty(), "no technical detail");
    QVERIFY2(!message.contains(QStringLiteral("lock")) && !message.contains(QStringLiteral("conflict")), qPrintable(message));
    // It waited for the other user (the lock timeout is a second), and not for ever.
    QVERIFY2(waited >= 1000 && waited < 10000, qPrintable(QString::number(waited)));
    QVERIFY(!m_vesk->InTransaction());
    // Figures and state as they were (the fixture's connection sees no work-table rows of the
    // operation's).
    QCOMPARE(proc::Snapshot(*m_db), before);
}

void TestReportOperations::changeCommittedWhileWaitingIsTakenIn()
{
    // Another user's save of the entry is under way when the check starts; it commits while
    // the check waits. The check runs again on the saved figures (now violating the
    // condition) and writes the state they deserve, never the one of the figures before.
    auto other = m_db->Connect();
    auto otherTr = std::make_unique<fb::Transaction>(other);
    {
        fb::Statement st(*otherTr, QStringLiteral("UPDATE REPDATA SET COL1 = 50 WHERE DATAID = ? AND \"ROW\" = ?"));
        st.setParam(0, m_entry);
        st.setParam(1, m_t.RowIds[0]);
        st.execute();
        fb::Statement state(*otherTr, QStringLiteral("UPDATE REPORTLIST SET STATUS = 'U' WHERE DATAID = ?"));
        state.setParam(0, m_entry);
        state.execute();
    }
    ReportOps::SetRetryAttempts(4);
    QThread *committer = QThread::create([&] {
        QThread::msleep(400);
        otherTr->commit();
    });
    committer->start();
    QList<ReportOps::TCheckFailure> failures;
    KV_DB(failures = ReportOps::CheckEntry(*m_vesk, m_entry));
    committer->wait();
    delete committer;
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().Sum1, 3.0);
    QCOMPARE(failures.first().Sum2, 52.0);
    QCOMPARE(proc::Status(*m_db, m_entry), QStringLiteral("E"));
}

QTEST_GUILESS_MAIN(TestReportOperations)
#include "tst_reportoperations.moc"
