#pragma once

// The database properties window: type, path, version, alias and user of the connected
// database, and the update of its structure by the console tool with a script file.

#include <QDialog>

#include <memory>

class QLabel;
class QToolButton;
class TDatabase;
class TLauncher;
namespace Ui {
class TFormDBInfo;
}

class TFormDBInfo : public QDialog
{
    Q_OBJECT

public:
    // database: the program's connection; nothing is shown when it is null or not connected.
    explicit TFormDBInfo(TDatabase *database, QWidget *parent = nullptr);
    ~TFormDBInfo() override;

    QLabel *DBType() const;
    QLabel *DBPath() const;
    QLabel *DBVer() const;
    QLabel *DBName() const;
    QLabel *DBUser() const;
    QToolButton *DBUpdate() const;
    TLauncher *Launcher() const { return m_launcher.get(); }

    // Reads the version again; any failure shows "Неизвестна" and is not reported.
    void Refresh();
    // Asks for a script and runs the console tool with it.
    void DBUpdateClick();
    // The console program has ended: refresh and close.
    void LauncherFinished();

    // The console tool beside this program, and its parameters for a script; the password goes
    // in the environment (ISC_PASSWORD), never on the command line.
    static QString ConsoleProgram();
    static QString ConsoleParameters(
        const QString &scriptFile, const QString &alias, const QString &user);

private:
    std::unique_ptr<Ui::TFormDBInfo> ui;
    TDatabase *m_database;
    std::unique_ptr<TLauncher> m_launcher;
};
