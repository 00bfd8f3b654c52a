/*
 * Writes entries as an XML document and reads such a document back into the same structures.
 * Reading is a single forward pass in which Read handles the root, ReadEntry one report and
 * ReadRow one row, each taking child elements from NextElement until its own end tag. The reader
 * is strict: unknown elements, stray text, repeated parts and malformed numbers stop it with an
 * EExImpError that gives the line, so a caller gets a complete list or none. The database is not
 * consulted here; whether a report, row or column exists is decided by the import.
 */
#include "ExImpFile.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace {

const QString kRoot = QStringLiteral("KestrumReportData");
// The reader compares this text exactly, so changing it makes it refuse all files written with the
// former value.
const QString kFormat = QStringLiteral("1");

// Seventeen significant digits are enough for any double to be read back as the same value; 0.1 is
// written as 0.10000000000000001.
QString NumberText(double value)
{
    return QString::number(value, 'g', 17);
}

// Only columns that have a value are written, so an empty cell is simply absent and stays
// different from a zero. The element's name tells the reader the kind of row.
void WriteRow(QXmlStreamWriter &xml, const TExImpRow &row, bool floating)
{
    xml.writeStartElement(floating ? QStringLiteral("FloatRow") : QStringLiteral("Row"));
    xml.writeAttribute(QStringLiteral("num"), QString::number(row.Num));
    if (floating)
        xml.writeAttribute(QStringLiteral("name"), row.Name);
    if (!row.Code.isEmpty())
        xml.writeAttribute(QStringLiteral("code"), row.Code);
    for (auto it = row.Values.cbegin(); it != row.Values.cend(); ++it) {
        xml.writeStartElement(QStringLiteral("Value"));
        xml.writeAttribute(QStringLiteral("col"), QString::number(it.key()));
        xml.writeCharacters(NumberText(it.value()));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Each reading method starts with the parser on its element's start tag and returns with it on the
// matching end tag. The loops depend on this: an end tag left unread would be taken for the end of
// the parent.
class TReader
{
public:
    explicit TReader(const QByteArray &data) : m_xml(data) {}
    explicit TReader(QIODevice *device) : m_xml(device) {}

    QList<TExImpEntry> Read()
    {
        if (!NextElement() || m_xml.name() != kRoot)
            Fail(QStringLiteral("Файл не является файлом данных отчетов."));
        const QString format = m_xml.attributes().value(QStringLiteral("format")).toString();
        if (format != kFormat)
            Fail(QStringLiteral("Неподдерживаемая версия формата файла \"%1\".").arg(format));
        QList<TExImpEntry> entries;
        // Ends at the closing tag of the root, because ReadEntry consumes everything up to the end
        // of its own Entry.
        while (NextElement()) {
            if (m_xml.name() != QStringLiteral("Entry"))
                Unexpected();
            entries.append(ReadEntry());
        }
        // Nothing but comments and white space after the document.
        while (!m_xml.atEnd())
            m_xml.readNext();
        CheckXml();
        if (entries.isEmpty())
            Fail(QStringLiteral("В файле нет данных отчетов."));
        return entries;
    }

private:
    // Moves to the next start element inside the current one; false at its end.
    bool NextElement()
    {
        // Comments and white space between the tags, such as the indentation made by Write, are
        // passed over; other text is an error. The parser is also at its end after a syntax error,
        // so CheckXml after the loop tells broken XML from a finished document.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace())
                Fail(QStringLiteral("Лишний текст \"%1\".").arg(m_xml.text().toString().trimmed()));
        }
        CheckXml();
        return false;
    }

    void CheckXml()
    {
        if (m_xml.hasError())
            Fail(QStringLiteral("Ошибка формата XML: %1.").arg(m_xml.errorString()));
    }

    // The line is where the parser stands now, which can be past the start of the faulty element.
    // The text is filled in last, so a percent sign in something quoted from the file is not taken
    // for a placeholder.
    [[noreturn]] void Fail(const QString &text)
    {
        throw EExImpError(QStringLiteral("Ошибка в файле данных (строка %1):\n%2")
                              .arg(m_xml.lineNumber())
                              .arg(text));
    }

    [[noreturn]] void Unexpected()
    {
        Fail(QStringLiteral("Неизвестный элемент <%1>.").arg(m_xml.name().toString()));
    }

    // Reads from the current start tag, so it has to be called before the parser moves on. For an
    // optional attribute, a missing one and an empty one both give an empty text.
    QString Attr(const char *name, bool required = true)
    {
        const QString key = QString::fromLatin1(name);
        if (required && !m_xml.attributes().hasAttribute(key))
            Fail(QStringLiteral("У элемента <%1> нет атрибута \"%2\".").arg(m_xml.name().toString(), key));
        return m_xml.attributes().value(key).toString();
    }

    QDate DateAttr(const char *name)
    {
        const QString text = Attr(name);
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            Fail(QStringLiteral("Неверная дата \"%1\".").arg(text));
        return date;
    }

    // Both bounds are allowed values. Text that is empty, not a number or too large for an int
    // fails the conversion and is refused like a value out of range.
    int IntAttr(const char *name, int low, int high)
    {
        const QString text = Attr(name);
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < low || value > high)
            Fail(QStringLiteral("Неверное значение \"%1\" атрибута \"%2\".").arg(text, QString::fromLatin1(name)));
        return value;
    }

    // For elements that hold attributes only. It also consumes their end tag, which the loop in
    // ReadEntry would otherwise take for the end of the entry.
    void SkipToEnd()
    {
        if (NextElement())
            Unexpected();
    }

    TExImpEntry ReadEntry()
    {
        TExImpEntry entry;
        // Template, Period and Organisation may come in any order but only once: with its flag
        // set, a second one matches no branch and ends in Unexpected.
        bool haveTemplate = false, havePeriod = false, haveOrganisation = false, haveRows = false;
        QSet<int> rowNumbers;
        while (NextElement()) {
            const auto name = m_xml.name();
            if (name == QStringLiteral("Template") && !haveTemplate) {
                entry.TemplateCode = Attr("code", false).trimmed();
                entry.TemplateName = Attr("name", false).trimmed();
                if (entry.TemplateCode.isEmpty() && entry.TemplateName.isEmpty())
                    Fail(QStringLiteral("Не указан код или название отчета."));
                haveTemplate = true;
                SkipToEnd();
            } else if (name == QStringLiteral("Period") && !havePeriod) {
                entry.PeriodName = Attr("name", false);
                entry.PeriodFirst = DateAttr("first");
                entry.PeriodLast = DateAttr("last");
                // Equal dates are accepted, as a period of one day.
                if (entry.PeriodLast < entry.PeriodFirst)
                    Fail(QStringLiteral("Конец периода раньше его начала."));
                havePeriod = true;
                SkipToEnd();
            } else if (name == QStringLiteral("Organisation") && !haveOrganisation) {
                entry.OrganisationName = Attr("name").trimmed();
                entry.OrganisationInn = Attr("inn", false).trimmed();
                if (entry.OrganisationName.isEmpty())
                    Fail(QStringLiteral("Не указано название организации."));
                haveOrganisation = true;
                SkipToEnd();
            } else if (name == QStringLiteral("Row") || name == QStringLiteral("FloatRow")) {
                const bool floating = name == QStringLiteral("FloatRow");
                // The first row fixes the kind for the whole entry, and a later row of the other
                // kind is refused. Without rows the kind stays at its default, so it says nothing
                // about the template.
                if (haveRows && floating != entry.FloatRows)
                    Fail(QStringLiteral("Строки <Row> и <FloatRow> в одном отчете."));
                entry.FloatRows = floating;
                haveRows = true;
                TExImpRow row = ReadRow(floating);
                if (rowNumbers.contains(row.Num))
                    Fail(QStringLiteral("Строка %1 указана дважды.").arg(row.Num));
                rowNumbers.insert(row.Num);
                entry.Rows.append(row);
            } else {
                Unexpected();
            }
        }
        // Can be checked only at the end of the entry, since the order of its parts is free.
        if (!haveTemplate || !havePeriod || !haveOrganisation)
            Fail(QStringLiteral("В отчете не указаны отчет, период или организация."));
        return entry;
    }

    TExImpRow ReadRow(bool floating)
    {
        TExImpRow row;
        // Numbers of fixed rows may start at 0, those of floating rows start at 1.
        row.Num = IntAttr("num", floating ? 1 : 0, std::numeric_limits<int>::max());
        row.Code = Attr("code", false);
        if (floating)
            row.Name = Attr("name", false);
        while (NextElement()) {
            if (m_xml.name() != QStringLiteral("Value"))
                Unexpected();
            const int col = IntAttr("col", 1, kExImpMaxColumns);
            if (row.Values.contains(col))
                Fail(QStringLiteral("Графа %1 строки %2 указана дважды.").arg(col).arg(row.Num));
            // Moves the parser to the end tag of Value, so the column had to be read before it. A
            // nested element sets a parser error, which CheckXml then reports.
            const QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
            CheckXml();
            bool ok = false;
            const double value = text.toDouble(&ok);
            // The conversion accepts words such as "inf" and "nan", so finiteness is tested
            // separately. An empty Value fails the conversion and is refused, not read as 0.
            if (!ok || !std::isfinite(value))
                Fail(QStringLiteral("Неверное число \"%1\" в графе %2 строки %3.").arg(text).arg(col).arg(row.Num));
            row.Values.insert(col, value);
        }
        return row;
    }

    QXmlStreamReader m_xml;
};

} // namespace

