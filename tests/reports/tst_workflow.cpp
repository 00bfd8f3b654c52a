// The typical piece of work, driven through the real main window as a user drives it: the
// register, a new entry with carry-over, figures typed and recomputed, saved, closed, opened
// again, calculated, checked with its error list. After each step the test reads what is
// stored (REPDATA, REPORTLIST). Then the variants that once lost or misplaced figures: a
// filtered register, Refresh after an edit, calculating and re-connecting while editing, and
// the floating row editor followed by the register's own commands.

#include "RepTestFixture.h"

#include "../print/PrintTestFixture.h"

#include "catalogue/FormRepFind.h"
#include "catalogue/FormRepList.h"
#include "components/rDBActions.h"
#include "components/widgets/DBGrid.h"
#include "components/widgets/DBLookupCombo.h"
#include "frame/rPasswordDlg.h"
#include "reports/FormFREdit.h"
#include "reports/FormRepData.h"
#include "reports/FormRepEdit.h"
#include "reports/PrintWindows.h"

#include <QMenu>
#include <QPushButton>

class TestWorkflow : public QObject
{
    Q_OBJECT

private:
    TCapturePreview m_preview;

    static bool Choose(TrDBLookupCombo *combo, const QVariant &key)
    {
        combo->ReloadList();
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i) == key) {
                combo->setCurrentIndex(i);
                emit combo->activated(i);
                return combo->KeyValue() == key;
            }
        return false;
    }

    // The main window with the register window open and active.
    static QWidget *OpenRegister(TRepFixture &f)
    {
        RegisterPrintWindows();
        if (!f.ShowMainForm())
            return nullptr;
        f.Main->activateWindow();
        if (!QTest::qWaitForWindowActive(f.Main.get()))
            return nullptr;
        f.Main->UpdateActions();
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        QWidget *list = f.Child(QStringLiteral("FormRepList"));
        if (list)
            Activate(f, list);
        return list;
    }

    static void Activate(TRepFixture &f, QWidget *child)
    {
        for (QMdiSubWindow *sub : f.Main->MdiArea()->subWindowList())
            if (sub->widget() == child)
                f.Main->MdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
        f.Main->UpdateActions();
    }

    // A new entry through the frame's insert command; `choose` fills the entry dialog and
    // presses one of its buttons.
    static void InsertEntry(TRepFixture &f, const std::function<void(TFormRepEdit &)> &choose)
    {
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            auto *edit = qobject_cast<TFormRepEdit *>(&d);
            if (!edit) {
                f.Errors << QStringLiteral("unexpected dialog ") + d.objectName();
                return int(QDialog::Rejected);
            }
            edit->show();
            choose(*edit);
            return edit->result();
        });
        f.Main->UpdateActions();
        if (!f.Main->AInsert->isEnabled())
            f.Errors << QStringLiteral("insert is not available");
        f.Main->AInsert->trigger();
        QApplication::processEvents();
        TMessageService::SetDialogAnswerer({});
    }

    static QModelIndex Cell(TFormRepData *w, int rowNum, int colNum)
    {
        TrDBGrid *grid = w->mainGrid;
        const int column = grid->FieldColumn(QStringLiteral("COL%1").arg(colNum));
        TDataSet *buffer = DM1->RepBuffer;
        const TField *code = buffer->FieldByName(QStringLiteral("ROWNUM"));
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (buffer->ValueAt(r, code).toInt() == rowNum)
                return grid->model()->index(r, column);
        return {};
    }

    static QVariant CellValue(TFormRepData *w, int rowNum, int colNum)
    {
        const QModelIndex index = Cell(w, rowNum, colNum);
        return DM1->RepBuffer->ValueAt(index.row(), w->mainGrid->ColumnField(index.column()));
    }

    // Types a figure as a user does and takes it with Enter (the row is not left).
    static void Type(TFormRepData *w, int rowNum, int colNum, const QString &text)
    {
        TrDBGrid *grid = w->mainGrid;
        // A dialog shown before (the entry dialog) may have taken the activation with it.
        w->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->window()));
        grid->setFocus();
        grid->setCurrentIndex(Cell(w, rowNum, colNum));
        QTest::keyClicks(grid, text.left(1));
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    static void LeaveRow(TFormRepData *w)
    {
        TrDBGrid *grid = w->mainGrid;
        const QModelIndex current = grid->currentIndex();
        grid->setCurrentIndex(grid->model()->index(current.row() == 0 ? 1 : 0, current.column()));
    }

    static void CloseChild(QWidget *w)
    {
        (w->parentWidget() ? w->parentWidget() : w)->close();
        QApplication::processEvents();
    }

    static int EntryOf(TRepFixture &f, int branch, int period)
    {
        return f.Db.Scalar(QStringLiteral("SELECT DATAID FROM REPORTLIST WHERE BRANCH = ? AND REPORT = ? AND PERIOD = ?"),
                           {branch, f.T.RepId, period}).toInt();
    }

    static QString Snapshot(TRepFixture &f)
    {
        QStringList out;
        for (const QString &q : {QStringLiteral("SELECT * FROM REPDATA ORDER BY DATAID, \"ROW\""),
                                 QStringLiteral("SELECT DATAID, STATUS FROM REPORTLIST ORDER BY DATAID")})
            for (const QVariantList &row : f.Db.Rows(q)) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << (v.isNull() ? QStringLiteral("-") : v.toString());
                out << cells.join(u'|');
            }
        return out.join(u'\n');
    }

