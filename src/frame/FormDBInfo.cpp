/*
 * Shows the properties of the program's database connection and starts the console tool that
 * updates its structure. The constructor fills the labels from the connection and its alias, and
 * Refresh then adds what ReadDBVersion finds. DBUpdateClick asks for a script and hands program,
 * parameters and environment to the launcher. The launcher's OnFinished leads to LauncherFinished,
 * which reads the version again and closes the window. The labels also serve as storage: Refresh
 * rebuilds the type text from its own label, and the update takes the alias from DBName.
 */
#include "frame/FormDBInfo.h"

#include "ui_FormDBInfo.h"

#include "components/Guard.h"
#include "components/Launcher.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/AliasFile.h"
#include "components/db/Database.h"
#include "frame/AppSettings.h"
#include "frame/DBVersion.h"
#include "frame/DialogHelp.h"
#include "model/DbSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QProcessEnvironment>
#include <QShortcut>
#include <QStyle>

// The window keeps a plain pointer to the database and does not own it, so the connection must
// outlive the window. The launcher belongs to the window.
TFormDBInfo::TFormDBInfo(TDatabase *database, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormDBInfo>())
    , m_database(database)
    , m_launcher(std::make_unique<TLauncher>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FormDBInfo"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    SetHelpFile(this, AppSettings::CommonHelpFile());
    SetHelpContext(this, 30200);
    ui->DBUpdate->setIcon(TResources::LoadGlyph(QStringLiteral("RDBN_REFRESH"), 1));
    ui->OKBtn->setIcon(TResources::LoadGlyph(QStringLiteral("BBOK"), 2));
    ui->HelpBtn->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));

    m_launcher->setObjectName(QStringLiteral("Launcher"));
    m_launcher->ConsoleTitle = QStringLiteral("Обновление структуры БД");
    // The callback holds this window; that works because the launcher is a member and is destroyed
    // with it.
    m_launcher->OnFinished = [this](TLauncher *) { Guarded([this] { LauncherFinished(); }, this); };

    // OK is both the default and the cancel button.
    ConnectGuarded(ui->OKBtn, &QPushButton::clicked, this, [this] { accept(); });
    ConnectGuarded(ui->HelpBtn, &QPushButton::clicked, this, [this] { ShowWindowHelp(this); });
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    ConnectGuarded(help, &QShortcut::activated, this, [this] { ShowWindowHelp(this); });
    ConnectGuarded(ui->DBUpdate, &QToolButton::clicked, this, &TFormDBInfo::DBUpdateClick);

    if (m_database && m_database->Connected()) {
        ui->DBName->setText(m_database->AliasName());
        TAliasInfo alias;
        // When the alias is not found, type, path and user keep the texts of the form, and Refresh
        // still runs. The driver has to be set before Refresh, which appends the database code to
        // it.
        if (FindAlias(m_database->AliasName(), &alias)) {
            ui->DBType->setText(alias.Driver);
            ui->DBPath->setText(alias.ServerName);
            ui->DBUser->setText(alias.UserName);
        }
        Refresh();
    }
    ui->DBUpdate->setEnabled(m_database && m_database->Connected());
    adjustSize();
}

// Defined here because the header only forward-declares the Ui class and TLauncher, and unique_ptr
// needs the complete types to delete them.
TFormDBInfo::~TFormDBInfo() = default;

QLabel *TFormDBInfo::DBType() const
{
    return ui->DBType;
}
QLabel *TFormDBInfo::DBPath() const
{
    return ui->DBPath;
}
QLabel *TFormDBInfo::DBVer() const
{
    return ui->DBVer;
}
QLabel *TFormDBInfo::DBName() const
{
    return ui->DBName;
}
QLabel *TFormDBInfo::DBUser() const
{
    return ui->DBUser;
}
QToolButton *TFormDBInfo::DBUpdate() const
{
    return ui->DBUpdate;
}

