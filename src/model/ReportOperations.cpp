#include "model/ReportOperations.h"

#include "components/Errors.h"
#include "components/db/DBErrors.h"
#include "components/db/Param.h"
#include "components/db/StoredProc.h"
#include "model/ChangeHistory.h"
#include "model/DM1.h"
#include "model/RecordTexts.h"

#include <QRandomGenerator>
#include <QThread>

#include <atomic>

namespace {

// Engine codes of a row another transaction changed or holds.
constexpr int kDeadlock = 335544336;       // isc_deadlock
constexpr int kLockConflict = 335544345;   // isc_lock_conflict
constexpr int kUpdateConflict = 335544451; // isc_update_conflict
constexpr int kLockTimeout = 335544510;    // isc_lock_timeout

std::atomic<int> g_attempts{4};

// The pause before retry n (1, 2, ...): longer each time, with a spread so that two batch
// runs that met once do not meet again at once.
int PauseMs(int retry)
{
    return 150 * retry + int(QRandomGenerator::global()->bounded(100));
}

void RollbackQuietly(TDatabase &db)
{
    try {
        if (db.InTransaction())
            db.Rollback();
    } catch (...) {
        // The failure under way is the one to report.
    }
}

void ExecProc(TStoredProc *proc, const TServerRun &run)
{
    proc->Prepare();
    if (run)
        run([proc] { proc->ExecProc(); });
    else
        proc->ExecProc();
}

void Call(const TServerRun &run, const std::function<void()> &call)
{
    if (run)
        run(call);
    else
        call();
}

// The left-out count a consolidation or row detail noted on this connection for 'dataId'.
int LeftOut(TDatabase &db, int dataId)
{
    fb::Transaction *tr = db.Transaction();
    if (!tr)
        return 0;
    fb::Statement st(*tr, QStringLiteral("SELECT LEFTOUT FROM BUFFERLEFTOUT(?)"));
    st.setParam(0, dataId);
    st.execute();
    const int n = st.fetch() ? st.value(0).toInt() : 0;
    st.close();
    return n;
}

QString BusyText(const QString &what)
{
    return QStringLiteral("%1 сейчас изменяет другой пользователь: операция не выполнена, отчет оставлен "
                          "без изменений. Повторите ее позже.")
        .arg(what);
}

} // namespace

