// Qt's own dialogs in Russian: the buttons a message box shows, and those of the file and
// colour dialogs, once the program's translations are installed.

#include "components/MessageService.h"
#include "components/Translations.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QDate>
#include <QLocale>
#include <QMimeDatabase>
#include <QTest>

class tst_Translations : public QObject
{
    Q_OBJECT

public:
    // The system speaks English here, as on a machine set up in another language.
    static void initMain()
    {
        qputenv("LC_ALL", "C.UTF-8");
        qputenv("LANG", "en_US.UTF-8");
        qputenv("LANGUAGE", "en");
    }

private slots:
    void initTestCase();
    void cleanup();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void fileAndColourDialogs();
    void russianFormatsWhateverTheSystem();
};

void tst_Translations::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so missing catalogues give one message
    // with the directory instead of a series of wrong captions.
    QVERIFY2(InstallQtTranslations(),
        qPrintable(QStringLiteral("no Russian catalogues in ") + QtTranslationsDir()));
}

void tst_Translations::cleanup()
{
    // The callback set in messageBoxButtons captures that function's locals by reference, so it
    // must not stay installed once the function has returned.
    TMessageService::SetDialogAnswerer({});
}

void tst_Translations::messageBoxButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("Да");
    QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("Нет");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("Отмена");
    QTest::newRow("ok") << int(QMessageBox::Ok) << QStringLiteral("OK");
}

void tst_Translations::messageBoxButtons()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    // The box the service shows, as the user sees it; its mnemonic marks aside.
    QString shown;
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;
    TMessageService::SetDialogAnswerer([&](QDialog &dialog) {
        auto &box = static_cast<QMessageBox &>(dialog);
        QAbstractButton *b = box.button(QMessageBox::StandardButton(button));
        // With no such button, shown stays empty and the text comparison below fails for that data
        // row.
        if (!b)
            return int(QMessageBox::NoButton);
        shown = b->text().remove(QLatin1Char('&'));
        b->click();
        return box.result();
    });
    // The four buttons are offered together, so each data row finds its own in the same box.
    pressed = TMessageService::ShowMessageBox(QStringLiteral("Сохранить изменения?"),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
    QCOMPARE(shown, text);
    QCOMPARE(int(pressed), button);
}

void tst_Translations::fileAndColourDialogs()
{
    QFileDialog files;
    // A native dialog would have no QDialogButtonBox child for findChild to return.
    files.setOption(QFileDialog::DontUseNativeDialog);
    // Open mode gives the box an Open button; save mode would put Save in its place.
    files.setAcceptMode(QFileDialog::AcceptOpen);
    auto *box = files.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
        QStringLiteral("Отмена"));
    QCOMPARE(box->button(QDialogButtonBox::Open)->text().remove(QLatin1Char('&')),
        QStringLiteral("Открыть"));

    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    auto *colourButtons = colours.findChild<QDialogButtonBox *>();
    QVERIFY(colourButtons);
    QCOMPARE(colourButtons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
        QStringLiteral("Отмена"));
}

// Dates, numbers and file type names in the dialogs follow the program's Russian locale, not
// the system's.
void tst_Translations::russianFormatsWhateverTheSystem()
{
    QCOMPARE(QLocale::system().language() == QLocale::Russian, false);
    QCOMPARE(QLocale().language(), QLocale::Russian);
    QCOMPARE(QLocale().toString(QDate(2027, 1, 4), QStringLiteral("d MMM")), QStringLiteral("4 янв."));
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1\u00a0234,5"));
    // The file dialog's "Type" column: the shared MIME database's comment in Russian.
    const QString comment = QMimeDatabase().mimeTypeForName(QStringLiteral("text/csv")).comment();
    QVERIFY2(comment.contains(QStringLiteral("CSV")) && comment != QStringLiteral("CSV document"),
             qPrintable(comment));
}

QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
