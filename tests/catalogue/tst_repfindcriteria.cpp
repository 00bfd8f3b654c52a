// The register search's filter text, description and caption, for every combination of choices.

#include "catalogue/RepFindCriteria.h"

#include <QTest>

// Two data-driven pairs: each _data slot fills a table, and Qt Test runs the slot of the same name
// once per row, with QFETCH taking the columns by name. texts sets the public fields of a fresh
// criteria object and compares the two strings it builds; caption calls a static function and
// needs no object. The pairs share no state, so rows can be added or reordered freely.
class TestRepFindCriteria : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<QVariant>("branch");
        QTest::addColumn<QVariant>("report");
        QTest::addColumn<QVariant>("period");
        QTest::addColumn<bool>("unchecked");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("description");

        // An invalid QVariant means that no choice was made; the expected filter and description
        // then leave that part out.
        const QVariant none;
        QTest::newRow("nothing chosen: whole register") << none << none << none << false << QString() << QString();
        QTest::newRow("branch only") << QVariant(3) << none << none << false << "(BRANCH=3)" << "ООО \"Север\"";
        QTest::newRow("template only") << none << QVariant(12) << none << false << "(REPORT=12)" << "Ф1 Баланс";
        QTest::newRow("period only") << none << none << QVariant(7) << false << "(PERIOD=7)" << "за январь 2026 года";
        // The blank belongs to the word, not to the separator: other parts are joined by a bare
        // comma, so only this one reads ", НЕпроверенные" after a period.
        QTest::newRow("only unchecked: one blank before the word")
            << none << none << none << true << "(STATUS<>'1')" << " НЕпроверенные";
        QTest::newRow("branch and template") << QVariant(3) << QVariant(12) << none << false
                                             << "(BRANCH=3)AND(REPORT=12)" << "ООО \"Север\",Ф1 Баланс";
        // The order is fixed as branch, report, period, status. Conditions are joined by AND
        // without blanks.
        QTest::newRow("all four") << QVariant(3) << QVariant(12) << QVariant(7) << true
                                  << "(BRANCH=3)AND(REPORT=12)AND(PERIOD=7)AND(STATUS<>'1')"
                                  << "ООО \"Север\",Ф1 Баланс,за январь 2026 года, НЕпроверенные";
        QTest::newRow("period and unchecked") << none << none << QVariant(7) << true
                                              << "(PERIOD=7)AND(STATUS<>'1')" << "за январь 2026 года, НЕпроверенные";
    }

    void texts()
    {
        QFETCH(QVariant, branch);
        QFETCH(QVariant, report);
        QFETCH(QVariant, period);
        QFETCH(bool, unchecked);
        QFETCH(QString, filter);
        QFETCH(QString, description);

        TRepFindCriteria c;
        c.Branch = branch;
        // The names are filled in for every row, even where the key is invalid, so the "nothing
        // chosen" row shows that the key decides whether a name appears in the description.
        c.BranchName = QStringLiteral("ООО \"Север\"");
        c.Report = report;
        c.ReportName = QStringLiteral("Ф1 Баланс");
        c.Period = period;
        c.PeriodName = QStringLiteral("за январь 2026 года");
        c.OnlyUnchecked = unchecked;
        QCOMPARE(c.FilterText(), filter);
        QCOMPARE(c.Description(), description);
    }

    void caption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");

        const QString base = QStringLiteral("Введены данные для отчетов");
        QTest::newRow("first search") << base << "Ф1" << base + " - Ф1";
        // The incoming caption still carries the previous suffix; the result must end in " - Ф2",
        // not " - Ф1 - Ф2".
        QTest::newRow("a later search replaces the suffix") << base + " - Ф1" << "Ф2" << base + " - Ф2";
        QTest::newRow("empty description: base caption only") << base + " - Ф1" << QString() << base;
        QTest::newRow("description with its own dash is kept whole")
            << base << "А - Б" << base + " - А - Б";
    }

    void caption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, description);
        QFETCH(QString, expected);
        QCOMPARE(TRepFindCriteria::CaptionWith(caption, description), expected);
    }
};

// The class is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestRepFindCriteria)
#include "tst_repfindcriteria.moc"
