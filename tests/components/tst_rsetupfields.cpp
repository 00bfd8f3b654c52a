// The column setup: columns saved per user under the grid's key and restored when the data set
// opens, the stored format, the restore button, the dialog's lists, and field mode.

#include "MemDataSet.h"

#include "components/HelpRequest.h"
#include "components/MessageService.h"
#include "components/Registry.h"
#include "components/RegistryStore.h"
#include "components/rColors.h"
#include "components/rDualListFldDlg.h"
#include "components/rSetupFields.h"

#include "components/db/DataSetModel.h"
#include "components/db/DataSource.h"
#include "components/widgets/DBGrid.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the column setup against memory data sets, table views and a registry file in a temporary
// directory. Many tests build a TGridFixture, change its columns through Setup, and then check
// either what the view shows or what Stored reads back. In the grid tests the opening of the data
// set triggers the restore, so saved values have to be in the registry before Open is called.
// Without a grid, the same setup object works on the fields themselves. Dialogs are answered by a
// callback that runs in place of the user, and init empties the shared key so that one test does
// not see another's columns.
const QString kKey = QStringLiteral("Software\\Vesk\\Kestrum\\Grids");
// The grid's object name and the data set's name, joined by a semicolon, form the last part of the
// key. Two grids on one data set therefore keep separate columns, and so does one grid moved to
// another data set.
const QString kFullKey = kKey + QStringLiteral("\\mainGrid;Mem");
// Separates the parts of one stored column: title, alignment, width, colour, font style, font
// size, font colour, font name, in that order.
const QChar kSep(4);

// The values follow the field order CODE, NAME, AMOUNT, NOTE, which is also the order of the
// columns before any setup is applied.
QList<QVariantList> Rows()
{
    return {{1, QStringLiteral("Альфа"), 10.5, QStringLiteral("a")},
            {2, QStringLiteral("Бета"), 20.0, QStringLiteral("b")},
            {3, QStringLiteral("Гамма"), 30.25, QStringLiteral("c")}};
}

// A grid "mainGrid" over a data set "Mem", as a window builds it.
struct TGridFixture
{
    // Declaration order matters here: the source is built from the data set's address, and members
    // are destroyed in reverse, so the grid goes before the source and the data set it shows.
    TMemDataSet DataSet{Rows()};
    TDataSource Source{&DataSet};
    QTableView Grid;
    TDataSetModel *Model;
    TrSetupFields *Setup;

    TGridFixture()
    {
        // The name becomes part of the stored key, so it has to be in place before the data set
        // opens and the saved columns are looked up.
        Grid.setObjectName(QStringLiteral("mainGrid"));
        Model = new TDataSetModel(&Source, &Grid);
        Grid.setModel(Model);
        Setup = TrSetupFields::ForGrid(&Grid, kKey);
        // Opened after ForGrid, so values a test wrote before building the fixture are already
        // applied when the constructor ends. droppedFieldIsSkipped depends on this.
        DataSet.Open();
        // Tag 1 keeps NOTE out of the dialog's lists, yet the grid still shows it as long as no
        // columns are chosen.
        DataSet.FieldByName(QStringLiteral("NOTE"))->SetTag(1);
    }

    // Field names of the shown columns, in screen order.
    QStringList Shown() const
    {
        QStringList names;
        QHeaderView *h = Grid.horizontalHeader();
        // Walks the visual positions and maps each to its logical column, so moved columns come
        // out where the user sees them; walking logical indexes would give the field order
        // instead.
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (!h->isSectionHidden(logical))
                names << Model->FieldAt(logical)->FieldName();
        }
        return names;
    }
    int Logical(const char *field) const
    {
        return Model->ColumnOfField(DataSet.FieldByName(QString::fromLatin1(field)));
    }
};

// A missing key and an empty key both give an empty list. A test that has to tell them apart must
// ask KeyExists itself.
TRegistryStore::Values Stored(const QString &key = kFullKey)
{
    TRegistryStore store;
    return store.KeyExists(key) ? store.ReadValues(key) : TRegistryStore::Values();
}

