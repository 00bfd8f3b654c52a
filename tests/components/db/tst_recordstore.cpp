// The record store's packed columns: every value reads back as it was given (type included),
// across the blocks the columns are kept in, after later writes, and with the edits that cached
// updates keep beside the stored values.

#include "components/db/RecordStore.h"

#include <QDate>
#include <QTest>

Q_DECLARE_METATYPE(QVector<QVariant>)

namespace {

TRecordStore::Column column(const char *name)
{
    fb::ColumnInfo c;
    c.name = c.alias = QString::fromLatin1(name);
    return {c.name, c};
}

// Compares value and type: an integer that came back as a double is a fault here.
bool same(const QVariant &a, const QVariant &b)
{
    return a.isValid() == b.isValid() && a.typeId() == b.typeId() && a == b;
}

QString describe(const QVariant &v)
{
    return v.isValid() ? QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString())
                       : QStringLiteral("null");
}

} // namespace

class TestRecordStore : public QObject
{
    Q_OBJECT

private slots:
    void valuesReadBack_data();
    void valuesReadBack();
    void laterWrites_data();
    void laterWrites();
    void editsBesideStoredValues();
    void idsAreUniqueAndKeptByAdoption();
};

void TestRecordStore::valuesReadBack_data()
{
    QTest::addColumn<QVector<QVariant>>("values");
    const QString cyrillic = QStringLiteral("Организация № 1");
    QTest::newRow("integers with nulls") << QVector<QVariant>{1, QVariant(), -7, 2147483647, QVariant()};
    QTest::newRow("null first, then integers") << QVector<QVariant>{QVariant(), QVariant(), 5, 6};
    QTest::newRow("big integers") << QVector<QVariant>{qlonglong(1) << 40, qlonglong(-3), QVariant()};
    QTest::newRow("doubles") << QVector<QVariant>{0.25, -0.0, 1e300, QVariant(), 3.0};
    QTest::newRow("dates") << QVector<QVariant>{QVariant(QDate(2025, 3, 31)), QVariant(), QVariant(QDate(1900, 1, 1))};
    QTest::newRow("texts, empty and Cyrillic")
        << QVector<QVariant>{QStringLiteral("N"), QString(QLatin1String("")), QVariant(), cyrillic, QStringLiteral("1")};
    QTest::newRow("null first, then texts") << QVector<QVariant>{QVariant(), QStringLiteral("a"), QVariant(), QStringLiteral("bc")};
    QTest::newRow("integers, then a double") << QVector<QVariant>{1, 2, 2.5, QVariant(), 4};
    QTest::newRow("texts, then an integer") << QVector<QVariant>{QStringLiteral("x"), 7, QStringLiteral("y")};
    QTest::newRow("an invalid date among dates") << QVector<QVariant>{QVariant(QDate(2020, 1, 1)), QVariant(QDate())};
    QTest::newRow("a null string among texts") << QVector<QVariant>{QStringLiteral("a"), QVariant(QString())};
    QTest::newRow("booleans") << QVector<QVariant>{true, false, QVariant()};
}

// Each pattern is repeated over more than two blocks of rows, so block edges are crossed.
void TestRecordStore::valuesReadBack()
{
    QFETCH(QVector<QVariant>, values);
    TRecordStore store;
    store.columns = {column("V"), column("N")};
    const int rows = int(TColumnValues::kBlock) * 2 + 37;
    for (int i = 0; i < rows; ++i)
        store.append({values[i % values.size()], i});
    QCOMPARE(store.slotCount(), rows);
    for (int i = 0; i < rows; ++i) {
        const QVariant want = values[i % values.size()];
        const QVariant got = store.value(store.record(i), 0);
        QVERIFY2(same(got, want), qPrintable(QStringLiteral("row %1: %2, expected %3").arg(i).arg(describe(got), describe(want))));
        QCOMPARE(store.value(store.record(i), 1), QVariant(i));
    }
}

