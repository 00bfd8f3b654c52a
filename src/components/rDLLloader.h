#pragma once

// TrDLLloader loads a shared library by name, refuses it when its version is older than
// required or when it lacks required functions, hands out its functions' addresses, and tells
// its owner after loading and before unloading. Version strings are read from the library file
// without loading it (components/LibraryVersion.h).
//
// A name without a directory is looked for beside the program, then by the system's library
// search; a Windows-style name "eximp.dll" also finds "libeximp.so". Before loading, the file's
// headers are read (not mapped) and a file that is cut short, is no shared library or is built
// for another processor is refused. Refusals raise EDLLLoadError with the program's texts, naming
// the file by its real path.

#include "components/db/DBErrors.h"

#include <QLibrary>
#include <QObject>
#include <QStringList>

#include <functional>

class EDLLLoadError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EDLLLoadError"); }
};

class TrDLLloader : public QObject
{
    Q_OBJECT
public:
    explicit TrDLLloader(QObject *parent = nullptr);
    ~TrDLLloader() override;

    bool Active() const { return m_active; }
    // Loads or unloads; when loading fails Active stays false and the error propagates.
    void SetActive(bool active);

    QString LibraryName() const { return m_libraryName; }
    // Refused while the library is loaded; reads VersionInfo from the file.
    void SetLibraryName(const QString &name);

    QStringList RequiredProcs() const { return m_requiredProcs; }
    void SetRequiredProcs(const QStringList &procs) { m_requiredProcs = procs; }

    QString RequiredVersion() const { return m_requiredVersion; }
    // Takes the normal form; a malformed text is refused and the previous value stays.
    void SetRequiredVersion(const QString &version);

    // Lines name=value of the library file's version strings.
    QStringList VersionInfo() const { return m_versionInfo; }
    QString VersionValue(const QString &name) const;

    // The address of an exported function, or null when none is loaded or it has no such export.
    QFunctionPointer GetProc(const QString &name);

    // Runs a call into the loaded library. Whatever the library throws comes back as the
    // program's own EAnyError (title, the library's message, the class and text in the
    // description): an exception object whose code lives in the library must not outlive it.
    // The notifications run the same way, and a failing after-load notification releases the
    // library again before its error goes on.
    void Call(const std::function<void()> &call) const;

    std::function<void(TrDLLloader *sender)> AfterLoadLibrary;
    std::function<void(TrDLLloader *sender)> BeforeFreeLibrary;

    // The stored-form protocol: between BeginRead and EndRead, setting Active or LibraryName only
    // records the value; EndRead reads the version strings and loads when Active was set.
    void BeginRead() { m_reading = true; }
    void EndRead();

    quint32 LoadedVersionHigh() const { return m_versionHigh; }
    quint32 LoadedVersionLow() const { return m_versionLow; }
    // The file the library name refers to (empty when none is found).
    QString LibraryFile() const;

    // A version text split into the high and low numbers; false when malformed. An empty text is
    // well formed and gives 0.0.
    static bool ParseVersion(
        const QString &text, quint32 &high, quint32 &low, QString *normal = nullptr);
    // The normal form; raises EDLLLoadError "Ошибка формата версии библиотеки." when malformed.
    static QString NormalizeVersion(const QString &text);
    // The version strings of a library file, read from its bytes.
    static QStringList ReadVersionInfo(const QString &fileName);

protected:
    virtual void DoAfterLoad();
    virtual void DoBeforeFree();

private:
    void Load();
    void Unload();
    void ResetVersion();

    bool m_active = false;
    bool m_reading = false;
    QString m_libraryName;
    QStringList m_requiredProcs;
    QString m_requiredVersion;
    QStringList m_versionInfo;
    QLibrary m_library;
    bool m_loaded = false;
    quint32 m_versionHigh = 0;
    quint32 m_versionLow = 0;
};