// Keeps the stored order, which for columns is the screen order, so comparing the names also
// checks the arrangement.
QStringList Names(const TRegistryStore::Values &values)
{
    QStringList names;
    for (const auto &v : values)
        names << v.first;
    return names;
}

} // namespace

class TestRSetupFields : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void columnsSavedAndRestoredOnOpen();
    void droppedFieldIsSkipped();
    void columnText_data();
    void columnText();
    void restoreLeavesEmptyKey();
    void dialogMovesColumnsAndSaves();
    void dialogCancelPutsColumnsBack();
    void helpButtonAsksForTheDialogsPage();
    void titlesAndAlignmentStayWithTheirGrid();
    void fullKey_data();
    void fullKey();
    void fieldModeSavesVisibleFields();
    void fieldModeUnreadableWidthStops();
    void widthInChars();
    void suiteGridKeepsFixedColumnsAndRowHeight();
    void columnsSavedUnderAFormerNameRestore_data();
    void columnsSavedUnderAFormerNameRestore();

private:
    // Holds the registry file for the whole run and removes it when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestRSetupFields::initTestCase()
{
    // Has to run before the first store is created without a file name, so that the tests read and
    // write the temporary file and not the user's settings.
    TRegistryStore::SetDefaultFileName(m_dir.filePath(QStringLiteral("registry.reg")));
}

void TestRSetupFields::init()
{
    TRegistryStore store;
    // Runs before each test function and each data row. Saved columns lie in subkeys of kKey, and
    // dialogCancelPutsColumnsBack counts on finding none there.
    store.DeleteKey(kKey);
}

