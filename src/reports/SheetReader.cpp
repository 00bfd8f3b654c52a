/*
 * Turns an XLSX package or a CSV text into one grid of cells, choosing the reader by file
 * extension. For a workbook, the relationships part maps ids to part names, the workbook part
 * gives the sheet order, and the shared strings are loaded before the worksheet, whose shared text
 * cells hold only indexes into them. A CSV text is parsed in two passes: the first picks the
 * separator, the second splits the fields. Both paths keep blank rows in between, so a list
 * position equals a sheet row, and failures go through one throwing helper, so no partly filled
 * grid is returned.
 */
#include "reports/SheetReader.h"

#include "components/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace {

const QString kTitle = QStringLiteral("Загрузка из таблицы");
// A worksheet of a report is a few hundred kilobytes; a part far larger is not one of ours
// (or a compressed bomb), and is refused before it is unpacked.
constexpr zip_uint64_t kMaxPart = 64ull * 1024 * 1024;

// Being [[noreturn]], it can end a function that must return a value, as in ReadSheetFile, without
// a dummy return after it.
[[noreturn]] void Fail(const QString &fileName, const QString &what, const QString &details = QString())
{
    // The two-argument arg() fills both places at once, so a "%2" inside a file name stays as it
    // is instead of taking the error text.
    throw EAnyError(kTitle, QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(fileName, what), details);
}

// Deleter for the archive handle: zip_discard closes without writing anything back, which suits a
// book opened only for reading.
struct TZipCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};

// Owns the open archive for the length of one ReadXlsx call; parts are returned as whole byte
// arrays, so the XML readers do not depend on an open zip entry.
class TWorkbookFile
{
public:
    explicit TWorkbookFile(const QString &fileName)
        : m_fileName(fileName)
    {
        int error = 0;
        const QByteArray path = QFile::encodeName(fileName);
        m_zip.reset(zip_open(path.constData(), ZIP_RDONLY, &error));
        if (!m_zip) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, error);
            // The text belongs to the error object, so it is copied into a QString before
            // zip_error_fini releases it.
            const QString details = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            Fail(fileName, QStringLiteral("это не книга Excel (XLSX)"), details);
        }
    }

    bool Has(const QString &name) const
    {
        return zip_name_locate(m_zip.get(), name.toUtf8().constData(), 0) >= 0;
    }

    QByteArray Read(const QString &name) const
    {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip.get(), n.constData(), 0, &st) != 0)
            Fail(m_fileName, QStringLiteral("в книге нет части \"%1\"").arg(name));
        // The size is tested before the buffer is allocated; a part whose size the archive does
        // not state is refused as well, since the buffer and the read loop both rely on it.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPart)
            Fail(m_fileName, QStringLiteral("часть \"%1\" книги слишком велика").arg(name));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> f(zip_fopen(m_zip.get(), n.constData(), 0), zip_fclose);
        if (!f)
            Fail(m_fileName, QStringLiteral("часть \"%1\" книги не открывается").arg(name),
                 QString::fromUtf8(zip_strerror(m_zip.get())));
        // The buffer starts uninitialised; that holds only because the loop below either fills all
        // st.size bytes or throws.
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_int64_t got = 0;
        // zip_fread may deliver less than asked, so reading goes on from 'got'. Zero or a negative
        // count before the stated size is reached means a truncated or damaged part.
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n1 = zip_fread(f.get(), data.data() + got, st.size - zip_uint64_t(got));
            if (n1 <= 0)
                Fail(m_fileName, QStringLiteral("часть \"%1\" книги повреждена").arg(name),
                     QString::fromUtf8(zip_file_strerror(f.get())));
            got += n1;
        }
        return data;
    }

private:
    QString m_fileName;
    std::unique_ptr<zip_t, TZipCloser> m_zip;
};

// To be called after a reading loop: atEnd() is true on a syntax error as well as at the real end,
// so without this check a broken part would pass as a short one.
void CheckXml(const QXmlStreamReader &xml, const QString &fileName, const QString &part)
{
    if (xml.hasError())
        Fail(fileName, QStringLiteral("часть \"%1\" книги повреждена").arg(part),
             QStringLiteral("%1 (строка %2, столбец %3)").arg(xml.errorString()).arg(xml.lineNumber()).arg(xml.columnNumber()));
}

// The text of <si> or <is>: its <t>, or the <t> of every rich-text run; phonetic runs left out.
QString ReadRichText(QXmlStreamReader &xml)
{
    // Copied, because name() is a view into the reader and changes with the next token. The
    // element name also tells where to stop, so one function serves both <si> and <is>.
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    // Two runs with "Ко" and "д" give "Код". Malformed XML ends the loop with the text so far, and
    // the caller's CheckXml then throws.
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// "B12" -> column 1, row 11.
bool CellRef(const QString &ref, int *row, int *column)
{
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    // Both outputs are written even when the reference is bad, so they count only if the result is
    // true. "A0" gives row -1 and "12" gives column -1; both are refused.
    bool ok = false;
    *column = SheetColumnIndex(ref.left(i));
    *row = ref.mid(i).toInt(&ok) - 1;
    return ok && *column >= 0 && *row >= 0;
}

// Gives the name under which the archive stores the part, without a leading slash:
// "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both become "xl/worksheets/sheet1.xml".
QString ResolveTarget(const QString &target)
{
    // Targets are relative to xl/ unless absolute within the package.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QString t = target;
    while (t.startsWith(QStringLiteral("./")))
        t = t.mid(2);
    return QStringLiteral("xl/") + t;
}

} // namespace