namespace ReportOps {

int RetryAttempts()
{
    return g_attempts.load();
}

void SetRetryAttempts(int attempts)
{
    g_attempts.store(qMax(1, attempts));
}

bool IsConflict(const EDBEngineError &error)
{
    return error.HasErrorCode(kDeadlock) || error.HasErrorCode(kLockConflict)
        || error.HasErrorCode(kUpdateConflict) || error.HasErrorCode(kLockTimeout);
}

void RunRetrying(TDatabase &db, const fb::TransactionOptions &options, const std::function<QString()> &what,
                 const std::function<void()> &work, bool joinOpen)
{
    if (joinOpen && db.InTransaction()) {
        work();
        return;
    }
    for (int attempt = 1;; ++attempt) {
        db.StartTransaction(options);
        try {
            work();
            db.Commit();
            return;
        } catch (const EDBEngineError &error) {
            RollbackQuietly(db);
            if (!IsConflict(error))
                throw;
            // A conflict with a save that was committed meanwhile is tried again at once on
            // the new state; a row held for the whole lock timeout is not waited for again.
            if (attempt >= RetryAttempts() || error.HasErrorCode(kLockTimeout)) {
                QString name;
                try {
                    name = what ? what() : QString();
                } catch (...) {
                    // The entry's name is a courtesy; the conflict is what is reported.
                }
                QString detail;
                for (const TDBError &e : error.Errors())
                    detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + e.Message;
                throw EAnyError(QStringLiteral("Отчет занят"),
                                BusyText(name.isEmpty() ? QStringLiteral("Отчет") : name), detail);
            }
            QThread::msleep(ulong(PauseMs(attempt)));
        } catch (...) {
            RollbackQuietly(db);
            throw;
        }
    }
}

QString EntryText(TDatabase &db, int dataId)
{
    QString text;
    auto tr = db.StartReadTransaction();
    fb::Statement st(*tr, QStringLiteral(
        "SELECT R.REPCODE, R.NAME, C.NAME, C.FORM, P.NAME1 "
        "FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT JOIN PERIOD P ON P.PERID = L.PERIOD "
        "JOIN COMPANY C ON C.COMPID = L.BRANCH WHERE L.DATAID = ?"));
    st.setParam(0, dataId);
    st.execute();
    if (st.fetch()) {
        const QString code = st.value(0).toString().trimmed();
        text = QStringLiteral("Отчет \"%1\" организации \"%2\" %3")
                   .arg(code.isEmpty() ? st.value(1).toString().trimmed() : QStringLiteral("Форма № ") + code,
                        ForLookupText(st.value(2), st.value(3)).toString(), st.value(4).toString().trimmed());
    } else {
        text = QStringLiteral("Отчет с кодом данных %1").arg(dataId);
    }
    st.close();
    tr->commit();
    return text;
}

QString SumLeftOutText(int leftOut)
{
    return QStringLiteral("В свод не вошли данные организаций, на которые у вас нет права чтения: %1.").arg(leftOut);
}

QString RowDetailLeftOutText(int leftOut)
{
    return QStringLiteral("В расшифровку не вошли данные организаций, на которые у вас нет права чтения: %1.")
        .arg(leftOut);
}

int SumDataID(TSumKind kind, int branch, int report)
{
    return kind == TSumKind::Subtree ? -branch : -report;
}

TWorkRows Consolidate(TDM1 &dm, TSumKind kind, const QVariant &branch, int report, int period,
                      const TServerRun &run)
{
    TDatabase &db = *dm.Vesk;
    TStoredProc *proc = nullptr;
    TWorkRows rows;
    if (kind == TSumKind::Subtree) {
        proc = dm.ParentBuffer;
        proc->ParamByName(QStringLiteral("BRANCH"))->SetValue(branch);
        rows.DataID = SumDataID(kind, branch.toInt(), report);
    } else {
        proc = dm.SumBuffer;
        proc->ParamByName(QStringLiteral("TYPE"))->SetValue(kind == TSumKind::OwnerWithBranches ? -1 : -2);
        proc->ParamByName(QStringLiteral("BRANCH"))->SetValue(dm.OwnerID);
        rows.DataID = SumDataID(kind, 0, report);
    }
    proc->ParamByName(QStringLiteral("REPORT"))->SetValue(report);
    proc->ParamByName(QStringLiteral("PERIOD"))->SetValue(period);
    // The sums of all branches are taken at one instant, whatever others save meanwhile;
    // only this connection's work tables are written.
    RunRetrying(db, db.SnapshotOptions(true), {}, [&] {
        ExecProc(proc, run);
        rows.LeftOut = LeftOut(db, rows.DataID);
    });
    return rows;
}

QHash<int, TSeriesValue> ConsolidateSeries(TDM1 &dm, TSumKind kind, const QVariant &branch, int report, int row,
                                           int column, int periodKind, const QDate &d1, const QDate &d2)
{
    TDatabase &db = *dm.Vesk;
    // The organisations as Consolidate chooses them: the owner's tree with or without the
    // owner, or the subtree of 'branch'.
    const QVariant root = kind == TSumKind::Subtree ? branch : dm.OwnerID;
    const int withRoot = kind == TSumKind::Branches ? 0 : 1;
    QHash<int, TSeriesValue> values;
    RunRetrying(db, db.SnapshotOptions(true), {}, [&] {
        values.clear();
        fb::Statement st(*db.Transaction(),
                         QStringLiteral("SELECT PERIOD, VAL, LEFTOUT FROM FIGURESERIES(?, ?, ?, ?, ?, ?, ?, ?)"));
        const QVariantList params{root, withRoot, report, row, column, periodKind, d1, d2};
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params.at(i));
        st.execute();
        while (st.fetch())
            values.insert(st.value(0).toInt(), TSeriesValue{st.value(1), st.value(2).toInt()});
        st.close();
    });
    return values;
}