void TestRSetupFields::columnsSavedAndRestoredOnOpen()
{
    {
        // The block destroys the first grid before the second is made, so what the second shows
        // can come only from the registry.
        TGridFixture f;
        QCOMPARE(f.Shown(), (QStringList{"CODE", "NAME", "AMOUNT", "NOTE"}));
        TColumnSetup name = f.Setup->DefaultColumn(f.DataSet.FieldByName(QStringLiteral("NAME")));
        name.Title = QStringLiteral("Наименование");
        name.Alignment = 2;
        name.Width = 150;
        name.Color = rColors::FromQColor(Qt::yellow);
        name.FontStyle = 1;
        TColumnSetup code = f.Setup->DefaultColumn(f.DataSet.FieldByName(QStringLiteral("CODE")));
        code.Width = 60;
        // The list gives both order and visibility: NAME comes first, CODE second, and AMOUNT and
        // NOTE are hidden because they are not in it.
        f.Setup->SetColumns({name, code});
        f.Setup->SetRowSelect(true);
        f.Setup->SaveSettings();
    }
    const TRegistryStore::Values values = Stored();
    // Three grid settings precede the columns, so the first column sits at index 3. Other tests
    // skip them with mid(3) or value(3).
    QCOMPARE(Names(values), (QStringList{"FixedCols", "DefaultRowHeight", "RowSelect", "NAME", "CODE"}));
    QCOMPARE(values.at(2).second, QStringLiteral("1"));
    const QStringList parts = values.at(3).second.split(kSep);
    // Index 5, the font size, is passed over; index 6 is the font colour. A colour that has a name
    // is stored by that name and not as a number.
    QCOMPARE(parts.mid(0, 5), (QStringList{QStringLiteral("Наименование"), "2", "150", "clYellow", "1"}));
    QCOMPARE(parts.value(6), QStringLiteral("clWindowText"));

    // The same grid made anew: the columns come back when the data set opens.
    TMemDataSet ds(Rows());
    TDataSource source(&ds);
    QTableView grid;
    grid.setObjectName(QStringLiteral("mainGrid"));
    auto *model = new TDataSetModel(&source, &grid);
    grid.setModel(model);
    TrSetupFields *setup = TrSetupFields::ForGrid(&grid, kKey);
    // The registry already holds columns here, but they cannot be matched to fields until the data
    // set opens.
    QVERIFY(!setup->CustomColumns());
    ds.Open();
    QVERIFY(setup->CustomColumns());
    QHeaderView *h = grid.horizontalHeader();
    const int nameCol = model->ColumnOfField(ds.FieldByName(QStringLiteral("NAME")));
    const int codeCol = model->ColumnOfField(ds.FieldByName(QStringLiteral("CODE")));
    const int amountCol = model->ColumnOfField(ds.FieldByName(QStringLiteral("AMOUNT")));
    QCOMPARE(h->visualIndex(nameCol), 0);
    QCOMPARE(h->visualIndex(codeCol), 1);
    QVERIFY(h->isSectionHidden(amountCol));
    QCOMPARE(h->sectionSize(nameCol), 150);
    QCOMPARE(model->headerData(nameCol, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(model->index(0, nameCol).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    QVERIFY(model->index(0, nameCol).data(Qt::FontRole).value<QFont>().bold());
    // CODE kept its default colour, and the model then returns no background at all, leaving the
    // painting to the view.
    QVERIFY(!model->index(0, codeCol).data(Qt::BackgroundRole).isValid());

    // Reopening rebuilds the model; the choice stays.
    ds.Close();
    ds.Open();
    QVERIFY(grid.horizontalHeader()->isSectionHidden(model->ColumnOfField(ds.FieldByName(QStringLiteral("AMOUNT")))));
    QCOMPARE(grid.horizontalHeader()->visualIndex(model->ColumnOfField(ds.FieldByName(QStringLiteral("NAME")))), 0);
}

void TestRSetupFields::droppedFieldIsSkipped()
{
    TRegistryStore store;
    // GONE matches no field and is dropped without stopping the load, so AMOUNT is still applied.
    // The values end after the width; the missing colour and font parts take their defaults.
    store.WriteValues(kFullKey, {{QStringLiteral("GONE"), QStringLiteral("Old") + kSep + "1" + kSep + "20"},
                                 {QStringLiteral("AMOUNT"), QStringLiteral("Сумма") + kSep + "1" + kSep + "90"}});
    TGridFixture f;
    QCOMPARE(f.Shown(), QStringList{QStringLiteral("AMOUNT")});
    QCOMPARE(f.Grid.horizontalHeader()->sectionSize(f.Logical("AMOUNT")), 90);
    // No "RowSelect" stored: whole-row highlighting is off.
    QCOMPARE(f.Grid.selectionBehavior(), QAbstractItemView::SelectItems);
}

void TestRSetupFields::columnText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("width");
    QTest::addColumn<qint32>("color");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("size");
    QTest::addColumn<qint32>("fontColor");
    QTest::addColumn<QString>("fontName");
    const QString s(kSep);
    // Colours are read by name or as a $ hexadecimal number, with red in the lowest byte: clRed is
    // 0xFF, while $00FF0000 is blue.
    QTest::newRow("all parts") << "T" + s + "1" + s + "70" + s + "clRed" + s + "3" + s + "12" + s + "$00FF0000" + s + "Liberation Sans"
                               << "T" << 1 << 70 << qint32(0xFF) << 3 << 12 << qint32(0xFF0000) << "Liberation Sans";
    QTest::newRow("title only: defaults") << "T" << "T" << 0 << 80 << rColors::clWindow << 0 << 8 << rColors::clWindowText << "";
    // A colour counts only if a separator follows it, so clRed at the end of the text gives
    // clWindow. The width has no such condition: 50 is read in this row, and 33 is read at the end
    // of the last one.
    QTest::newRow("colour without a following separator") << "T" + s + "0" + s + "50" + s + "clRed"
                                                          << "T" << 0 << 50 << rColors::clWindow << 0 << 8 << rColors::clWindowText << "";
    // Each bad part falls back by itself: x gives alignment 0, y gives width 80, style 9 is out of
    // range and gives 0, z gives size 8. The colours and the font name around them are still read.
    QTest::newRow("unreadable numbers") << "T" + s + "x" + s + "y" + s + "clBlue" + s + "9" + s + "z" + s + "clNone" + s + "Arial"
                                        << "T" << 0 << 80 << qint32(0xFF0000) << 0 << 8 << rColors::clNone << "Arial";
    QTest::newRow("carriage returns separate") << "T\r2\r33" << "T" << 2 << 33 << rColors::clWindow << 0 << 8 << rColors::clWindowText << "";
}

void TestRSetupFields::columnText()
{
    QFETCH(QString, text);
    // The field name is passed separately because the stored text does not contain it; in the
    // registry it is the name of the value.
    const TColumnSetup c = TColumnSetup::FromText(QStringLiteral("F"), text);
    QTEST(c.Title, "title");
    QTEST(c.Alignment, "alignment");
    QTEST(c.Width, "width");
    QTEST(c.Color, "color");
    QTEST(c.FontStyle, "style");
    QTEST(c.FontSize, "size");
    QTEST(c.FontColor, "fontColor");
    QTEST(c.FontName, "fontName");
    // Underline is not part of the style code.
    TColumnSetup u;
    QFont font;
    font.setBold(true);
    font.setUnderline(true);
    u.SetFont(font);
    QCOMPARE(u.FontStyle, 1);
}

void TestRSetupFields::restoreLeavesEmptyKey()
{
    TGridFixture f;
    f.Setup->SetColumns({f.Setup->DefaultColumn(f.DataSet.FieldByName(QStringLiteral("NAME")))});
    f.Setup->SetRowSelect(true);
    f.Setup->SaveSettings();
    QCOMPARE(f.Shown(), QStringList{QStringLiteral("NAME")});
    // Takes effect on the shown grid at once, without reopening the data set.
    f.Setup->RestoreDefaults();
    TRegistryStore store;
    // Checked apart from the size below, since Stored would also return an empty list if the key
    // were gone.
    QVERIFY(store.KeyExists(kFullKey));
    QCOMPARE(Stored().size(), 0);
    QCOMPARE(f.Shown(), (QStringList{"CODE", "NAME", "AMOUNT", "NOTE"}));
    // An empty key must not be taken for a saved choice of no columns: after reopening, the four
    // fields are shown and row selection stays off.
    f.DataSet.Close();
    f.DataSet.Open();
    QCOMPARE(f.Shown(), (QStringList{"CODE", "NAME", "AMOUNT", "NOTE"}));
    QCOMPARE(f.Grid.selectionBehavior(), QAbstractItemView::SelectItems);
}

void TestRSetupFields::dialogMovesColumnsAndSaves()
{
    TGridFixture f;
    auto column = [&](const char *name) { return f.Setup->DefaultColumn(f.DataSet.FieldByName(QString::fromLatin1(name))); };
    f.Setup->SetColumns({column("NAME"), column("AMOUNT"), column("CODE")});
    QStringList offeredFirst, offeredAfter;
    bool restoreEnabled = false;
    // The callback gets the dialog in place of a user, and its return value becomes the dialog's
    // result.
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto *dlg = qobject_cast<TrDualListFldDlg *>(&d);
        auto *src = d.findChild<QListWidget *>(QStringLiteral("SrcList"));
        auto *dst = d.findChild<QListWidget *>(QStringLiteral("DstList"));
        // Nothing has been saved at this point, only set on the grid, and the button is expected
        // to be enabled all the same.
        restoreEnabled = d.findChild<QPushButton *>(QStringLiteral("RestoreBtn"))->isEnabled();
        // The hidden internal NOTE (tag 1) is never offered.
        for (int i = 0; i < src->count(); ++i)
            offeredFirst << src->item(i)->text();
        // Clears whatever the dialog had selected, so that the exclusion below moves CODE alone.
        dst->clearSelection();
        dst->item(2)->setSelected(true); // CODE
        dlg->ExcludeBtnClick();
        for (int i = 0; i < src->count(); ++i)
            offeredAfter << src->item(i)->text();
        // With CODE gone the list is NAME, AMOUNT. Row 1 moved up gives AMOUNT, NAME, the order
        // expected on screen and in the registry.
        dst->setCurrentRow(1); // AMOUNT
        dlg->UpBtnClick();
        return int(QDialog::Accepted);
    });
    f.Setup->Execute();
    // Removed before the checks because the callback refers to local variables and a failing check
    // returns from the function at once.
    TMessageService::SetDialogAnswerer({});
    QVERIFY(restoreEnabled);
    QCOMPARE(offeredFirst, QStringList());
    QCOMPARE(offeredAfter, QStringList{QStringLiteral("CODE")});
    QCOMPARE(f.Shown(), (QStringList{"AMOUNT", "NAME"}));
    // The test does not call SaveSettings: accepting the dialog both applies and stores the
    // columns.
    QCOMPARE(Names(Stored()).mid(3), (QStringList{"AMOUNT", "NAME"}));
    QVERIFY(f.Setup->SettingsSaved());
}

