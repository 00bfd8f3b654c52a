#pragma once

// A read-only ini file that keeps sections and keys in file order (QSettings sorts them).
// Names compare without regard to case; the first of duplicate sections or keys wins for
// reading, later duplicate sections add their keys to the first. Lines starting with ";" are
// comments; names and values are trimmed and a value in double quotes loses the quotes.
// The file is UTF-8 (a byte order mark is skipped). Reading and every look-up take time in
// proportion to the text (names are found through hash indexes), so a large file stays usable.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TOrderedIniFile
{
public:
    TOrderedIniFile() = default;
    // The program's ini files (the error rules among them) are some hundred kilobytes; a file
    // larger than this is not one of them and is not read.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    // Reads the file; a missing or unreadable file, or one over MaxFileSize, gives an empty ini.
    explicit TOrderedIniFile(const QString &fileName);

    static TOrderedIniFile FromText(const QString &text);

    bool Exists() const { return m_exists; }
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const; // key names in order
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QString ReadString(
        const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // "1", "true", "yes", "on" are true, "0", "false", "no", "off" false; anything else the
    // default.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

private:
    struct Entry
    {
        QString Key;
        QString Value;
    };
    struct Section
    {
        QString Name;
        QList<Entry> Entries;
        QHash<QString, qsizetype> KeyIndex; // case-folded key -> index in Entries
    };

    void Parse(const QString &text);
    const Section *FindSection(const QString &name) const;
    const Entry *FindEntry(const QString &section, const QString &key) const;

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // case-folded name -> index in m_sections
    bool m_exists = false;
};