void TestRecordStore::laterWrites_data()
{
    QTest::addColumn<QVector<QVariant>>("appended");
    QTest::addColumn<QVector<QVariant>>("written"); // over row 1, then row 0
    QTest::newRow("integer over integer, null over integer")
        << QVector<QVariant>{1, 2, 3} << QVector<QVariant>{20, QVariant()};
    QTest::newRow("text over text, longer and shorter")
        << QVector<QVariant>{QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef")}
        << QVector<QVariant>{QStringLiteral("длинный текст"), QStringLiteral("z")};
    QTest::newRow("null over text, text over null")
        << QVector<QVariant>{QVariant(), QStringLiteral("cd"), QStringLiteral("ef")}
        << QVector<QVariant>{QVariant(), QStringLiteral("new")};
    QTest::newRow("double over integer")
        << QVector<QVariant>{1, 2, 3} << QVector<QVariant>{2.5, 7};
    QTest::newRow("date over null in an all-null column")
        << QVector<QVariant>{QVariant(), QVariant(), QVariant()} << QVector<QVariant>{QVariant(QDate(2024, 2, 29)), QVariant()};
}

// A write changes that one value: its neighbours, before and after, keep theirs.
void TestRecordStore::laterWrites()
{
    QFETCH(QVector<QVariant>, appended);
    QFETCH(QVector<QVariant>, written);
    TRecordStore store;
    store.columns = {column("V")};
    for (const QVariant &v : appended)
        store.append({v});
    store.setStored(store.record(1), {written[0]});
    store.setStored(store.record(0), {written[1]});
    const QVector<QVariant> want{written[1], written[0], appended[2]};
    for (int i = 0; i < 3; ++i) {
        const QVariant got = store.value(store.record(i), 0);
        QVERIFY2(same(got, want[i]), qPrintable(QStringLiteral("row %1: %2, expected %3").arg(i).arg(describe(got), describe(want[i]))));
    }
}

void TestRecordStore::editsBesideStoredValues()
{
    TRecordStore store;
    store.columns = {column("K"), column("NAME")};
    TRecord *a = store.append({1, QStringLiteral("первая")});
    TRecord *b = store.append({2, QStringLiteral("вторая")});
    store.setEdited(a, {1, QStringLiteral("правка")});
    QCOMPARE(store.value(a, 1), QVariant(QStringLiteral("правка")));
    QCOMPARE(store.values(a), (QVector<QVariant>{1, QStringLiteral("правка")}));
    QCOMPARE(store.storedValues(a), (QVector<QVariant>{1, QStringLiteral("первая")}));
    QCOMPARE(store.value(b, 1), QVariant(QStringLiteral("вторая")));
    QVERIFY(store.hasEdits());
    store.dropEdits(a);
    QCOMPARE(store.value(a, 1), QVariant(QStringLiteral("первая")));
    QVERIFY(!store.hasEdits());
    // Writing stored values drops an edit.
    store.setEdited(b, {2, QStringLiteral("x")});
    store.setStored(b, {2, QStringLiteral("записана")});
    QCOMPARE(store.value(b, 1), QVariant(QStringLiteral("записана")));
    QCOMPARE(store.storedValues(b), store.values(b));
    // A cached insert has edits only; its stored values are empty.
    TRecord *c = store.adopt(0, TRecord::Inserted, {3, QStringLiteral("новая")}, false);
    QCOMPARE(store.value(c, 0), QVariant(3));
    QCOMPARE(store.storedValues(c), (QVector<QVariant>{QVariant(), QVariant()}));
    QCOMPARE(c->status, TRecord::Inserted);
    // Taking a record out keeps its handle but marks it.
    store.take(b);
    QVERIFY(b->removed);
    QCOMPARE(store.record(1), b);
}

void TestRecordStore::idsAreUniqueAndKeptByAdoption()
{
    TRecordStore first, second;
    first.columns = second.columns = {column("K")};
    TRecord *a = first.append({1});
    TRecord *b = second.append({1});
    TRecord *c = first.append({2});
    QVERIFY(first.idOf(a) != 0);
    QVERIFY(first.idOf(a) != second.idOf(b));
    QVERIFY(first.idOf(a) != first.idOf(c));
    const quint64 editing = TRecordStore::nextId();
    TRecord *placed = first.adopt(editing, TRecord::Unmodified, {3}, true);
    QCOMPARE(first.idOf(placed), editing);
    QCOMPARE(first.value(placed, 0), QVariant(3));
    // Refilling in place: the store takes the other's records, under ids of the other's range.
    const quint64 before = second.idOf(b);
    first.takeRecordsFrom(second);
    QCOMPARE(first.slotCount(), 1);
    QCOMPARE(first.idOf(first.record(0)), before);
    QCOMPARE(second.slotCount(), 0);
}

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