void TestRSetupFields::titlesAndAlignmentStayWithTheirGrid()
{
    TGridFixture f;
    // A second grid on the same data set, as the locate dialog and grid printing see it too.
    QTableView other;
    other.setObjectName(QStringLiteral("rowsGrid"));
    auto *otherModel = new TDataSetModel(&f.Source, &other);
    other.setModel(otherModel);
    TField *name = f.DataSet.FieldByName(QStringLiteral("NAME"));
    // Read before SetColumns, so the later comparisons show that the chosen title and alignment
    // went to this grid's model and not to the shared field. Field mode differs: there the field
    // itself is changed.
    const QString label = name->DisplayLabel();
    const Qt::Alignment alignment = name->Alignment();

    TColumnSetup column = f.Setup->DefaultColumn(name);
    column.Title = QStringLiteral("Наименование");
    column.Alignment = 1; // right
    f.Setup->SetColumns({ column });
    const int logical = f.Model->ColumnOfField(name);
    QCOMPARE(f.Model->headerData(logical, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    // Tests the one flag, because the role's value may also carry a vertical alignment.
    QVERIFY(Qt::Alignment(f.Model->index(0, logical).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    // The field and the other grid keep theirs.
    QCOMPARE(name->DisplayLabel(), label);
    QCOMPARE(name->Alignment(), alignment);
    const int otherLogical = otherModel->ColumnOfField(name);
    QCOMPARE(otherModel->headerData(otherLogical, Qt::Horizontal).toString(), label);
    QVERIFY(!(Qt::Alignment(otherModel->index(0, otherLogical).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight));
    // Saved and loaded again, the title is the grid's; back to the defaults, the field's.
    f.Setup->SaveSettings();
    QString saved;
    for (const auto &value : Stored())
        if (value.first == u"NAME")
            saved = value.second;
    QVERIFY2(saved.startsWith(QStringLiteral("Наименование")), qPrintable(saved));
    // Drops the grid's own columns in place, and the header falls back to the field's label.
    f.Setup->ClearColumns();
    QCOMPARE(f.Model->headerData(logical, Qt::Horizontal).toString(), label);
}

void TestRSetupFields::helpButtonAsksForTheDialogsPage()
{
    TGridFixture f;
    QList<QPair<QString, int>> requests;
    HelpRequest::SetHandler([&](QWidget *window) {
        // The handler learns the page from two properties of the window that asked, so the dialog
        // has to carry both.
        requests.append({ window->property("HelpFile").toString(),
            window->property("HelpContext").toInt() });
    });
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto *help = d.findChild<QPushButton *>(QStringLiteral("HelpBtn"));
        // If the button is missing the list of requests stays empty, and the comparison at the end
        // fails instead of the test crashing here.
        if (help)
            help->click();
        return int(QDialog::Rejected);
    });
    f.Setup->Execute();
    TMessageService::SetDialogAnswerer({});
    HelpRequest::SetHandler({});
    QCOMPARE(requests, (QList<QPair<QString, int>> { { QStringLiteral("KVCOMP.HLP"), 10500 } }));
}

void TestRSetupFields::dialogCancelPutsColumnsBack()
{
    TGridFixture f;
    f.Setup->SetColumns({f.Setup->DefaultColumn(f.DataSet.FieldByName(QStringLiteral("NAME"))),
                         f.Setup->DefaultColumn(f.DataSet.FieldByName(QStringLiteral("CODE")))});
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        // Brings AMOUNT in beside NAME and CODE, so there is a real change for the rejection to
        // undo.
        qobject_cast<TrDualListFldDlg *>(&d)->IncAllBtnClick();
        return int(QDialog::Rejected);
    });
    f.Setup->Execute();
    TMessageService::SetDialogAnswerer({});
    QCOMPARE(f.Shown(), (QStringList{"NAME", "CODE"}));
    // Neither SetColumns nor a cancelled dialog writes anything; saving takes SaveSettings or an
    // accepted dialog.
    QCOMPARE(Stored().size(), 0);
}

void TestRSetupFields::fullKey_data()
{
    QTest::addColumn<QString>("regKey");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QString>("expected");
    // A backslash is put between the key and the grid name unless the key already ends in a
    // backslash or a colon.
    QTest::newRow("grid") << QStringLiteral("A\\Grids") << true << QStringLiteral("A\\Grids\\mainGrid;Mem");
    QTest::newRow("key ending in a backslash") << QStringLiteral("A\\") << true << QStringLiteral("A\\mainGrid;Mem");
    QTest::newRow("key ending in a colon") << QStringLiteral("A:") << true << QStringLiteral("A:mainGrid;Mem");
    // Without a grid the name part is empty, but the semicolon stays, which gives \\;Mem.
    QTest::newRow("field mode") << QStringLiteral("A\\Fields") << false << QStringLiteral("A\\Fields\\;Mem");
    // An empty key gives an empty full key, not a bare mainGrid;Mem.
    QTest::newRow("no key") << QString() << true << QString();
}

void TestRSetupFields::fullKey()
{
    QFETCH(QString, regKey);
    QFETCH(bool, grid);
    QFETCH(QString, expected);
    TGridFixture f;
    if (grid) {
        f.Setup->SetRegKey(regKey);
        QCOMPARE(f.Setup->FullKey(), expected);
    } else {
        TrSetupFields setup;
        setup.SetDataSource(&f.Source);
        setup.SetRegKey(regKey);
        QCOMPARE(setup.FullKey(), expected);
    }
}

void TestRSetupFields::fieldModeSavesVisibleFields()
{
    {
        TMemDataSet ds(Rows());
        TDataSource source(&ds);
        ds.Open();
        TrSetupFields setup;
        setup.SetDataSource(&source);
        setup.SetRegKey(kKey);
        // Visibility, label and width are set on the fields themselves, since there is no grid to
        // hold them.
        ds.FieldByName(QStringLiteral("CODE"))->SetVisible(false);
        ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Имя"));
        ds.FieldByName(QStringLiteral("NAME"))->SetDisplayWidth(25);
        setup.SaveSettings();
    }
    const TRegistryStore::Values values = Stored(kKey + QStringLiteral("\\;Mem"));
    // Hidden CODE is left out, and the three grid settings are not written in this mode.
    QCOMPARE(Names(values), (QStringList{"NAME", "AMOUNT", "NOTE"}));
    // A field has just three parts: label, alignment and width. The width is the field's display
    // width, 25 here, not pixels.
    QCOMPARE(values.first().second, QStringLiteral("Имя") + kSep + "0" + kSep + "25");
    TMemDataSet ds(Rows());
    TDataSource source(&ds);
    TrSetupFields setup;
    setup.SetDataSource(&source);
    setup.SetRegKey(kKey);
    ds.Open();
    // CODE starts visible in the new data set; having no stored value among the saved fields is
    // what hides it.
    QVERIFY(!ds.FieldByName(QStringLiteral("CODE"))->Visible());
    QCOMPARE(ds.FieldByName(QStringLiteral("NAME"))->DisplayLabel(), QStringLiteral("Имя"));
    QCOMPARE(ds.FieldByName(QStringLiteral("NAME"))->DisplayWidth(), 25);
}

void TestRSetupFields::fieldModeUnreadableWidthStops()
{
    TRegistryStore store;
    // "wide" stands where the width number belongs. In a grid column, unreadable text there
    // quietly becomes 80; in field mode it raises EConvertError.
    store.WriteValues(kKey + QStringLiteral("\\;Mem"), {{QStringLiteral("NAME"), QStringLiteral("Имя") + kSep + "0" + kSep + "wide"}});
    TMemDataSet ds(Rows());
    TDataSource source(&ds);
    ds.Open();
    TrSetupFields setup;
    setup.SetDataSource(&source);
    // The data set is already open, so setting the key loads the fields at once and the exception
    // comes out of this call.
    QVERIFY_THROWS_EXCEPTION(EConvertError, setup.SetRegKey(kKey));
}

void TestRSetupFields::widthInChars()
{
    QFont font(QStringLiteral("Liberation Sans"), 10);
    const int letter = QFontMetrics(font).horizontalAdvance(QLatin1Char('a'));
    QCOMPARE(TrDualListFldDlg::WidthInChars(letter * 10, font), 10);
    // One pixel short of half a letter still rounds down: with a letter of 6 pixels, 62 / 6 is
    // 10.33 and gives 10.
    QCOMPARE(TrDualListFldDlg::WidthInChars(letter * 10 + letter / 2 - 1, font), 10);
    // Halves go to the even neighbour.
    if (letter % 2 == 0) {
        QCOMPARE(TrDualListFldDlg::WidthInChars(letter * 10 + letter / 2, font), 10);
        QCOMPARE(TrDualListFldDlg::WidthInChars(letter * 11 + letter / 2, font), 12);
    }
}

void TestRSetupFields::suiteGridKeepsFixedColumnsAndRowHeight()
{
    auto make = [](TDataSource &source, TrDBGrid &grid) {
        grid.setObjectName(QStringLiteral("mainGrid"));
        grid.SetDataSource(&source);
        TrSetupFields *setup = TrSetupFields::ForGrid(&grid, kKey);
        // The setup reaches the fixed columns through these two functions. They hold a reference
        // to the grid, so they must not be called after it is destroyed.
        setup->FixedColsGetter = [&grid] { return grid.FixedCols(); };
        setup->FixedColsSetter = [&grid](int n) { grid.SetFixedCols(n); };
        return setup;
    };
    {
        TMemDataSet ds(Rows());
        TDataSource source(&ds);
        TrDBGrid grid;
        TrSetupFields *setup = make(source, grid);
        // Opened first because the default columns below are made from the data set's fields.
        ds.Open();
        setup->SetColumns({setup->DefaultColumn(ds.FieldByName(QStringLiteral("AMOUNT"))),
                           setup->DefaultColumn(ds.FieldByName(QStringLiteral("CODE")))});
        setup->SetFixedCols(1);
        setup->SetRowHeight(24);
        setup->SaveSettings();
    }
    const TRegistryStore::Values values = Stored();
    // Index 0 is FixedCols and index 1 is DefaultRowHeight. value() gives an empty entry when
    // nothing was saved, so the check fails instead of reading past the end.
    QCOMPARE(values.value(0).second, QStringLiteral("1"));
    QCOMPARE(values.value(1).second, QStringLiteral("24"));
    TMemDataSet ds(Rows());
    TDataSource source(&ds);
    TrDBGrid grid;
    // The two functions are installed before Open, so the restored number of fixed columns can
    // reach the grid.
    make(source, grid);
    ds.Open();
    QCOMPARE(grid.FixedCols(), 1);
    QCOMPARE(grid.verticalHeader()->defaultSectionSize(), 24);
    QHeaderView *h = grid.horizontalHeader();
    TDataSetModel *model = grid.DataSetModel();
    QCOMPARE(h->visualIndex(model->ColumnOfField(ds.FieldByName(QStringLiteral("AMOUNT")))), 0);
    QVERIFY(h->isSectionHidden(model->ColumnOfField(ds.FieldByName(QStringLiteral("NAME")))));
}

// The macro needs just the class declaration, so the test functions defined below it still run.
QTEST_MAIN(TestRSetupFields)
// Settings written before the grids were renamed keep their columns: a grid finds the key of
// its former name in its own window, never that of another window's grid of the same former name.
void TestRSetupFields::columnsSavedUnderAFormerNameRestore_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("storedAs");
    QTest::addColumn<bool>("restored");
    QTest::newRow("every window's grid") << "FormRepList" << "mainGrid" << "DBGrid1" << true;
    QTest::newRow("the setup window's rows") << "FormRep" << "rowsGrid" << "DBGrid2" << true;
    QTest::newRow("kvdict's bank accounts") << "FormCompanies" << "accountsGrid" << "DBGrid2" << true;
    // The same grid name and former name as in the FormRep row above, under another window: the
    // window's name alone decides that nothing is restored.
    QTest::newRow("another window's former name") << "FormCompanies" << "rowsGrid" << "DBGrid2" << false;
    QTest::newRow("a name never used") << "FormRep" << "rowsGrid" << "DBGrid9" << false;
}

