// A report printed from a data set of the data-access layer: every record, with the fields'
// display texts, in the data set's order.

#include "components/db/Database.h"
#include "components/db/Field.h"
#include "components/db/Table.h"
#include "print/DataSetReportSource.h"
#include "print/QRBand.h"
#include "print/QRDBText.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"

#include "TestDatabase.h"

#include <QTest>

// Prints two units from a test database through TDataSetReportSource and checks the texts on the
// page. Records flow from the indexed table through the source to the detail band, which is
// printed once for each. The table points to the database, the source to the table and the report
// to the source, so they are declared in that order and destroyed in reverse.
class TestDataSetReportSource : public QObject
{
    Q_OBJECT

private slots:
    void printsEveryRecordInOrder();
};

void TestDataSetReportSource::printsEveryRecordInOrder()
{
    TTestDatabase db(TTestDatabase::SchemaOnly);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    // 384 goes in before 383, so printing in insertion order would fail the final comparison.
    db.Exec(QStringLiteral("INSERT INTO UNIT (UNITID, SOEI, SHORTNAME, FULLNAME) VALUES (1, 384, 'тыс. руб.', 'Тысяча рублей')"));
    db.Exec(QStringLiteral("INSERT INTO UNIT (UNITID, SOEI, SHORTNAME, FULLNAME) VALUES (1, 383, 'руб.', 'Рубль')"));

    TDatabase database(QStringLiteral("Vesk"));
    database.SetParams({ QStringLiteral("SERVER NAME=") + db.Path(), QStringLiteral("USER NAME=SYSDBA") });
    database.Open();
    TTable units;
    units.SetDatabase(&database);
    units.SetTableName(QStringLiteral("UNIT"));
    units.SetIndexFieldNames(QStringLiteral("SOEI"));
    units.Open();
    // Pads 383 to "0383", which tells the display text from the raw value.
    units.FieldByName(QStringLiteral("SOEI"))->SetDisplayFormat(QStringLiteral("0000"));

    TDataSetReportSource source(&units);
    QCOMPARE(source.recordCount(), 2);
    // The column is SHORTNAME: field names are found regardless of case.
    QVERIFY(source.hasField(QStringLiteral("shortname")));
    QVERIFY(!source.hasField(QStringLiteral("NOSUCH")));

    TQuickRep rep;
    rep.setDataSource(&source);
    TQRBand *detail = rep.addBand(rbDetail, QStringLiteral("DetailBand"));
    detail->Height = 6;
    (new TQRDBText(detail, QStringLiteral("SOEI")))->setGeometry(0, 0, 20, 5);
    (new TQRDBText(detail, QStringLiteral("SHORTNAME")))->setGeometry(25, 0, 40, 5);
    TQRPrinter *pages = rep.generate();
    QVERIFY(pages);
    QCOMPARE(pages->pageCount(), 1);
    const QStringList texts = pages->page(1).texts();
    // Texts come record by record, and within a record in the order the fields were added to the
    // band.
    QCOMPARE(texts, (QStringList{ QStringLiteral("0383"), QStringLiteral("руб."),
                                  QStringLiteral("0384"), QStringLiteral("тыс. руб.") }));
}

QTEST_MAIN(TestDataSetReportSource)
#include "tst_datasetreportsource.moc"