QByteArray TExImpFile::Write(const QList<TExImpEntry> &entries)
{
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("format"), kFormat);
    // For information only: Read checks the format and does not look at the program's version.
    xml.writeAttribute(QStringLiteral("program"), QStringLiteral(KV_VERSION));
    for (const TExImpEntry &entry : entries) {
        xml.writeStartElement(QStringLiteral("Entry"));
        xml.writeStartElement(QStringLiteral("Template"));
        // Code and name are both written even when empty; the reader needs only one of them to be
        // filled.
        xml.writeAttribute(QStringLiteral("code"), entry.TemplateCode);
        xml.writeAttribute(QStringLiteral("name"), entry.TemplateName);
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("Period"));
        xml.writeAttribute(QStringLiteral("name"), entry.PeriodName);
        xml.writeAttribute(QStringLiteral("first"), entry.PeriodFirst.toString(Qt::ISODate));
        xml.writeAttribute(QStringLiteral("last"), entry.PeriodLast.toString(Qt::ISODate));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("Organisation"));
        xml.writeAttribute(QStringLiteral("name"), entry.OrganisationName);
        if (!entry.OrganisationInn.isEmpty())
            xml.writeAttribute(QStringLiteral("inn"), entry.OrganisationInn);
        xml.writeEndElement();
        for (const TExImpRow &row : entry.Rows)
            WriteRow(xml, row, entry.FloatRows);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