void TestRSetupFields::columnsSavedUnderAFormerNameRestore()
{
    QFETCH(QString, window);
    QFETCH(QString, grid);
    QFETCH(QString, storedAs);
    QFETCH(bool, restored);
    {
        TRegistryStore store;
        // Writes only NAME under the former name, so a successful restore must also hide CODE.
        // Both effects are compared with the expected flag below.
        store.WriteValues(kKey + QLatin1Char('\\') + storedAs + QStringLiteral(";Mem"),
                          {{QStringLiteral("NAME"), QStringLiteral("Наименование") + kSep + QStringLiteral("0") + kSep
                                                        + QStringLiteral("150")}});
    }
    QWidget form;
    // The former name is looked up per window, so the form needs its name before the data set
    // opens, and the view has to be its child.
    form.setObjectName(window);
    TMemDataSet ds(Rows());
    TDataSource source(&ds);
    auto *view = new QTableView(&form);
    view->setObjectName(grid);
    auto *model = new TDataSetModel(&source, view);
    view->setModel(model);
    TrSetupFields *setup = TrSetupFields::ForGrid(view, kKey);
    ds.Open();
    QCOMPARE(setup->CustomColumns(), restored);
    const int nameCol = model->ColumnOfField(ds.FieldByName(QStringLiteral("NAME")));
    const int codeCol = model->ColumnOfField(ds.FieldByName(QStringLiteral("CODE")));
    QCOMPARE(view->horizontalHeader()->isSectionHidden(codeCol), restored);
    QCOMPARE(model->headerData(nameCol, Qt::Horizontal).toString() == QStringLiteral("Наименование"), restored);
    if (restored) {
        // Saved again, the columns go under the grid's own name.
        setup->SaveSettings();
        QCOMPARE(Names(Stored(kKey + QLatin1Char('\\') + grid + QStringLiteral(";Mem"))).value(3), QStringLiteral("NAME"));
    }
}

#include "tst_rsetupfields.moc"
