#pragma once

// The settings store of the current user, in place of the system registry: keys are paths like
// the registry's ("Software\\Vesk\\Kestrum\\Grids"), values are strings, and value order is kept
// as written (a value written again keeps its place). Key and value names compare without regard
// to case and keep the case they were created with.
//
// The store is one text file in the registry editor's export format, under the user's XDG config
// directory ($XDG_CONFIG_HOME/Vesk/registry.reg), or where KV_REGISTRY_FILE points. Every change
// takes a lock file, re-reads the file, applies the change and replaces the file atomically, so
// two running programs (or two instances here) never lose each other's changes or leave a
// half-written file. Reads re-read the file when it changed on disk.
//
// Key paths here are relative to HKEY_CURRENT_USER; a leading "HKEY_CURRENT_USER\" or "HKCU\" is
// accepted and dropped. Failures to read or write the file raise EInOutError; a malformed import
// raises EInOutError naming the line, and changes nothing. So does an import beyond the limits
// below, and a change after which the store's file would be larger than it may be read.
//
// Reading, importing and saving take time in proportion to the text: keys and values are found
// through hash indexes of their case-folded names, the writer walks the tree without recursion.

#include "components/Errors.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

// The store's own file cannot be read as settings: which file, which line and why.
class ERegistryDamaged : public EInOutError
{
public:
    ERegistryDamaged(QString fileName, int line, QString reason);
    const QString &FileName() const { return m_fileName; }
    int Line() const { return m_line; }
    const QString &Reason() const { return m_reason; }

private:
    QString m_fileName;
    int m_line;
    QString m_reason;
};

class TRegistryStore
{
public:
    using Values = QList<QPair<QString, QString>>;

    explicit TRegistryStore(const QString &fileName = DefaultFileName());
    ~TRegistryStore();
    TRegistryStore(const TRegistryStore &) = delete;
    TRegistryStore &operator=(const TRegistryStore &) = delete;

    // KV_REGISTRY_FILE when set, else what SetDefaultFileName gave, else the XDG location.
    static QString DefaultFileName();
    static void SetDefaultFileName(const QString &fileName);
    QString FileName() const { return m_fileName; }

    static constexpr const char *RootName = "HKEY_CURRENT_USER";

    // The program's own settings are a few hundred kilobytes: a larger file (the store's or an
    // import) is not settings, and is refused before it is read (its text takes several times
    // its size in memory).
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    // The program's keys are a few levels deep (Software\Vesk\Kestrum\Grids\form); every key is
    // written with its whole path, so deep nesting multiplies the size of the store.
    static constexpr int MaxKeyDepth = 64;
    static constexpr int MaxKeyPathLength = 2048;  // characters, without the root's name
    // One line of the text after continuation lines are joined (a long value).
    static constexpr int MaxLineLength = 1024 * 1024;
    // The key path without root prefix and without empty parts, joined by "\".
    static QString NormalizeKey(const QString &key);

    bool KeyExists(const QString &key);
    void CreateKey(const QString &key);
    // Deletes the key with everything under it; false when it did not exist.
    bool DeleteKey(const QString &key);
    QStringList SubKeys(const QString &key);
    QStringList ValueNames(const QString &key);
    Values ReadValues(const QString &key);

    bool ValueExists(const QString &key, const QString &name);
    QString ReadString(
        const QString &key, const QString &name, const QString &defaultValue = QString());
    // Creates the key when needed.
    void WriteString(const QString &key, const QString &name, const QString &value);
    // Writes several values of one key in one change.
    void WriteValues(const QString &key, const Values &values);
    bool DeleteValue(const QString &key, const QString &name);

    // The key and everything under it in the registry editor's text format
    // ("Windows Registry Editor Version 5.00"); empty sections list when the key is missing.
    QString ExportText(const QString &key);
    // Writes ExportText to a file (UTF-8), atomically. False when the key does not exist.
    bool ExportFile(const QString &key, const QString &fileName);
    // Merges a .reg text into the store: sections create keys, values are written, "[-key]"
    // deletes a key and "name"=- a value. Only keys under HKEY_CURRENT_USER are accepted.
    void ImportText(const QString &text);
    // Reads a .reg file (UTF-8 or UTF-16 with byte order mark) and imports it.
    void ImportFile(const QString &fileName);

    // Reading a damaged store file raises ERegistryDamaged and changes nothing. This sets the
    // damaged file aside under a new name beside it (kept as it was) and starts a new file with
    // every setting that could still be read from it, skipping the damaged lines. Returns the
    // name the damaged file now has. Throws EInOutError when the files cannot be renamed or
    // written.
    QString SetAsideDamaged();

    struct Node;

private:
    template <class F> auto Modify(F &&change);
    void Reload(bool force);
    void Save();

    QString m_fileName;
    std::unique_ptr<Node> m_root;
    QDateTime m_loadedTime;
    qint64 m_loadedSize = -1;
};
