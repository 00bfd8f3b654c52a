// The floating row editor: opened from the register for a template without fixed rows, rows
// posted straight to the database with the entry's DATAID, the position kept after the reopen,
// and independent windows for two entries.

#include "RepTestFixture.h"

#include "components/db/DataSource.h"
#include "components/widgets/DBGrid.h"
#include "reports/FormFREdit.h"
#include "reports/FormRepData.h"

class TestFormFREdit : public QObject
{
    Q_OBJECT

private:
    struct TFloating
    {
        TTestTemplate T;
        int Entry = 0;
        int Other = 0;
    };

    static TFloating AddFloating(TRepFixture &f)
    {
        TTestData data(f.Db);
        TTemplateDef def;
        def.Code = QStringLiteral("ДЗ");
        def.Name = QStringLiteral("Расшифровка задолженности");
        def.Rows = 0;
        def.Columns = 2;
        def.Floating = true;
        TFloating fl;
        fl.T = data.Template(def);
        f.Db.Exec(QStringLiteral("UPDATE REPORT SET SHOWROWCODE = '1', NAMEROWNAME = 'Дебитор', "
                                 "NAMEROWCODE = 'ИНН' WHERE REPID = ?"),
                  {fl.T.RepId});
        fl.Entry = data.Entry(f.Branch1, fl.T.RepId, f.Jan);
        fl.Other = data.Entry(f.Branch2, fl.T.RepId, f.Jan);
        data.FloatRow(fl.Other, QStringLiteral("ООО \"Восток\""), {100.0, 5.0});
        f.Dm->Report->Refresh();
        f.Dm->ReportList->Refresh();
        return fl;
    }

    static QList<TFormFREdit *> Editors()
    {
        QList<TFormFREdit *> list;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TFormFREdit *>(w))
                list << e;
        return list;
    }

private slots:
    void opensTheRowEditor_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("edit command") << 1;
        QTest::newRow("view command") << 2;
    }

    void opensTheRowEditor()
    {
        QFETCH(int, mode);
        KV_FIXTURE(f);
        TFloating fl;
        KV_DB(fl = AddFloating(f));
        QVERIFY(f.LocateEntry(fl.Other));
        OpenFromRegister(f.Dm->ReportList, mode);
        QVERIFY(!TFormRepData::Instance()); // not the data window
        QCOMPARE(Editors().size(), 1);
        TFormFREdit *w = Editors().first();
        QCOMPARE(w->DataID.toInt(), fl.Other);
        QCOMPARE(f.BufferRows(fl.Other), 0); // the work table is not used
        QStringList titles;
        for (int c = 0; c < w->DBGrid1()->model()->columnCount(); ++c)
            titles << w->DBGrid1()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Дебитор", "ИНН", "1. Графа 1", "2. Графа 2"}));
        QCOMPARE(w->DBGrid1()->model()->rowCount(), 1);
        QCOMPARE(w->DBGrid1()->model()->index(0, 2).data().toString(), QStringLiteral("100"));
        // Rows can be edited in either mode.
        QVERIFY(w->DBGrid1()->model()->flags(w->DBGrid1()->model()->index(0, 2)) & Qt::ItemIsEditable);
        QVERIFY(w->windowTitle().contains(QStringLiteral("Расшифровка задолженности")));
    }

    void rowsArePostedAndReopened()
    {
        KV_FIXTURE(f);
        TFloating fl;
        KV_DB(fl = AddFloating(f));
        QVERIFY(f.LocateEntry(fl.Entry));
        OpenFromRegister(f.Dm->ReportList, 1);
        QCOMPARE(Editors().size(), 1);
        TFormFREdit *w = Editors().first();
        TQuery *rows = w->RepFRData();
        QVERIFY(rows->IsEmpty());
        for (const auto &[name, value] : {std::pair{"ООО \"Альфа\"", 10.5}, std::pair{"ИП Петров", 20.0}}) {
            rows->Append();
            QCOMPARE(rows->FieldByName(QStringLiteral("DATAID"))->AsInteger(), fl.Entry);
            rows->FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromUtf8(name));
            rows->FieldByName(QStringLiteral("COL1"))->SetAsFloat(value);
            rows->Post();
        }
        // The reopened query stands on the last posted row, with the number the server gave.
        QCOMPARE(rows->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("ИП Петров"));
        QVERIFY(!rows->FieldByName(QStringLiteral("ROWNUM"))->IsNull());
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPFLOATROWDATA WHERE DATAID = ?"), {fl.Entry}).toInt(), 2);
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COL1 FROM REPFLOATROWDATA WHERE DATAID = ? AND NAME = 'ИП Петров'"),
                             {fl.Entry}),
                 QVariant(20.0));
        // Closing asks nothing; reopening shows the rows.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.Messages.isEmpty());
        QVERIFY(Editors().isEmpty());
        QVERIFY(f.LocateEntry(fl.Entry));
        OpenFromRegister(f.Dm->ReportList, 2);
        QCOMPARE(Editors().size(), 1);
        QCOMPARE(Editors().first()->DBGrid1()->model()->rowCount(), 2);
        QVERIFY(f.Errors.isEmpty());
    }

    void twoEntriesTwoWindows()
    {
        KV_FIXTURE(f);
        TFloating fl;
        KV_DB(fl = AddFloating(f));
        QVERIFY(f.LocateEntry(fl.Entry));
        OpenFromRegister(f.Dm->ReportList, 1);
        QVERIFY(f.LocateEntry(fl.Other));
        OpenFromRegister(f.Dm->ReportList, 1);
        const QList<TFormFREdit *> editors = Editors();
        QCOMPARE(editors.size(), 2);
        QList<int> ids{editors[0]->DataID.toInt(), editors[1]->DataID.toInt()};
        std::sort(ids.begin(), ids.end());
        QList<int> expected{fl.Entry, fl.Other};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(ids, expected);
        QVERIFY(editors[0]->RepFRData() != editors[1]->RepFRData());
    }
};

QTEST_MAIN(TestFormFREdit)
#include "tst_formfredit.moc"