TWorkRows RowDetail(TDM1 &dm, int report, int period, int row, const TServerRun &run)
{
    TDatabase &db = *dm.Vesk;
    TStoredProc *proc = dm.RowDetBuffer;
    proc->ParamByName(QStringLiteral("REPORT"))->SetValue(report);
    proc->ParamByName(QStringLiteral("PERIOD"))->SetValue(period);
    proc->ParamByName(QStringLiteral("ROW"))->SetValue(row);
    TWorkRows rows;
    rows.DataID = -10 * report;
    // Every organisation's row is read at one instant.
    RunRetrying(db, db.SnapshotOptions(true), {}, [&] {
        ExecProc(proc, run);
        rows.LeftOut = LeftOut(db, rows.DataID);
    });
    return rows;
}

void EntryToWorkTable(TDatabase &db, int dataId, const TServerRun &run)
{
    RunRetrying(db, db.SnapshotOptions(true), [&] { return EntryText(db, dataId); }, [&] {
        Call(run, [&] {
            fb::Statement st(*db.Transaction(), QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"));
            st.setParam(0, dataId);
            st.execute();
        });
    });
}

void SaveFromWorkTable(TDatabase &db, int dataId)
{
    const TChangeCommandScope command(db, TChangeCommand::Input, true);
    RunRetrying(db, db.WriteOptions(), [&] { return EntryText(db, dataId); }, [&] {
        fb::Statement st(*db.Transaction(), QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"));
        st.setParam(0, dataId);
        st.execute();
    });
}

void EraseWorkRows(TDatabase &db, int dataId)
{
    db.ExecSQLDirect(QStringLiteral("EXECUTE PROCEDURE ERASEBUFFER(?)"), {dataId});
}

int Recalculate(TDatabase &db, int dataId, const TServerRun &run)
{
    int cells = 0;
    const TChangeCommandScope command(db, TChangeCommand::Calculation);
    // Never inside the caller's transaction: the calculation commits what it wrote.
    RunRetrying(db, db.SnapshotOptions(false), [&] { return EntryText(db, dataId); }, [&] {
        Call(run, [&] {
            fb::Statement st(*db.Transaction(), QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"));
            st.setParam(0, dataId);
            st.execute();
        });
        fb::Statement count(*db.Transaction(),
                            QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT ROW_ID, COLNUM FROM RP_CELL) C"));
        count.execute();
        cells = count.fetch() ? count.value(0).toInt() : 0;
        count.close();
    }, false);
    return cells;
}

QList<TCheckFailure> CheckEntry(TDatabase &db, int dataId, const TServerRun &run)
{
    QList<TCheckFailure> failures;
    // The entry's figures (and other templates' entries) are compared at one instant and the
    // state written in the same transaction: when someone saves the entry meanwhile, the state
    // is not written over figures the check never saw; the check is done again on the new ones.
    RunRetrying(db, db.SnapshotOptions(false), [&] { return EntryText(db, dataId); }, [&] {
        failures.clear();
        Call(run, [&] {
            // ROW and COLUMN are reserved words of the server: quoted.
            fb::Statement st(*db.Transaction(), QStringLiteral(
                "SELECT A.SUM1, A.SUM2, A.DESCRIPT, A.FORMULA, R.ROWNUM, C.COLNUM, A.\"ROW\", A.\"COLUMN\", "
                "R.ROWCODE "
                "FROM CHECKREPCOND(?) A, \"ROW\" R, \"COLUMN\" C "
                "WHERE R.ROW_ID = A.\"ROW\" AND C.COLID = A.\"COLUMN\""));
            st.setParam(0, dataId);
            st.execute();
            while (st.fetch()) {
                TCheckFailure f;
                f.Sum1 = st.value(0).toDouble();
                f.Sum2 = st.value(1).toDouble();
                f.Descript = st.value(2).toString();
                f.Formula = st.value(3).toString();
                f.RowNum = st.value(4).toInt();
                f.ColNum = st.value(5).toInt();
                f.RowId = st.value(6).toInt();
                f.ColId = st.value(7).toInt();
                f.RowCode = st.value(8).toString().trimmed();
                failures << f;
            }
            st.close();
        });
    });
    return failures;
}

} // namespace ReportOps
