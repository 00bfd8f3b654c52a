#include "components/OrderedIniFile.h"

#include <QFile>

TOrderedIniFile::TOrderedIniFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return;
    m_exists = true;
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    Parse(QString::fromUtf8(data));
}

TOrderedIniFile TOrderedIniFile::FromText(const QString &text)
{
    TOrderedIniFile ini;
    ini.m_exists = true;
    ini.Parse(text);
    return ini;
}

void TOrderedIniFile::Parse(const QString &text)
{
    Section *current = nullptr;
    qsizetype start = 0;
    // With "<=" the text after the last line break is handled too, even when it is empty; start
    // then becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(start, end - start);
        start = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            // The section name runs to the last "]" of the line, so names may hold brackets.
            const qsizetype close = trimmed.lastIndexOf(u']');
            // "[a[1]]" gives the name "a[1]". Without a closing bracket the rest of the line is
            // the name.
            const QString name
                = (close > 0 ? trimmed.mid(1, close - 1) : trimmed.mid(1)).trimmed().toString();
            const QString folded = name.toCaseFolded();
            const auto it = m_sectionIndex.constFind(folded);
            if (it != m_sectionIndex.constEnd()) {
                current = &m_sections[*it];
            } else {
                // The index is taken before the append, when the size equals the position the new
                // section will get.
                m_sectionIndex.insert(folded, m_sections.size());
                m_sections.append(Section { name, {}, {} });
                // Appending can move the list's storage, so the pointer is taken afresh after each
                // append and older ones must not be kept.
                current = &m_sections.last();
            }
            continue;
        }
        // Entries before the first section header belong nowhere and are dropped.
        if (!current)
            continue;
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c". A line without "="
        // becomes a key with an empty value.
        const qsizetype eq = trimmed.indexOf(u'=');
        const QString key = (eq < 0 ? trimmed : trimmed.left(eq)).trimmed().toString();
        QStringView value = eq < 0 ? QStringView() : trimmed.mid(eq + 1).trimmed();
        // The length check keeps a lone quote character as it is. Trimming came earlier, so blanks
        // inside the quotes survive.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        if (key.isEmpty())
            continue;
        const QString folded = key.toCaseFolded();
        if (current->KeyIndex.contains(folded))
            continue;
        current->KeyIndex.insert(folded, current->Entries.size());
        current->Entries.append(Entry { key, value.toString() });
    }
}

const TOrderedIniFile::Section *TOrderedIniFile::FindSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(name.toCaseFolded());
    // The pointer refers into m_sections and holds only while this object lives and its list is
    // unchanged.
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections.at(*it);
}

const TOrderedIniFile::Entry *TOrderedIniFile::FindEntry(
    const QString &section, const QString &key) const
{
    const Section *s = FindSection(section);
    if (!s)
        return nullptr;
    const auto it = s->KeyIndex.constFind(key.toCaseFolded());
    return it == s->KeyIndex.constEnd() ? nullptr : &s->Entries.at(*it);
}

QStringList TOrderedIniFile::ReadSections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names.append(s.Name);
    return names;
}

QStringList TOrderedIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = FindSection(section))
        for (const Entry &e : s->Entries)
            keys.append(e.Key);
    return keys;
}

bool TOrderedIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool TOrderedIniFile::ValueExists(const QString &section, const QString &key) const
{
    return FindEntry(section, key) != nullptr;
}

QString TOrderedIniFile::ReadString(
    const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry *e = FindEntry(section, key);
    // A key that is present with an empty value returns the empty string, not the default.
    return e ? e->Value : defaultValue;
}

bool TOrderedIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    if (!ValueExists(section, key))
        return defaultValue;
    const QString v = ReadString(section, key).trimmed().toLower();
    if (v == u"1" || v == u"true" || v == u"yes" || v == u"on")
        return true;
    if (v == u"0" || v == u"false" || v == u"no" || v == u"off")
        return false;
    // Other whole numbers count by being non-zero: "2" is true, "00" is false, and text such as
    // "maybe" gives the default.
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : defaultValue;
}
