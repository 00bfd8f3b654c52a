// The dynamics window in the program's main window: opened from the register and from the
// data window's current cell, its chart's series, categories, titles, legend and number format
// read back from the chart objects, consolidations and branches' shares against the stored
// figures, and the chart saved as PNG, SVG and PDF and handed over in a workbook with a native
// chart (read back from the file's own parts).

#include "RepTestFixture.h"

#include "../print/SpreadsheetProbe.h"

#include "components/Resources.h"
#include "components/widgets/DBGrid.h"
#include "model/DialogOpeners.h"
#include "model/rPeriod.h"
#include "print/PrintServices.h"
#include "reports/FormFigureDynamics.h"
#include "reports/FormRepData.h"
#include "catalogue/FormRepList.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QGraphicsTextItem>
#include <QValueAxis>

// Each test slot builds its own fixture, shows the main form, stands the register on one entry and
// opens the dynamics window with the same main-window command a user has. The static helpers do
// the shared work: AddEntries stores figures that follow a simple formula, so expected values can
// be worked out by hand, Open runs the command, Choose sets the window's boxes, and the rest read
// the chart back. Setting a box redraws the chart, so a test takes Chart() or its series after the
// last choice. Failures inside the program collect in f.Errors, which the checks print.
class TestFormFigureDynamics : public QObject
{
    Q_OBJECT

private:
    // Branch1 filed January (row r, column c: 1 + 10 r + c) and February; Branch2 January.
    static void AddEntries(TRepFixture &f, int *febEntry = nullptr)
    {
        TTestData data(f.Db);
        // With base 100 the figures are 100 + 10 r + c, so the first row holds 100 in column 1 and
        // 101 in column 2.
        const int feb = data.FilledEntry(f.Branch1, f.T, f.Feb, 100, QStringLiteral("N"));
        if (febEntry)
            *febEntry = feb;
        // Base 1000 keeps the second branch's figures apart from the first's in a sum: the first
        // row's January total is 1 + 1000 = 1001, and a missing branch shows at once.
        data.FilledEntry(f.Branch2, f.T, f.Jan, 1000, QStringLiteral("N"));
        // Only the second column gets a format with two decimals; the format checks must therefore
        // choose column 2. COLUMN is quoted because it is a reserved word in SQL.
        f.Db.Exec(QStringLiteral("UPDATE \"COLUMN\" SET FORMAT = '#,##0.00' WHERE REPORT = ? AND COLNUM = 2"), {f.T.RepId});
        // The entries went straight to the database, so the register's dataset has to be read
        // again before a test can locate them.
        f.Dm->ReportList->Refresh();
    }

    // Returns null when the command is disabled or no such window appears, so a caller must check
    // the result before using it. The actions are updated first because their enabled state
    // depends on the entry or cell just chosen.
    static TFormFigureDynamics *Open(TRepFixture &f)
    {
        f.Main->UpdateActions();
        if (!f.Main->AFigureDynamics->isEnabled())
            return nullptr;
        f.Main->AFigureDynamics->trigger();
        // Lets pending events run, so that the window is looked up and its chart read only after
        // they are handled.
        QApplication::processEvents();
        return qobject_cast<TFormFigureDynamics *>(f.Child(QStringLiteral("FormFigureDynamics")));
    }

    // Selects by the item's stored key, not its text. An unknown key gives index -1, which clears
    // the box without failing here, so only the checks that follow would show it. Enum values are
    // passed as int, the form in which the tests also read the keys back.
    static void Choose(QComboBox *box, const QVariant &key)
    {
        box->setCurrentIndex(box->findData(key));
    }

    // An absent axis or one of another type gives an empty list, so the comparison in the test
    // fails with a message where a null pointer would have crashed it.
    static QStringList Categories(QChart *chart)
    {
        const QList<QAbstractAxis *> axes = chart->axes(Qt::Horizontal);
        auto *x = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis *>(axes.first());
        return x ? x->categories() : QStringList{};
    }

    static QValueAxis *YAxis(QChart *chart)
    {
        const QList<QAbstractAxis *> axes = chart->axes(Qt::Vertical);
        return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
    }

