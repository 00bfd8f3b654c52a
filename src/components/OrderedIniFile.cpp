#include "components/OrderedIniFile.h"

#include <QFile>

TOrderedIniFile::TOrderedIniFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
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
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            // The section name runs to the last "]" of the line, so names may hold brackets.
            const qsizetype close = trimmed.lastIndexOf(u']');
            const QString name = (close > 0 ? trimmed.mid(1, close - 1) : trimmed.mid(1)).trimmed();
            current = const_cast<Section *>(FindSection(name));
            if (!current) {
                m_sections.append(Section { name, {} });
                current = &m_sections.last();
            }
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = trimmed.indexOf(u'=');
        QString key = (eq < 0 ? trimmed : trimmed.left(eq)).trimmed();
        QString value = eq < 0 ? QString() : trimmed.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        if (key.isEmpty())
            continue;
        bool duplicate = false;
        for (const Entry &e : std::as_const(current->Entries))
            if (e.Key.compare(key, Qt::CaseInsensitive) == 0)
                duplicate = true;
        if (!duplicate)
            current->Entries.append(Entry { key, value });
    }
}

const TOrderedIniFile::Section *TOrderedIniFile::FindSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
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
    if (const Section *s = FindSection(section))
        for (const Entry &e : s->Entries)
            if (e.Key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QString TOrderedIniFile::ReadString(
    const QString &section, const QString &key, const QString &defaultValue) const
{
    if (const Section *s = FindSection(section))
        for (const Entry &e : s->Entries)
            if (e.Key.compare(key, Qt::CaseInsensitive) == 0)
                return e.Value;
    return defaultValue;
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
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : defaultValue;
}
