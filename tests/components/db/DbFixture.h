/*
 * Creates a Firebird database in a temporary directory and offers two separate connections to it:
 * the TDatabase under test, and the attachment that created the file. create() has to come first;
 * reset() then writes through the layer, while scalar() reads through the owner in a transaction
 * of its own and so sees only what the layer has committed. drop() ends the sequence, closing the
 * layer before the owner removes the database.
 */
#pragma once

// A throwaway embedded database with a few small tables, procedures and rows, for the tests of
// the data-access layer. reset() puts the rows back as they were.

#include "components/db/Database.h"
#include "components/db/FbClient.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// db is null until create() has built the schema and again after drop(), so tests may use it only
// between the two.
class DbFixture
{
public:
    bool create()
    {
        // The only case that returns false; the caller has to check it before touching db.
        if (!m_dir.isValid())
            return false;
        fb::ConnectParams p;
        p.database = m_dir.filePath(QStringLiteral("layer.fdb"));
        m_path = p.database;
        // No text column below names its own character set, so this default governs them all.
        m_owner = fb::Attachment::create(p, QStringLiteral("DEFAULT CHARACTER SET WIN1251 COLLATION PXW_CYRL"));
        // Order matters: the generator and the tables come before the triggers that use them, and
        // the exception before FILLFAIL, which raises it. The triggers replace a key that is NULL
        // or at most 1 with the next generator value; starting from 1000, the first is 1001, well
        // clear of the fixed keys in reset(). FILLFAIL inserts a row before it raises, so a test
        // can tell whether that insert was undone.
        const char *ddl[] = {
            "CREATE GENERATOR GEN_KEY",
            "SET GENERATOR GEN_KEY TO 1000",
            "CREATE TABLE MASTER (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40) NOT NULL,"
            " CODE VARCHAR(5), FLAG VARCHAR(1) DEFAULT '0', RANK SMALLINT)",
            "CREATE TRIGGER MASTER_BI FOR MASTER BEFORE INSERT AS BEGIN"
            " IF (NEW.ID IS NULL OR NEW.ID <= 1) THEN NEW.ID = GEN_ID(GEN_KEY, 1); END",
            "CREATE TABLE DETAIL (DID INTEGER NOT NULL PRIMARY KEY, MASTER INTEGER NOT NULL,"
            " NUM INTEGER NOT NULL, \"ROW\" INTEGER, AMOUNT DOUBLE PRECISION, D1 DATE, NOTE BLOB SUB_TYPE TEXT)",
            "CREATE TRIGGER DETAIL_BI FOR DETAIL BEFORE INSERT AS BEGIN"
            " IF (NEW.DID IS NULL OR NEW.DID <= 1) THEN NEW.DID = GEN_ID(GEN_KEY, 1); END",
            "CREATE TABLE BUF (DATAID INTEGER NOT NULL, \"ROW\" INTEGER NOT NULL, NAME VARCHAR(120),"
            " ROWNUM INTEGER NOT NULL, SUMMARY VARCHAR(25), COL1 DOUBLE PRECISION, COL2 DOUBLE PRECISION,"
            " PRIMARY KEY (DATAID, \"ROW\"))",
            "CREATE EXCEPTION E_REFUSED 'Процедура отказалась'",
            "CREATE PROCEDURE FILLBUF (DATAID INTEGER) AS BEGIN"
            " INSERT INTO BUF (DATAID, \"ROW\", NAME, ROWNUM, SUMMARY, COL1) VALUES (:DATAID, 1, 'Первая', 10, '01', 1.5);"
            " INSERT INTO BUF (DATAID, \"ROW\", NAME, ROWNUM, SUMMARY, COL1) VALUES (:DATAID, 2, 'Вторая', 20, '00', 2.5); END",
            "CREATE PROCEDURE FILLFAIL (DATAID INTEGER) AS BEGIN"
            " INSERT INTO BUF (DATAID, \"ROW\", NAME, ROWNUM, SUMMARY) VALUES (:DATAID, 1, 'Лишняя', 10, '0');"
            " EXCEPTION E_REFUSED; END",
            "CREATE PROCEDURE TWICE (X INTEGER, LABEL VARCHAR(20)) RETURNS (Y INTEGER, MSG VARCHAR(40)) AS BEGIN"
            " Y = X * 2; MSG = 'Итого: ' || LABEL; END",
            "CREATE PROCEDURE LISTMASTER (MINID INTEGER) RETURNS (ID INTEGER, NAME VARCHAR(40)) AS BEGIN"
            " FOR SELECT ID, NAME FROM MASTER WHERE ID >= :MINID ORDER BY ID INTO :ID, :NAME DO SUSPEND; END",
        };
        for (const char *s : ddl)
            m_owner->executeImmediate(QString::fromUtf8(s));
        db = std::make_unique<TDatabase>(QStringLiteral("Test"));
        db->Params() << QStringLiteral("SERVER NAME=") + m_path << QStringLiteral("USER NAME=SYSDBA");
        // Bounds the wait for a locked row: one test posts to a row whose holder lets go only
        // later in the same thread.
        db->SetLockTimeout(1);
        db->Open();
        reset();
        return true;
    }