QList<TExImpEntry> TExImpFile::Read(const QByteArray &data)
{
    // Tested first so that a blank file gets a plain message instead of the parser's complaint
    // about a missing document.
    if (data.trimmed().isEmpty())
        throw EExImpError(QStringLiteral("Ошибка в файле данных (строка 1):\nФайл пуст."));
    return TReader(data).Read();
}

void TExImpFile::SaveToFile(const QString &fileName, const QList<TExImpEntry> &entries)
{
    // The data goes to a temporary file that replaces the target only in commit. If writing fails
    // or the function throws before that, an existing file of this name keeps its former content.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EExImpError(QStringLiteral("Не удается создать файл \"%1\":\n%2").arg(fileName, file.errorString()));
    const QByteArray data = Write(entries);
    if (file.write(data) != data.size() || !file.commit())
        throw EExImpError(QStringLiteral("Не удается записать файл \"%1\":\n%2").arg(fileName, file.errorString()));
}

QList<TExImpEntry> TExImpFile::Read(QIODevice *device)
{
    // Peeking leaves the data in the device for the parser. Only a device of at most 4096 bytes
    // has been seen whole this way; a larger one that merely begins with blanks goes on to the
    // parser. The empty array brings up the "file is empty" error of the other overload.
    if (device->peek(4096).trimmed().isEmpty() && device->size() <= 4096)
        return Read(QByteArray());
    return TReader(device).Read();
}

QList<TExImpEntry> TExImpFile::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EExImpError(QStringLiteral("Не удается открыть файл \"%1\":\n%2").arg(fileName, file.errorString()));
    // Checked before parsing, so that a large file picked by mistake is refused at once. A file of
    // exactly the limit is still read.
    if (file.size() > kExImpMaxFileSize)
        throw EExImpError(QStringLiteral("Файл \"%1\" больше %2 МБ: это не файл данных отчетов.")
                              .arg(fileName)
                              .arg(kExImpMaxFileSize / (1024 * 1024)));
    return Read(&file);
}