int TSheetCells::ColumnCount() const
{
    int n = 0;
    for (const QVariantList &r : Rows)
        n = std::max(n, int(r.size()));
    return n;
}

int SheetColumnIndex(const QString &letters)
{
    // Three letters are enough for the last column of a sheet, XFD, and keep the sum below far
    // from int overflow.
    if (letters.isEmpty() || letters.size() > 3)
        return -1;
    int n = 0;
    for (QChar c : letters) {
        const QChar u = c.toUpper();
        if (u < QLatin1Char('A') || u > QLatin1Char('Z'))
            return -1;
        // Base 26 with digits 1 to 26 and no zero: "AB" gives 1, then 1 * 26 + 2 = 28, and the
        // final -1 makes it 27.
        n = n * 26 + (u.unicode() - 'A' + 1);
    }
    return n - 1;
}

QString SheetColumnName(int index)
{
    QString out;
    // The reverse of SheetColumnIndex. As there is no zero digit, 1 is taken off before each
    // division: 27 starts as n = 28, gives 'B', then n = 1 gives 'A'. A negative index gives an
    // empty name.
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        out.prepend(QChar('A' + (n - 1) % 26));
    return out;
}

TSheetCells ReadXlsx(const QString &fileName, const QString &preferredSheet)
{
    if (!QFileInfo::exists(fileName))
        Fail(fileName, QStringLiteral("файл не найден"));
    TWorkbookFile book(fileName);

    // Worksheets in book order, with their parts.
    QHash<QString, QString> targets;
    {
        const QString part = QStringLiteral("xl/_rels/workbook.xml.rels");
        QXmlStreamReader xml(book.Read(part));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship"))
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                               ResolveTarget(xml.attributes().value(QLatin1String("Target")).toString()));
        }
        CheckXml(xml, fileName, part);
    }
    QList<QPair<QString, QString>> sheets;
    {
        const QString part = QStringLiteral("xl/workbook.xml");
        QXmlStreamReader xml(book.Read(part));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
                QString rid;
                // The relationship id is written with a namespace prefix (r:id), and value() looks
                // up the qualified name, so the attribute is found by its local name, whatever the
                // prefix.
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
                // An id without a relationship leaves an empty part name. That fails later, and
                // only if this sheet is the one chosen.
                sheets << qMakePair(xml.attributes().value(QLatin1String("name")).toString(), targets.value(rid));
            }
        }
        CheckXml(xml, fileName, part);
    }
    if (sheets.isEmpty())
        Fail(fileName, QStringLiteral("в книге нет листов"));

    // Cells refer to these by position, so an empty <si> is appended too; skipping it would shift
    // every later text. A workbook without shared strings has no such part.
    QStringList strings;
    const QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
    if (book.Has(sharedPart)) {
        QXmlStreamReader xml(book.Read(sharedPart));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                strings << ReadRichText(xml);
        }
        CheckXml(xml, fileName, sharedPart);
    }

    TSheetCells out;
    // Stays 0, the first sheet, when no name is asked for or none matches.
    int chosen = 0;
    for (int i = 0; i < sheets.size(); ++i) {
        out.SheetNames << sheets.at(i).first;
        if (!preferredSheet.isEmpty() && sheets.at(i).first.compare(preferredSheet, Qt::CaseInsensitive) == 0)
            chosen = i;
    }
    out.SheetName = sheets.at(chosen).first;
    const QString part = sheets.at(chosen).second;
    if (part.isEmpty())
        Fail(fileName, QStringLiteral("лист \"%1\" не найден в книге").arg(out.SheetName));

    QXmlStreamReader xml(book.Read(part));
    int nextRow = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok) - 1;
            // The row number in the file counts from 1, the grid from 0. It serves cells that
            // carry no reference of their own.
            nextRow = ok && r >= 0 ? r : nextRow;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        int row = nextRow, column = -1;
        const QString ref = xml.attributes().value(QLatin1String("r")).toString();
        if (!ref.isEmpty() && !CellRef(ref, &row, &column))
            Fail(fileName, QStringLiteral("ячейка \"%1\" листа названа неверно").arg(ref));
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        QString raw;
        bool inlineText = false;
        // Reads to the closing </c>; an empty <c/> also reports an end element. The atEnd() test
        // stops the loop on broken XML, which would otherwise never reach </c>.
        while (!(xml.isEndElement() && xml.name() == QLatin1String("c")) && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("v"))
                raw = xml.readElementText();
            else if (xml.isStartElement() && xml.name() == QLatin1String("is")) {
                raw = ReadRichText(xml);
                inlineText = true;
            }
        }
        // The limits of the XLSX format, from 0: 1 048 576 rows and 16 384 columns.
        if (row > 1048575 || column > 16383)
            Fail(fileName, QStringLiteral("ячейка \"%1\" лежит за пределами листа").arg(ref));
        if (column < 0)
            column = out.Rows.value(row).size();
        QVariant value;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = raw.toInt(&ok);
            // A shared text cell with an empty or non-numeric index fails too, since toInt then
            // leaves ok false.
            if (!ok || index < 0 || index >= strings.size())
                Fail(fileName, QStringLiteral("ячейка \"%1\" ссылается на отсутствующую строку").arg(ref));
            value = strings.at(index);
        } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") || inlineText) {
            value = raw;
        } else if (type == QLatin1String("b")) {
            value = raw == QLatin1String("1") ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
        } else if (type == QLatin1String("e")) {
            value = raw;  // an error value: a text, so it shows as a non-number
        } else if (!raw.isEmpty()) {
            bool ok = false;
            const double d = raw.toDouble(&ok);
            value = ok ? QVariant(d) : QVariant(raw);
        }
        // Cells that carry only formatting are dropped here, before the grid grows, so a stored
        // row always ends in a filled cell.
        if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            continue;
        // Rows of a worksheet that holds a report are few; empty rows in between are kept so
        // that row numbers match what the user sees.
        if (row >= 100000)
            Fail(fileName, QStringLiteral("лист длиннее 100 000 строк"));
        while (out.Rows.size() <= row)
            out.Rows.append(QVariantList());
        QVariantList &cells = out.Rows[row];
        // For C12 this adds empty cells for A and B, if not there yet, and then C itself, so the
        // assignment below stays in range.
        while (cells.size() <= column)
            cells.append(QVariant());
        cells[column] = value;
    }
    CheckXml(xml, fileName, part);
    return out;
}