    // The rows every test starts from.
    void reset()
    {
        // Deleting first lets the fixed keys be inserted again. They are all above 1, so the
        // triggers leave them alone. The rows cover a NULL code and rank, a name with an
        // apostrophe, amounts that are NULL, negative and zero, and a master (40) without details.
        // The generator is not set back, so tests should not expect an exact generated key.
        const char *rows[] = {
            "DELETE FROM DETAIL",
            "DELETE FROM MASTER",
            "DELETE FROM BUF",
            "INSERT INTO MASTER (ID, NAME, CODE, FLAG, RANK) VALUES (10, 'Альфа', 'A1', '1', 3)",
            "INSERT INTO MASTER (ID, NAME, CODE, FLAG, RANK) VALUES (20, 'Бета', 'B2', '0', 1)",
            "INSERT INTO MASTER (ID, NAME, CODE, FLAG, RANK) VALUES (30, 'Гамма', NULL, '1', 2)",
            "INSERT INTO MASTER (ID, NAME, CODE, FLAG, RANK) VALUES (40, 'O''Брайен', 'OB', '0', NULL)",
            "INSERT INTO DETAIL (DID, MASTER, NUM, \"ROW\", AMOUNT) VALUES (101, 10, 1, 5, 100.5)",
            "INSERT INTO DETAIL (DID, MASTER, NUM, \"ROW\", AMOUNT) VALUES (102, 10, 2, 6, 200)",
            "INSERT INTO DETAIL (DID, MASTER, NUM, \"ROW\", AMOUNT) VALUES (103, 20, 1, 7, NULL)",
            "INSERT INTO DETAIL (DID, MASTER, NUM, \"ROW\", AMOUNT) VALUES (104, 30, 1, 8, -5)",
            "INSERT INTO DETAIL (DID, MASTER, NUM, \"ROW\", AMOUNT) VALUES (105, 30, 2, 9, 0)",
            "INSERT INTO DETAIL (DID, MASTER, NUM, \"ROW\", AMOUNT) VALUES (106, 30, 3, 10, 7)",
        };
        // Call this with no transaction open on db: the statements would join it, and scalar()
        // would not see the rows until it was committed.
        for (const char *s : rows)
            db->ExecSQLDirect(QString::fromUtf8(s));
    }

    void drop()
    {
        // The layer's connection goes first, because Firebird will not drop a database that others
        // are attached to. The check on m_owner lets drop() run even if create() stopped early.
        db.reset();
        if (m_owner && m_owner->isConnected())
            m_owner->dropDatabase();
    }

    // A value read straight from the server, bypassing the layer.
    QVariant scalar(const QString &sql)
    {
        // Returns the first column of the first row. Without a row the result is an invalid
        // QVariant, which toInt() turns into 0 and toString() into an empty string.
        fb::Transaction tr(m_owner);
        fb::Statement st(tr, sql);
        st.execute();
        QVariant v;
        if (st.fetch())
            v = st.value(0);
        st.close();
        tr.commit();
        return v;
    }

    const QString &path() const { return m_path; }
    std::shared_ptr<fb::Attachment> owner() const { return m_owner; }
    std::unique_ptr<TDatabase> db;

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::shared_ptr<fb::Attachment> m_owner;
};