// Called from the constructor and again after an update, so it must give the same result when
// repeated. A null database takes the same path as a failed read, through the exception.
void TFormDBInfo::Refresh()
{
    try {
        if (!m_database)
            throw EDatabaseError(QStringLiteral("Нет подключенной базы данных."));
        ReadDBVersion(*m_database);
        QString type = ui->DBType->text();
        // Cuts off the code added by an earlier call before adding the current one: "X, A" becomes
        // "X" and then "X, B". Without the cut a second call would give "X, A, B".
        const qsizetype cut = type.indexOf(QStringLiteral(", "));
        if (cut >= 0)
            type = type.left(cut);
        ui->DBType->setText(type + QStringLiteral(", ") + DBCodeValue);
        QString version = DBVersionValue;
        // Above zero the counter is shown as progress towards the next version: 5 adds "[5
        // команд(ы)]", while 0 leaves the bare version.
        if (DBCounterValue > 0)
            version
                += QStringLiteral(", переход на след. версию [%1 команд(ы)]").arg(DBCounterValue);
        ui->DBVer->setText(version);
    } catch (...) {
        // The window shows what it can; a database it cannot read has an unknown version.
        ui->DBVer->setText(QStringLiteral("Неизвестна"));
    }
}

QString TFormDBInfo::ConsoleProgram()
{
    return QDir(AppSettings::ToolsDir()).filePath(QStringLiteral("kvconsole"));
}

QString TFormDBInfo::ConsoleParameters(
    const QString &scriptFile, const QString &alias, const QString &user)
{
    // Wraps a value in quotes so that spaces do not split it, and triples the quotes inside: a"b
    // becomes "a"""b". QProcess::splitCommand reads three quotes in a row as one literal quote.
    auto quoted = [](QString text) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    // One arg call with three values fills all places in a single pass, so a "%2" inside a file
    // name stays as it is. Chained arg calls would replace it.
    return QStringLiteral("r %1 -alias %2 -user %3 -v")
        .arg(quoted(scriptFile), quoted(alias), quoted(user));
}

// Runs nothing when the file dialog is cancelled or when the database is a local file. The version
// is not read here but in LauncherFinished, once the tool has ended.
void TFormDBInfo::DBUpdateClick()
{
    if (!m_database)
        return;
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("rsql"));
    dialog.setNameFilters(
        { QStringLiteral("rSQL скрипты (*.rSql *.rsql)"), QStringLiteral("Все файлы (*)") });
    dialog.setSizeGripEnabled(true);
    if (TMessageService::ExecDialog(dialog) != QDialog::Accepted
        || dialog.selectedFiles().isEmpty())
        return;
    const QString script = dialog.selectedFiles().first();

    // The embedded engine opens a local database file for one process only: the console tool
    // cannot update it while this program holds it open. Say so instead of running a tool that
    // can only fail.
    if (TDbSchema::IsLocalPath(m_database->ServerName())) {
        // The message spells out the same command that would have been run, built by the same two
        // functions, so the user can copy it. The password is not part of it.
        TMessageService::ShowMessageBox(
            QStringLiteral(
                "Локальная база данных открыта программой, и консольная программа не может ее "
                "обновить.\nЗакройте программу и выполните:\n%1 %2")
                .arg(ConsoleProgram(),
                    ConsoleParameters(script, ui->DBName->text(),
                        m_database->ParamValue(QStringLiteral("USER NAME")))),
            QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton, QString(), this);
        return;
    }

    m_launcher->ProgramName = ConsoleProgram();
    // The user name comes from the connection's parameters, not from the DBUser label, which shows
    // the alias's setting.
    m_launcher->Parameters = ConsoleParameters(
        script, ui->DBName->text(), m_database->ParamValue(QStringLiteral("USER NAME")));
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    // Drops an inherited ISC_PASSWORD first, so that the list holds a single entry for it, the
    // connection's own password. The rest of the system environment is passed on unchanged.
    environment.erase(
        std::remove_if(environment.begin(), environment.end(),
            [](const QString &line) { return line.startsWith(QStringLiteral("ISC_PASSWORD=")); }),
        environment.end());
    environment.append(
        QStringLiteral("ISC_PASSWORD=") + m_database->ParamValue(QStringLiteral("PASSWORD")));
    m_launcher->Environment = environment;
    m_launcher->Execute();
}

// Refresh handles its own errors, so the window closes even when the version cannot be read.
void TFormDBInfo::LauncherFinished()
{
    Refresh();
    accept();
}