private slots:
    void init()
    {
        TQuickRep::setPreviewInterface(&m_preview);
        m_preview.Reports.clear();
        TDialogOpeners::Clear();
    }

    void cleanup()
    {
        TQuickRep::setPreviewInterface(nullptr);
        TMessageService::SetDialogAnswerer({});
    }

    void typicalPieceOfWork()
    {
        KV_FIXTURE(f);
        QWidget *list = OpenRegister(f);
        QVERIFY(list);
        QVERIFY(f.LocateEntry(f.JanEntry));

        // A new entry for February of the same organisation and template; its figures are
        // carried over from January.
        f.Answers.push_back(QMessageBox::Yes);
        InsertEntry(f, [&](TFormRepEdit &d) {
            if (!Choose(d.periodCombo, f.Feb))
                f.Errors << QStringLiteral("February not offered");
            d.dataButton->click();
        });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(f.MessageTexts(), QStringList{QStringLiteral("Перенести данные с предыдущего периода?")});
        const int feb = EntryOf(f, f.Branch1, f.Feb);
        QVERIFY(feb > 0);
        QCOMPARE(f.Status(feb), QStringLiteral("N"));
        QCOMPARE(f.Stored(feb, f.T.RowIds[0], 1), QVariant(1.0));
        QCOMPARE(f.Stored(feb, f.T.RowIds[2], 2), QVariant(14.0));

        // The figures open in new mode; two are typed, the total of column 1 recomputed.
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        QCOMPARE(w->DataID.toInt(), feb);
        QCOMPARE(w->Mode, quint8(TFormRepData::ModeNew));
        Type(w, 10, 1, QStringLiteral("250"));
        Type(w, 10, 2, QStringLiteral("100"));
        w->mainGrid->setCurrentIndex(Cell(w, 30, 1));
        QTest::keyClick(w->mainGrid, Qt::Key_Return);
        QCOMPARE(CellValue(w, 30, 1), QVariant(261.0));
        QCOMPARE(f.Stored(feb, f.T.RowIds[0], 1), QVariant(1.0)); // nothing saved yet

        // Saved with Ctrl+S in the grid: the typed figures and the recomputed total are stored.
        f.Main->UpdateActions();
        QVERIFY(f.Main->ASaveRep->isEnabled());
        QTest::keyClick(w->mainGrid, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.Stored(feb, f.T.RowIds[0], 1), QVariant(250.0));
        QCOMPARE(f.Stored(feb, f.T.RowIds[0], 2), QVariant(100.0));
        QCOMPARE(f.Stored(feb, f.T.RowIds[2], 1), QVariant(261.0));
        QCOMPARE(f.Stored(feb, f.T.RowIds[2], 2), QVariant(14.0)); // not recomputed
        QCOMPARE(f.Status(feb), QStringLiteral("N"));

        // Closed without a question; the work table is empty again.
        const qsizetype asked = f.Messages.size();
        CloseChild(w);
        QVERIFY(!TFormRepData::Instance());
        QCOMPARE(f.Messages.size(), asked);
        QCOMPARE(f.BufferRows(feb), 0);

        // Opened again from the register: the saved figures.
        Activate(f, list);
        QVERIFY(f.LocateEntry(feb));
        f.Main->UpdateActions();
        QVERIFY(f.Main->AEditRep->isEnabled());
        f.Main->AEditRep->trigger();
        w = TFormRepData::Instance();
        QVERIFY(w);
        QCOMPARE(w->Mode, quint8(TFormRepData::ModeEdit));
        QCOMPARE(CellValue(w, 10, 1), QVariant(250.0));
        CloseChild(w);
        QVERIFY(!TFormRepData::Instance());

        // Calculated on the server: the total of column 2 follows the typed figure.
        Activate(f, list);
        QVERIFY(f.LocateEntry(feb));
        f.Main->UpdateActions();
        QVERIFY(f.Main->ACalcRep->isEnabled());
        f.Main->ACalcRep->trigger();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(f.Stored(feb, f.T.RowIds[2], 2), QVariant(112.0));
        QCOMPARE(f.Status(feb), QStringLiteral("N"));

        // Checked: every condition holds.
        QVERIFY(f.LocateEntry(feb));
        f.Main->UpdateActions();
        QVERIFY(f.Main->ACheckRep->isEnabled());
        f.Main->ACheckRep->trigger();
        QCOMPARE(f.Messages.last().Text, QStringLiteral("Отчет не содержит ошибок."));
        QCOMPARE(f.Status(feb), QStringLiteral("1"));
        QVERIFY(m_preview.Reports.isEmpty());

        // Another user changes a total behind the program's back: the check lists the cell.
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPDATA SET COL1 = 0 WHERE DATAID = ? AND \"ROW\" = ?"),
                        {feb, f.T.RowIds[2]}));
        QVERIFY(f.LocateEntry(feb));
        f.Main->UpdateActions();
        f.Main->ACheckRep->trigger();
        QCOMPARE(m_preview.Reports.size(), 1);
        const QStringList texts = m_preview.Texts(0);
        QVERIFY2(texts.contains(QStringLiteral("Всего ошибок:")), qPrintable(texts.join(u'|')));
        QCOMPARE(f.Status(feb), QStringLiteral("E"));
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(1.0)); // January untouched
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    void filteredRegisterCarriesOverTheNewEntry()
    {
        // The register shows January only. A February entry, which the search does not show,
        // is the one carried over and opened; January is left as it was.
        KV_FIXTURE(f);
        QWidget *list = OpenRegister(f);
        QVERIFY(list);
        QVERIFY(f.LocateEntry(f.JanEntry));
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            auto *find = qobject_cast<TFormRepFind *>(&d);
            if (!find)
                return int(QDialog::Rejected);
            find->show();
            Choose(find->Period, f.Jan);
            find->BBFind->click();
            return find->result();
        });
        f.Main->UpdateActions();
        f.Main->AFilter->trigger();
        TMessageService::SetDialogAnswerer({});
        QVERIFY(f.Main->FilterButtonDown());
        const QString before = Snapshot(f);

        f.Answers.push_back(QMessageBox::Yes);
        InsertEntry(f, [&](TFormRepEdit &d) {
            Choose(d.branchCombo, f.Branch1);
            Choose(d.reportCombo, f.T.RepId);
            if (!Choose(d.periodCombo, f.Feb))
                f.Errors << QStringLiteral("February not offered");
            d.dataButton->click();
        });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        const int feb = EntryOf(f, f.Branch1, f.Feb);
        QVERIFY(feb > 0);
        QCOMPARE(f.MessageTexts(), QStringList{QStringLiteral("Перенести данные с предыдущего периода?")});
        QCOMPARE(f.Stored(feb, f.T.RowIds[0], 1), QVariant(1.0));
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        QCOMPARE(w->DataID.toInt(), feb);
        QCOMPARE(w->Mode, quint8(TFormRepData::ModeNew));
        Type(w, 10, 1, QStringLiteral("7"));
        f.Main->UpdateActions();
        QVERIFY(f.Main->ASaveRep->isEnabled());
        f.Main->ASaveRep->trigger();
        QCOMPARE(f.Stored(feb, f.T.RowIds[0], 1), QVariant(7.0));
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(1.0));
        QVERIFY(Snapshot(f).startsWith(before.section(u'\n', 0, 2)));
        CloseChild(w);
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    // A search survives opening the tables again (after "Справочники" or a new connection): the
    // register still shows only what its caption and pressed filter button say.
    void searchSurvivesOpeningTheTablesAgain()
    {
        KV_FIXTURE(f);
        const int feb = TTestData(f.Db).FilledEntry(f.Branch2, f.T, f.Feb, 1, QStringLiteral("N"));
        f.Dm->ReportList->Close();
        f.Dm->ReportList->Open();
        QWidget *list = OpenRegister(f);
        QVERIFY(list);
        QVERIFY(f.LocateEntry(feb));
        QVERIFY(f.LocateEntry(f.JanEntry)); // the search is preset from this line: Branch1
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            auto *find = qobject_cast<TFormRepFind *>(&d);
            if (!find)
                return int(QDialog::Rejected);
            find->show();
            Choose(find->Period, f.Jan);
            find->BBFind->click();
            return find->result();
        });
        f.Main->UpdateActions();
        f.Main->AFilter->trigger();
        TMessageService::SetDialogAnswerer({});
        QVERIFY(f.Main->FilterButtonDown());
        QVERIFY(!f.LocateEntry(feb));
        const QString caption = list->windowTitle();

        f.Dm->OpenTables(); // what a new connection and the return from "Справочники" do
        QApplication::processEvents();
        QVERIFY(f.Main->FilterButtonDown());
        QCOMPARE(list->windowTitle(), caption);
        QVERIFY(f.LocateEntry(f.JanEntry));
        QVERIFY2(!f.LocateEntry(feb), "the register shows an entry its search leaves out");
    }

    // The program closes over a data window whose figures are all saved (it closes with it),
    // and refuses while a typed figure is not saved, keeping it.
    void exitWithADataWindow_data()
    {
        QTest::addColumn<bool>("saveFirst");
        QTest::newRow("figures saved: the program closes") << true;
        QTest::newRow("a figure not saved: the program stays") << false;
    }

    void exitWithADataWindow()
    {
        QFETCH(bool, saveFirst);
        KV_FIXTURE(f);
        QWidget *list = OpenRegister(f);
        QVERIFY(list);
        QVERIFY(f.LocateEntry(f.JanEntry));
        f.Main->AEditRep->trigger();
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        const QVariant before = f.Stored(f.JanEntry, f.T.RowIds[0], 1);
        Type(w, 10, 1, QStringLiteral("42"));
        LeaveRow(w);
        f.Main->UpdateActions();
        if (saveFirst)
            f.Main->ASaveRep->trigger();
        const qsizetype asked = f.Messages.size();
        QCOMPARE(f.Main->close(), saveFirst);
        QCOMPARE(f.Messages.size(), asked + (saveFirst ? 0 : 1));
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), saveFirst ? QVariant(42.0) : before);
        if (!saveFirst) {
            QVERIFY(TFormRepData::Instance());
            QCOMPARE(CellValue(w, 10, 1), QVariant(42.0));
        }
    }

    void refreshAfterAnEdit()
    {
        KV_FIXTURE(f);
        QWidget *list = OpenRegister(f);
        QVERIFY(list);
        QVERIFY(f.LocateEntry(f.JanEntry));
        f.Main->AEditRep->trigger();
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        Type(w, 10, 1, QStringLiteral("42"));
        LeaveRow(w);
        f.Main->UpdateActions();
        f.Main->ARefresh->trigger();
        QCOMPARE(CellValue(w, 10, 1), QVariant(42.0));
        f.Main->UpdateActions();
        f.Main->ASaveRep->trigger();
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(42.0));
        QCOMPARE(f.Status(f.JanEntry), QStringLiteral("N"));
        CloseChild(w);
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    void calculateAndReconnectWhileEditing()
    {
        // While January's figures are being edited: calculating it from the register and
        // opening another database are refused with the data window's warning; the typed
        // figure survives both and is saved.
        KV_FIXTURE(f);
        QWidget *list = OpenRegister(f);
        QVERIFY(list);
        QVERIFY(f.LocateEntry(f.JanEntry));
        f.Main->AEditRep->trigger();
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        Type(w, 10, 1, QStringLiteral("42"));
        LeaveRow(w);
        const QString before = Snapshot(f);

        Activate(f, list);
        QVERIFY(f.LocateEntry(f.JanEntry));
        f.Main->ACalcRep->trigger();
        QCOMPARE(f.Messages.last().Icon, QMessageBox::Warning);
        QCOMPARE(Snapshot(f), before);

        int logins = 0;
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            if (qobject_cast<TrPasswordDlg *>(&d))
                ++logins;
            return int(QDialog::Rejected);
        });
        const qsizetype asked = f.Messages.size();
        f.Main->openAction->trigger();
        TMessageService::SetDialogAnswerer({});
        QCOMPARE(logins, 0);
        QCOMPARE(f.Messages.size(), asked + 1);
        QCOMPARE(f.Messages.last().Icon, QMessageBox::Warning);
        QVERIFY(f.Dm->Connected());
        QCOMPARE(f.BufferRows(f.JanEntry), 3);
        QCOMPARE(Snapshot(f), before);

        Activate(f, w);
        f.Main->UpdateActions();
        QVERIFY(f.Main->ASaveRep->isEnabled());
        f.Main->ASaveRep->trigger();
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(42.0));
        CloseChild(w);
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    void floatingRowEditorThenTheRegister()
    {
        // Rows of a free-rows report are typed in their editor; the register's commands then
        // still read and work as before.
        KV_FIXTURE(f);
        int entry = 0;
        try {
            TTestData data(f.Db);
            TTemplateDef def;
            def.Code = QStringLiteral("ДЗ");
            def.Rows = 0;
            def.Columns = 1;
            def.Floating = true;
            const TTestTemplate t = data.Template(def);
            entry = data.Entry(f.Branch1, t.RepId, f.Jan);
        } catch (const std::exception &e) {
            QFAIL(qPrintable(TTestDatabase::Describe(e)));
        }
        f.Dm->Report->Refresh();
        f.Dm->Column->Refresh();
        f.Dm->ReportList->Refresh();
        QWidget *list = OpenRegister(f);
        QVERIFY(list);
        const QStringList texts{f.Main->AInsert->text(), f.Main->AEdit->text(), f.Main->AView->text()};
        QVERIFY(f.LocateEntry(entry));
        f.Main->AEditRep->trigger();
        auto *editor = qobject_cast<TFormFREdit *>(f.Child(QStringLiteral("FormFREdit")));
        QVERIFY(editor);
        f.Main->UpdateActions();
        f.Main->AInsert->trigger();
        TrDBGrid *grid = editor->mainGrid();
        editor->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor->window()));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, grid->FieldColumn(QStringLiteral("NAME"))));
        QTest::keyClicks(grid, QStringLiteral("A"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lfa"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(grid, QStringLiteral("5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        editor->RepFRData()->Post();
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COL1 FROM REPFLOATROWDATA WHERE DATAID = ? AND NAME = 'Alfa'"),
                             {entry}),
                 QVariant(5.0));
        CloseChild(editor);

        Activate(f, list);
        QCOMPARE((QStringList{f.Main->AInsert->text(), f.Main->AEdit->text(), f.Main->AView->text()}), texts);
        QVERIFY(f.Main->AView->isVisible());
        // The register's own popup still offers the frame's commands under their names.
        QStringList items;
        for (QAction *a : static_cast<TFormRepList *>(list)->popupMenu()->actions())
            if (!a->isSeparator() && a->isVisible())
                items << a->text();
        QVERIFY2(items.contains(texts[0]) && items.contains(texts[2]), qPrintable(items.join(u'|')));
        QVERIFY(f.LocateEntry(f.JanEntry));
        f.Main->AEditRep->trigger();
        QVERIFY(TFormRepData::Instance());
        CloseChild(TFormRepData::Instance());
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }
};

QTEST_MAIN(TestWorkflow)
#include "tst_workflow.moc"