    // Reads the first bar set only, in the order of the categories. A chart that shows a line, or
    // has no series, gives an empty list.
    static QList<double> BarValues(QChart *chart)
    {
        QList<double> values;
        auto *bars = chart->series().isEmpty() ? nullptr : qobject_cast<QBarSeries *>(chart->series().first());
        if (!bars || bars->barSets().isEmpty())
            return values;
        QBarSet *set = bars->barSets().first();
        for (int i = 0; i < set->count(); ++i)
            values << set->at(i);
        return values;
    }

private slots:
    void fromTheRegisterOverMonths()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        QVERIFY(f.LocateEntry(f.JanEntry));
        TFormFigureDynamics *w = Open(f);
        QVERIFY2(w, qPrintable(f.Errors.join('\n')));
        // The entry located is January's; moving the period to February makes the series end
        // there, and a count of 3 reaches back over January to December.
        Choose(w->periodBox, f.Feb);
        w->countBox->setValue(3);
        Choose(w->columnBox, 2);
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(w->kindBox->currentData().toInt(), int(TrPeriod::pkMonth));
        QChart *chart = w->Chart();
        QCOMPARE(Categories(chart),
                 (QStringList{"Декабрь 2025 года", "Январь 2026 года", "Февраль 2026 года"}));
        // value(0) yields null for a chart without series, and the cast passes null on, so the
        // check below covers both a missing series and one of the wrong kind. A point's x is the
        // index of its category: January is 1 and February 2.
        auto *line = qobject_cast<QLineSeries *>(chart->series().value(0));
        QVERIFY(line);
        // December has no period in the database: no point; January 1 + 1, February 100 + 1.
        QCOMPARE(line->points(), (QList<QPointF>{QPointF(1, 2), QPointF(2, 101)}));
        QCOMPARE(line->name(), QStringLiteral("Северный филиал (ООО)"));
        QCOMPARE(chart->legend()->markers().value(0)->label(), QStringLiteral("Северный филиал (ООО)"));
        QVERIFY2(chart->title().contains(f.Db.Scalar(QStringLiteral("SELECT NAME FROM \"ROW\" WHERE ROW_ID = ?"),
                                                     {f.T.RowIds[0]}).toString()),
                 qPrintable(chart->title()));
        QCOMPARE(chart->axes(Qt::Horizontal).first()->titleText(), QStringLiteral("Период"));
        QVERIFY(YAxis(chart));
        // The axis takes its decimals from the column's format: '#,##0.00' has two, hence "%.2f".
        QCOMPARE(YAxis(chart)->labelFormat(), QStringLiteral("%.2f"));
        // The printf-like label format knows nothing of the decimal comma; the chart applies its
        // locale to the labels only when localizeNumbers is on, so both are checked.
        QVERIFY(chart->localizeNumbers());
        QCOMPARE(chart->locale().decimalPoint(), QStringLiteral(","));
        // The table beside the chart in the column's format.
        QCOMPARE(w->valuesTable->item(2, 1)->text(), QStringLiteral("101,00"));
        // Row 0 is December: a period without a figure leaves an empty cell and not a zero, which
        // would read as a reported value.
        QCOMPARE(w->valuesTable->item(0, 1)->text(), QString());
        // Bars show the same values.
        Choose(w->chartKindBox, int(TChartKind::Bar));
        // A bar set holds a value for each category, so December appears as 0 here, where the line
        // simply had no point.
        QCOMPARE(BarValues(w->Chart()), (QList<double>{0, 2, 101}));
    }

    void periodLabelsShownWhole()
    {
        // Eight long period names under a chart of the window's normal width: each is shown
        // whole on the axis (the chart would cut them to "Январь 20...").
        KV_FIXTURE(f);
        AddEntries(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        QVERIFY(f.LocateEntry(f.JanEntry));
        TFormFigureDynamics *w = Open(f);
        QVERIFY2(w, qPrintable(f.Errors.join('\n')));
        // Inside the main window the form sits in a frame that governs its size, so the frame is
        // resized; a form standing alone is resized itself.
        QWidget *frame = w->parentWidget() ? w->parentWidget() : w;
        frame->resize(900, 560);
        Choose(w->periodBox, f.Feb);
        // Eight months ending in February 2026 begin with July 2025. Periods the database lacks
        // still take a category, so the axis is full although only two months have figures.
        w->countBox->setValue(8);
        QApplication::processEvents();
        QChart *chart = w->Chart();
        const QStringList categories = Categories(chart);
        QCOMPARE(categories.size(), 8);
        QStringList shown;
        // Walks the chart's item tree breadth first, taking an item from the front and adding its
        // children at the end, because the axis labels lie several levels down. Hidden text is
        // left out: it must not count as shown.
        QList<QGraphicsItem *> items = chart->childItems();
        while (!items.isEmpty()) {
            QGraphicsItem *item = items.takeFirst();
            items << item->childItems();
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
                shown << QTextDocumentFragment::fromHtml(text->toHtml()).toPlainText();
        }
        // Compares whole strings with the list of shown texts, so a label cut short with dots does
        // not match its period's name.
        for (const QString &name : categories)
            QVERIFY2(shown.contains(name), qPrintable(name + QStringLiteral(" | ") + shown.join(QStringLiteral(" | "))));
    }

    void showsTheProgramsIcon()
    {
        // The window and its frame in the area carry one of the program's icons, as the other
        // children do, not the toolkit's default.
        KV_FIXTURE(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        QVERIFY(f.LocateEntry(f.JanEntry));
        TFormFigureDynamics *w = Open(f);
        QVERIFY2(w, qPrintable(f.Errors.join('\n')));
        // Qt sets this attribute when a widget is given an icon of its own; without it the icon
        // would merely be inherited from the parent or the application.
        QVERIFY(w->testAttribute(Qt::WA_SetWindowIcon));
        QWidget *frame = w->parentWidget();
        QVERIFY(frame);
        // Icons cannot be compared directly, so both sides are drawn at 16 by 16 and compared
        // pixel by pixel. The null check matters, since two null images are equal and an icon that
        // failed to load could otherwise pass for a match.
        const QImage shown = frame->windowIcon().pixmap(16, 16).toImage();
        QVERIFY(!shown.isNull());
        bool ours = false;
        for (const char *name : {"MAINICON", "REPEDIT", "REPORTS", "REPSETUP", "REPVIEW", "RQRPREVIEW"})
            ours = ours || TResources::LoadIcon(QString::fromLatin1(name)).pixmap(16, 16).toImage() == shown;
        QVERIFY(ours);
    }

    // The chart's title is rich text: it shows the figure on one line and whose it is on the
    // next, and a name with "&" or "<" shows as it is written.
    void titleAsTheChartShowsIt()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        // The name holds both characters that HTML treats specially. Put into the title unescaped,
        // "<Юг>" would be taken for a tag and vanish from the shown text.
        f.Db.Exec(QStringLiteral("UPDATE COMPANY SET NAME = ? WHERE COMPID = ?"),
                  {QStringLiteral("Север & <Юг>"), f.Branch1});
        f.Dm->ReportList->Refresh();
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        QVERIFY(f.LocateEntry(f.JanEntry));
        TFormFigureDynamics *w = Open(f);
        QVERIFY(w);
        for (const int mode : {int(TFormFigureDynamics::OverPeriods), int(TFormFigureDynamics::AcrossBranches)}) {
            Choose(w->modeBox, mode);
            QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
            // The document parses the title as rich text, so the checks see what a reader sees and
            // not the markup. A line break may come back as a newline or as Unicode's line or
            // paragraph separator, so the split accepts the three.
            QTextDocument shown;
            shown.setHtml(w->Chart()->title());
            const QStringList lines = shown.toPlainText().split(QRegularExpression(QStringLiteral("[\n\u2028\u2029]")));
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines.at(0).startsWith(w->rowBox->currentText()), qPrintable(lines.at(0)));
            // The branch's name is required only over periods; across the branches the title does
            // not have to name a single one.
            QVERIFY2(lines.at(1).contains(QStringLiteral("Север & <Юг>")) || mode == int(TFormFigureDynamics::AcrossBranches),
                     qPrintable(lines.at(1)));
        }
    }

    // A column with a long title keeps its figures in sight in the table beside the chart: the
    // title is cut in the header and shown whole in its tool tip.
    void figuresInSightUnderALongTitle()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        const QString title = QStringLiteral("На 31 декабря года, предшествующего предыдущему, тыс. рублей");
        f.Db.Exec(QStringLiteral("UPDATE \"COLUMN\" SET TITLE = ? WHERE REPORT = ? AND COLNUM = 1"), {title, f.T.RepId});
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        f.Main->resize(1280, 800);
        QVERIFY(f.LocateEntry(f.JanEntry));
        TFormFigureDynamics *w = Open(f);
        QVERIFY(w);
        Choose(w->columnBox, 1);
        // The series ends with January, the located entry's period, so row 0 is December without a
        // figure and row 1 is January, whose cell is examined below.
        w->countBox->setValue(2);
        QApplication::processEvents();
        QTableWidget *table = w->valuesTable;
        // The header item keeps the full text, so any shortening happens only in painting and the
        // model still holds the real title.
        QCOMPARE(table->horizontalHeaderItem(1)->text(), title);
        QTableWidgetItem *figure = table->item(1, 1);
        QVERIFY(figure);
        QVERIFY(!figure->text().isEmpty());
        const QRect cell = table->visualItemRect(figure);
        const int textWidth = table->fontMetrics().horizontalAdvance(figure->text());
        // Right-aligned: the figure's own text lies at the cell's right end.
        QVERIFY2(cell.right() <= table->viewport()->width() && cell.right() - textWidth >= 0,
                 qPrintable(QStringLiteral("cell %1..%2, view %3").arg(cell.left()).arg(cell.right()).arg(table->viewport()->width())));
        QCOMPARE(table->horizontalHeaderItem(1)->toolTip(), title);
        // Across the branches, long names of organisations leave their figures and shares in sight.
        f.Db.Exec(QStringLiteral("UPDATE COMPANY SET NAME = ? WHERE COMPID = ?"),
                  {QStringLiteral("Северный завод металлоконструкций и строительных материалов"), f.Branch1});
        // The comparison runs over the branches of the chosen organisation, so the owner must be
        // selected in place of the branch the window opened on.
        Choose(w->branchBox, f.Owner);
        Choose(w->modeBox, int(TFormFigureDynamics::AcrossBranches));
        QCOMPARE(table->rowCount(), 3); // two branches and the total
        // The table as narrow as beside the chart of a window filling a screen of 1280 pixels.
        auto *splitter = w->findChild<QSplitter *>();
        QVERIFY(splitter);
        splitter->setSizes({900, 330});
        // The new widths reach the table's columns through the event loop; measured earlier, the
        // cells could still have their old places.
        QApplication::processEvents();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(table->columnCount(), 3);
        for (int r = 0; r < table->rowCount(); ++r) {
            // Column 2 holds the share. A row without one has nothing to keep in sight and is
            // passed over.
            QTableWidgetItem *share = table->item(r, 2);
            if (!share || share->text().isEmpty())
                continue;
            const QRect shown = table->visualItemRect(share);
            QVERIFY2(shown.right() <= table->viewport()->width()
                         && shown.right() - table->fontMetrics().horizontalAdvance(share->text()) >= 0,
                     qPrintable(QStringLiteral("share %1 at %2..%3, view %4").arg(share->text()).arg(shown.left())
                                    .arg(shown.right()).arg(table->viewport()->width())));
        }
        QVERIFY2(table->item(0, 0)->toolTip() == table->item(0, 0)->text() && !table->item(0, 0)->text().isEmpty(), qPrintable(table->item(0, 0)->text()));
    }

    // The register's popup item is the main window's command: it follows the command's state
    // and starts on the register's current entry (here the other branch's).
    void fromTheRegistersPopup()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        // Base 200 differs from the figures of the other entries, so the value checked at the end
        // can only come from this one.
        const int south = TTestData(f.Db).FilledEntry(f.Branch2, f.T, f.Feb, 200, QStringLiteral("N"));
        f.Dm->ReportList->Refresh();
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        auto *list = qobject_cast<TFormRepList *>(f.Child(QStringLiteral("FormRepList")));
        QVERIFY(list);
        QAction *item = list->dynamicsItem;
        QVERIFY(item);
        QVERIFY(list->popupMenu()->actions().contains(item));
        QVERIFY(f.LocateEntry(south));
        f.Main->UpdateActions();
        QCOMPARE(item->isEnabled(), f.Main->AFigureDynamics->isEnabled());
        QVERIFY(item->isEnabled());
        // The ampersand marks a menu's shortcut letter, which may differ between the two menus, so
        // it is removed before comparing.
        QCOMPARE(item->text().remove(QLatin1Char('&')), f.Main->AFigureDynamics->text().remove(QLatin1Char('&')));
        f.Main->AFigureDynamics->setEnabled(false);
        QVERIFY(!item->isEnabled());
        // A disabled action ignores trigger(), so the command is enabled again before the item is
        // used.
        f.Main->AFigureDynamics->setEnabled(true);
        item->trigger();
        QApplication::processEvents();
        auto *w = qobject_cast<TFormFigureDynamics *>(f.Child(QStringLiteral("FormFigureDynamics")));
        QVERIFY2(w, qPrintable(f.Errors.join('\n')));
        QCOMPARE(w->branchBox->currentData().toInt(), f.Branch2);
        QCOMPARE(w->Series().Points.last().PerId, f.Feb);
        QCOMPARE(w->Series().Points.last().Value.toDouble(), 200.0); // row 1, column 1 of the February entry
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    void fromTheDataWindowsCell()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        QVERIFY(f.LocateEntry(f.JanEntry));
        TDialogRequest open;
        open.DataSet = f.Dm->ReportList;
        open.Mode = 2;
        TDialogOpeners::Open(QStringLiteral("OpenFromRegister"), open);
        TFormRepData *data = TFormRepData::Instance();
        QVERIFY2(data, qPrintable(f.Errors.join('\n')));
        // The second row's second column.
        TrDBGrid *grid = data->mainGrid;
        const int column = grid->FieldColumn(QStringLiteral("COL2"));
        // The buffer is moved to the second row first, and the grid's current row follows it; the
        // next line keeps that row and changes only the column. In the other order the column
        // would be set on the old row.
        QVERIFY(f.Dm->RepBuffer->Locate(QStringLiteral("ROW"), f.T.RowIds[1]));
        grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), column));
        TFormFigureDynamics *w = Open(f);
        QVERIFY2(w, qPrintable(f.Errors.join('\n')));
        QCOMPARE(w->rowBox->currentData().toInt(), f.T.RowIds[1]);
        QCOMPARE(w->columnBox->currentData().toInt(), 2);
        QCOMPARE(w->branchBox->currentData().toInt(), f.Branch1);
        QCOMPARE(w->Series().Points.last().PerId, f.Jan);
        // Second row and second column of January's entry: 1 + 10 * 1 + 1 = 12.
        QCOMPARE(w->Series().Points.last().Value.toDouble(), 12.0);
    }

    void consolidationAndShares()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        QVERIFY(f.LocateEntry(f.JanEntry));
        TFormFigureDynamics *w = Open(f);
        QVERIFY(w);
        Choose(w->periodBox, f.Jan);
        w->countBox->setValue(2);
        Choose(w->scopeBox, int(TDynamicsScope::OwnerWithBranches));
        // The expected total is computed from the stored figures and not through the window. The
        // query has no condition on the branch, so any further January entry with this row would
        // raise it and break the comparison with 1001.
        const double sum = f.Db.Scalar(QStringLiteral("SELECT SUM(D.COL1) FROM REPDATA D JOIN REPORTLIST L ON L.DATAID = D.DATAID "
                                                      "WHERE L.PERIOD = ? AND D.\"ROW\" = ?"),
                                       {f.Jan, f.T.RowIds[0]})
                               .toDouble();
        QCOMPARE(sum, 1001.0);
        auto *line = qobject_cast<QLineSeries *>(w->Chart()->series().value(0));
        QVERIFY(line);
        // With two periods December has index 0 and January 1, so the consolidated figure lies at
        // x = 1.
        QCOMPARE(line->points().last(), QPointF(1, sum));
        QCOMPARE(line->name(), QStringLiteral("Уральская группа (АО) с филиалами"));
        // January across the owner's branches with their shares.
        Choose(w->branchBox, f.Owner);
        Choose(w->modeBox, int(TFormFigureDynamics::AcrossBranches));
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        // Of the total 1001, the first branch has 1 / 1001, or 0,1 % when rounded, and the second
        // 1000 / 1001, or 99,9 %; the categories below carry these shares.
        QCOMPARE(BarValues(w->Chart()), (QList<double>{1, 1000}));
        QCOMPARE(Categories(w->Chart()),
                 (QStringList{QStringLiteral("Северный филиал (ООО) (0,1 %)"), QStringLiteral("Южный филиал (ООО) (99,9 %)")}));
        QCOMPARE(w->valuesTable->item(2, 0)->text(), QStringLiteral("Итого"));
    }

    void savedAndHandedOver()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        QVERIFY(f.LocateEntry(f.JanEntry));
        TFormFigureDynamics *w = Open(f);
        QVERIFY(w);
        Choose(w->periodBox, f.Feb);
        w->countBox->setValue(2);
        QTemporaryDir dir;
        QString next;
        // The hook stands in for the file dialog and returns whatever next holds at the moment of
        // the click, as it captures the variable by reference. It belongs to the class and
        // outlives this test, so it is cleared below before next goes away. A check placed in
        // between could return early and leave it pointing at a dead variable.
        TPrintServices::SaveDialogHook = [&](QWidget *, const QString &, const QString &, const QString &, int *) {
            return next;
        };
        // The three clicks differ only in the file's suffix, which is what selects the picture's
        // format.
        for (const QString &suffix : {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("pdf")}) {
            next = dir.filePath(QStringLiteral("chart.") + suffix);
            w->saveChartButton->click();
        }
        next = dir.filePath(QStringLiteral("chart.xlsx"));
        w->xlsxButton->click();
        TPrintServices::SaveDialogHook = {};
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        const QImage png(dir.filePath(QStringLiteral("chart.png")));
        QVERIFY(!png.isNull());
        QVERIFY(png.width() > png.height());
        QFile svg(dir.filePath(QStringLiteral("chart.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QString svgText = QString::fromUtf8(svg.readAll());
        QVERIFY(svgText.contains(QStringLiteral("<svg")));
        QVERIFY(svgText.contains(QStringLiteral("Февраль 2026 года")));
        QProcess pdftotext;
        // The dash sends the text to standard output. Where the tool is absent or fails, the PDF's
        // text is not checked and the test goes on.
        pdftotext.start(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("chart.pdf")), QStringLiteral("-")});
        if (pdftotext.waitForFinished(30000) && pdftotext.exitCode() == 0) {
            const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
            QVERIFY2(text.contains(QStringLiteral("Январь 2026 года")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("Период")));
        }
        // The workbook: its values, and a native line chart over them.
        if (!SpreadsheetProbe::Available())
            QSKIP("python3-openpyxl is not installed");
        QString error;
        // The script reads the cell values through openpyxl but takes the chart from the raw XML
        // in the archive, to see the references as they were written. Column A must supply the
        // categories and column B the values; the sheet's name is accepted with or without quotes,
        // as both forms are valid in a reference.
        const QByteArray out = SpreadsheetProbe::Run(QStringLiteral(R"PY(
import sys, zipfile, openpyxl
path = sys.argv[1]
ws = openpyxl.load_workbook(path).active
for row in ws.iter_rows(values_only=True):
    if row[0] in ('Январь 2026 года', 'Февраль 2026 года'):
        print('value', row[0], row[1])
z = zipfile.ZipFile(path)
charts = [n for n in z.namelist() if n.startswith('xl/charts/chart')]
print('charts', len(charts))
xml = z.read(charts[0]).decode('utf-8')
print('line', '<c:lineChart>' in xml)
print('categories', "'Динамика'!$A$" in xml or 'Динамика!$A$' in xml)
print('values', "'Динамика'!$B$" in xml or 'Динамика!$B$' in xml)
print('series', 'Северный филиал' in xml)
)PY"),
                                                     {dir.filePath(QStringLiteral("chart.xlsx"))}, &error);
        // Empty output means the script did not get as far as printing, so its error text is
        // shown.
        QVERIFY2(!out.isEmpty(), qPrintable(error));
        const QString text = QString::fromUtf8(out);
        QVERIFY2(text.contains(QStringLiteral("value Январь 2026 года 1")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("value Февраль 2026 года 100")), qPrintable(text));
        for (const char *line : {"charts 1", "line True", "categories True", "values True", "series True"})
            QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));
    }
};

// Supplies main() with a QApplication and runs the private slots one by one; the helpers above are
// plain private functions and are not taken for tests. The moc file is included below because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestFormFigureDynamics)
#include "tst_formfiguredynamics.moc"
