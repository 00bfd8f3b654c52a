#pragma once

// Builders of test data on a TTestDatabase: organisations, periods, units, templates with
// rows, columns and chapters, conditions, and filled reports. Each builder writes in a
// transaction of its own, returns the keys the server assigned, and throws like the
// fixture's statement helpers (use KV_DB around them).

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

class TTestDatabase;

// What a template gets. Rows are numbered 10, 20, 30 ... (RowStep), columns 1..Columns.
struct TTemplateDef
{
    QString Code = QStringLiteral("T1");
    QString Name = QStringLiteral("Тестовая форма");
    int Rows = 3;
    int Columns = 1;
    int RowStep = 10;
    QDate Date1 = QDate(2025, 1, 1);
    QVariant Date2;                 // null: open-ended
    QList<int> SummaryRows;         // indexes (0-based) of rows with SUMMARY "1"
    QList<int> SummaryColumns;      // indexes (0-based) of columns with SUMMARY "1"
    QString Print;                  // REPORT field: print form ("F1", "12"...); empty: none
    bool Floating = false;          // FLOATNUMROWS "1"
    bool Parent = false;            // ISPARENT "1"
    QVariant Unit;                  // UNITID
    int RowNumSize = 3;
};

struct TTestTemplate
{
    int RepId = 0;
    QList<int> RowIds;  // in row order
    QList<int> RowNums;
    QList<int> ColIds;  // in column order (COLNUM 1, 2, ...)
};

// One second element of a condition: FACTOR × (row, column). Elements of column conditions
// have no row of their own: Row 0.
struct TTestElement
{
    int Row = 0;      // ROW_ID; 0 for an element of a column condition
    QVariant Column;  // COLID or null
    double Factor = 1;
};

class TTestData
{
public:
    explicit TTestData(const TTestDatabase &db);

    // An organisation; `higher` is its higher organisation's COMPID (null: none).
    int Company(const QString &name, const QVariant &higher = {}, const QString &form = QStringLiteral("ООО"));
    // An organisation made the owner (CONFIG.OWNER).
    int Owner(const QString &name, const QString &form = QStringLiteral("АО"));
    // A period named by the program's period naming rules.
    int Period(const QDate &first, const QDate &last);
    int Month(int year, int month);
    // Makes the period the module's working period (MODULE row "R").
    void SetWorkPeriod(int perId);
    int Unit(const QString &shortName, const QString &fullName, const QVariant &soei = {});

    TTestTemplate Template(const TTemplateDef &def);
    int Chapter(int repId, int number, const QString &name, const QDate &date1 = QDate(2025, 1, 1));
    // One more column of `repId` with COLNUM `colNum`, valid from date1 to date2 (null:
    // open-ended); returns COLID.
    int Column(int repId, int colNum, const QDate &date1 = QDate(2025, 1, 1), const QVariant &date2 = {});

    // A condition of `repId`: main element (mainRow/mainCol ROW_ID/COLID or null), relation
    // code ("E", "e", "G", "g", "L", "l"), CALCULATE flag, its second elements.
    int Condition(int repId, const QVariant &mainRow, const QVariant &mainCol, const QString &relation,
                  bool calculate, const QList<TTestElement> &elements,
                  const QString &descript = QString(), const QDate &date1 = QDate(2025, 1, 1));

    // A register entry; returns DATAID.
    int Entry(int branch, int repId, int perId, const QString &status = QStringLiteral("0"));
    // The figures of one row of an entry: values[i] goes to COL(i+1); invalid QVariant: null.
    void Figures(int dataId, int rowId, const QVariantList &values);
    // An entry with every row of `t` filled: row r (0-based), column c (0-based) gets
    // base + r * 10 + c.
    int FilledEntry(int branch, const TTestTemplate &t, int perId, double base = 1,
                    const QString &status = QStringLiteral("N"));
    // A floating row of an entry (ROWNUM left to the server); returns the ROWNUM given.
    int FloatRow(int dataId, const QString &name, const QVariantList &values);

private:
    const TTestDatabase &m_db;
};