// Each filled field comes out as a QString, even "12"; unlike ReadXlsx, nothing is converted to a
// double here.
TSheetCells ParseCsv(const QString &text)
{
    // The separator: ';' when the first records (a title line may stand alone) have one
    // outside quotes, else a tab, else ','.
    int semicolons = 0, tabs = 0, records = 0;
    // A doubled quote inside a quoted field flips this twice and so leaves it unchanged.
    bool inQuotes = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && c == QLatin1Char('\n') && ++records >= 20)
            break;
        else if (!inQuotes && c == QLatin1Char(';'))
            ++semicolons;
        else if (!inQuotes && c == QLatin1Char('\t'))
            ++tabs;
    }
    // One semicolon is enough, however many tabs or commas there are: in "1,5;2" the comma is a
    // decimal sign and the fields are "1,5" and "2".
    const QChar sep = semicolons > 0 ? QLatin1Char(';') : tabs > 0 ? QLatin1Char('\t') : QLatin1Char(',');
    TSheetCells out;
    QVariantList row;
    QString field;
    bool quoted = false, wasQuoted = false;
    auto endField = [&] {
        // Spaces are kept only where quotes asked for them. An empty field becomes a null cell,
        // quoted or not.
        const QString f = wasQuoted ? field : field.trimmed();
        row << (f.isEmpty() ? QVariant() : QVariant(f));
        field.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endField();
        // "a;;" is stored as one cell. A blank line becomes an empty row and still takes its place
        // in the numbering.
        while (!row.isEmpty() && row.constLast().isNull())
            row.removeLast();
        out.Rows << row;
        row.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one, and the second is skipped: "a""b"
                // in quotes reads as a"b.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            // Quotes open a field only when nothing but blanks came before, and those blanks are
            // dropped; in 12" the quote is an ordinary character.
            quoted = wasQuoted = true;
            field.clear();
        } else if (c == sep) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            // Line feeds end a row; the carriage return of a Windows line end is dropped in the
            // next branch.
            endRow();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // Takes in a last line without a line feed. After a final line feed nothing is pending, so no
    // extra row appears; wasQuoted covers a text that ends in an empty quoted field.
    if (!field.isEmpty() || !row.isEmpty() || wasQuoted)
        endRow();
    return out;
}

TSheetCells ReadCsv(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        Fail(fileName, QStringLiteral("файл не открывается"), f.errorString());
    if (f.size() > qint64(kMaxPart))
        Fail(fileName, QStringLiteral("файл слишком велик"));
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    // fromUtf8 puts this character in place of invalid bytes, so Cyrillic text in Windows-1251 is
    // refused here instead of being imported garbled.
    if (text.contains(QChar::ReplacementCharacter))
        Fail(fileName, QStringLiteral("текст не в кодировке UTF-8"));
    return ParseCsv(text);
}

TSheetCells ReadSheetFile(const QString &fileName, const QString &preferredSheet)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xlsx"))
        return ReadXlsx(fileName, preferredSheet);
    if (ext == QLatin1String("csv") || ext == QLatin1String("txt"))
        return ReadCsv(fileName);
    Fail(fileName, QStringLiteral("читаются только книги Excel (.xlsx) и тексты CSV (.csv)"));
}
