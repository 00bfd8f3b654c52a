/*
 * Reads a spreadsheet into a sparse table of cells, where a value is a finite double or a text and
 * empty cells are not stored. ReadSheetFile chooses by extension. An XLSX book is opened as a zip
 * archive; its relationships, sheet list and shared strings are read before the chosen worksheet,
 * because the worksheet's cells refer to them. A CSV file is decoded as UTF-8 and split by
 * ParseCsv, which leaves all values as texts. Both parsers check the size limits before they store
 * a cell, and any refusal leaves through Fail as an exception, so no half-read table is returned.
 */
#include "reports/SheetReader.h"

#include "components/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <memory>

namespace {

const QString kTitle = QStringLiteral("Загрузка из таблицы");
// A worksheet of a report is a few hundred kilobytes; a part far larger is not one of ours
// (or a compressed bomb), and is refused before it is unpacked.
constexpr zip_uint64_t kMaxPart = 64ull * 1024 * 1024;

// Being noreturn, it can end a branch of a function that has a result. An empty file name is
// allowed, for data that did not come from a file; the message then names none.
[[noreturn]] void Fail(const QString &fileName, const QString &what, const QString &details = QString())
{
    if (fileName.isEmpty())
        throw EAnyError(kTitle, QStringLiteral("Не удалось прочитать таблицу: %1").arg(what), details);
    throw EAnyError(kTitle, QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(fileName, what), details);
}

struct TZipCloser
{
    // zip_discard closes the archive without trying to write anything back, which suits one opened
    // for reading.
    void operator()(zip_t *z) const { zip_discard(z); }
};

// Holds the archive open over the caller's bytes and unpacks parts by name. The archive is closed
// by the destructor, also when Fail throws out of Read.
class TWorkbookFile
{
public:
    // 'data' must outlive the object.
    TWorkbookFile(const QByteArray &data, const QString &fileName)
        : m_fileName(fileName)
    {
        zip_error_t ze;
        zip_error_init(&ze);
        // The 0 tells libzip not to free the buffer. It does not copy the bytes either, hence the
        // demand on their lifetime.
        zip_source_t *source = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &ze);
        if (source)
            m_zip.reset(zip_open_from_source(source, ZIP_RDONLY, &ze));
        if (!m_zip) {
            // An opened archive owns its source; after a failed opening the source is still ours
            // to free.
            if (source)
                zip_source_free(source);
            // The text belongs to ze, so it is copied before zip_error_fini releases it.
            const QString details = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            Fail(fileName, QStringLiteral("это не книга Excel (XLSX)"), details);
        }
        zip_error_fini(&ze);
    }

    bool Has(const QString &name) const
    {
        // zip_name_locate gives -1 for an absent name. This serves parts a book may lack, while
        // Read treats absence as an error.
        return zip_name_locate(m_zip.get(), name.toUtf8().constData(), 0) >= 0;
    }

    QByteArray Read(const QString &name) const
    {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip.get(), n.constData(), 0, &st) != 0)
            Fail(m_fileName, QStringLiteral("в книге нет части \"%1\"").arg(name));
        // The unpacked size has to be known and within the limit before the buffer is allocated.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPart)
            Fail(m_fileName, QStringLiteral("часть \"%1\" книги слишком велика").arg(name));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> f(zip_fopen(m_zip.get(), n.constData(), 0), zip_fclose);
        if (!f)
            Fail(m_fileName, QStringLiteral("часть \"%1\" книги не открывается").arg(name),
                 QString::fromUtf8(zip_strerror(m_zip.get())));
        // Left uninitialised because the loop either fills it to the last byte or throws.
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_int64_t got = 0;
        while (got < zip_int64_t(st.size)) {
            // zip_fread may return fewer bytes than asked for, so reading goes on from where it
            // stopped. 0 before the stated size means a part cut short, a negative result an
            // error.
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

// To be called after a reading loop: atEnd() turns true on an error as well as at the end of the
// document, and hasError() tells the two apart.
void CheckXml(const QXmlStreamReader &xml, const QString &fileName, const QString &part)
{
    if (xml.hasError())
        Fail(fileName, QStringLiteral("часть \"%1\" книги повреждена").arg(part),
             QStringLiteral("%1 (строка %2, столбец %3)").arg(xml.errorString()).arg(xml.lineNumber()).arg(xml.columnNumber()));
}

// The text of <si> or <is>: its <t>, or the <t> of every rich-text run; phonetic runs left out.
QString ReadRichText(QXmlStreamReader &xml)
{
    // The reader stands on the opening tag, whose name is kept to know the matching end. Two runs
    // "Ито" and "го" come out as "Итого".
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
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
    // After an XML error the text may be cut short; the caller's CheckXml then refuses the part.
    return text;
}

// Excel's own sheet: 1 048 576 rows, 16 384 columns (A to XFD).
constexpr int kExcelRows = 1048576;
constexpr int kExcelColumns = 16384;

// "B12" -> column 1, row 11; false when malformed or beyond Excel's sheet.
bool CellRef(const QString &ref, int *row, int *column)
{
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    bool ok = false;
    *column = SheetColumnIndex(ref.left(i));
    const QStringView digits = QStringView(ref).mid(i);
    // The last row has seven digits, so longer numbers are refused without conversion. Seven
    // digits can still go beyond the sheet, such as 9999999, which ParseWorksheet checks itself.
    const int r = digits.size() <= 7 ? digits.toInt(&ok) : 0;
    *row = r - 1;
    // The isDigit test refuses "B+12", which toInt would accept. It comes last because without
    // digits ok is false and at(0) is not reached.
    return ok && *column >= 0 && r >= 1 && digits.at(0).isDigit();
}

QString CellName(int row, int column)
{
    // Widened before the 1 is added, so that the largest int does not overflow.
    return SheetColumnName(column) + QString::number(qint64(row) + 1);
}

// The range and the count of cells a sheet may hold; each refusal names its limit.
void CheckCellLimits(const QString &fileName, const TSheetCells &cells, int row, int column)
{
    // These limits are for filled cells: ParseWorksheet and ParseCsv come here with a value to
    // store, so empty cells further out do not make a file fail.
    if (row >= kMaxSheetRows)
        Fail(fileName, QStringLiteral("на листе больше %1 строк (ячейка %2); столько строк в отчете не бывает")
                           .arg(kMaxSheetRows).arg(CellName(row, column)));
    if (column >= kMaxSheetColumns)
        Fail(fileName, QStringLiteral("на листе заполнены графы дальше %1-й (%2, ячейка %3); столько граф в отчете не бывает")
                           .arg(kMaxSheetColumns).arg(SheetColumnName(kMaxSheetColumns - 1), CellName(row, column)));
    // At the full count a cell that already has a value may still be replaced, since that adds
    // none.
    if (cells.CellCount() >= kMaxSheetCells && cells.Cell(row, column).isNull())
        Fail(fileName, QStringLiteral("на листе больше %1 заполненных ячеек; столько в отчете не бывает").arg(kMaxSheetCells));
}

// A number that a figure can hold: NaN, infinities and values beyond a double stay texts, so
// the import lists them as cells that hold no number.
QVariant NumberOrText(const QString &raw)
{
    bool ok = false;
    const double d = raw.toDouble(&ok);
    return ok && std::isfinite(d) ? QVariant(d) : QVariant(raw);
}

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

const QMap<int, QVariant> &TSheetCells::RowCells(int row) const
{
    // A shared empty row lets the method return a reference for a row outside the table too. Do
    // not hold the reference over a SetCell, which may move or change the rows.
    static const QMap<int, QVariant> none;
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : none;
}

void TSheetCells::SetCell(int row, int column, const QVariant &value)
{
    if (value.isNull() || row < 0 || column < 0)
        return;
    // Rows grow up to the one written, and those skipped stay empty maps. A single cell far down
    // thus costs all the rows above it, which is why the callers check limits first.
    if (m_rows.size() <= row)
        m_rows.resize(row + 1);
    QMap<int, QVariant> &cells = m_rows[row];
    const auto it = cells.find(column);
    // Writing a cell again replaces its value and leaves the cell count as it is.
    if (it != cells.end()) {
        *it = value;
        return;
    }
    cells.insert(column, value);
    ++m_cells;
    m_columns = std::max(m_columns, column + 1);
}

// Letters are digits from 1 to 26 without a zero: "A" gives 0, "AA" gives 1 * 26 + 1 - 1 = 26,
// "XFD" gives 16383. Small letters count too; an empty text, more than three letters or any other
// character gives -1.
int SheetColumnIndex(const QString &letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return -1;
    int n = 0;
    for (QChar c : letters) {
        const QChar u = c.toUpper();
        if (u < QLatin1Char('A') || u > QLatin1Char('Z'))
            return -1;
        n = n * 26 + (u.unicode() - 'A' + 1);
    }
    return n - 1;
}

QString SheetColumnName(int index)
{
    QString out;
    // The inverse of SheetColumnIndex. For 27, n = 28 gives "B" and then n = 1 puts "A" in front:
    // "AB". A negative index gives an empty text.
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        out.prepend(QChar('A' + (n - 1) % 26));
    return out;
}

namespace {
// Declared ahead because ReadXlsxData calls it before its definition below.
TSheetCells ParseWorksheet(const QByteArray &data, const QStringList &strings, const QString &fileName, const QString &part);
}

TSheetCells ReadXlsx(const QString &fileName, const QString &preferredSheet)
{
    QFile f(fileName);
    if (!f.exists())
        Fail(fileName, QStringLiteral("файл не найден"));
    if (!f.open(QIODevice::ReadOnly))
        Fail(fileName, QStringLiteral("файл не открывается"), f.errorString());
    // Checked before readAll, so that an oversized file is not loaded into memory.
    if (f.size() > qint64(kMaxPart))
        Fail(fileName, QStringLiteral("файл больше %1 МБ").arg(kMaxPart / (1024 * 1024)));
    return ReadXlsxData(f.readAll(), fileName, preferredSheet);
}

TSheetCells ReadXlsxData(const QByteArray &data, const QString &fileName, const QString &preferredSheet)
{
    TWorkbookFile book(data, fileName);

    // Worksheets in book order, with their parts.
    QHash<QString, QString> targets;
    {
        // Read first, because the workbook names a sheet's part by relationship id and not by
        // path.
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
                // The attribute is written with a namespace prefix, as in r:id, so it is found by
                // its local name. An id without a relationship gives an empty part name, which
                // matters just for the chosen sheet.
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
                sheets << qMakePair(xml.attributes().value(QLatin1String("name")).toString(), targets.value(rid));
            }
        }
        CheckXml(xml, fileName, part);
    }
    if (sheets.isEmpty())
        Fail(fileName, QStringLiteral("в книге нет листов"));

    QStringList strings;
    const QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
    // The part is optional: a book with numbers or inline texts alone has none, and the list stays
    // empty.
    if (book.Has(sharedPart)) {
        QXmlStreamReader xml(book.Read(sharedPart));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                if (strings.size() >= kMaxSheetCells)
                    Fail(fileName, QStringLiteral("в книге больше %1 строк текста").arg(kMaxSheetCells));
                // Empty strings are added too, as cells refer to the list by position.
                strings << ReadRichText(xml);
            }
        }
        CheckXml(xml, fileName, sharedPart);
    }

    int chosen = 0;
    QStringList names;
    for (int i = 0; i < sheets.size(); ++i) {
        names << sheets.at(i).first;
        // The comparison ignores case. When no sheet has the wanted name the first one is read,
        // and the caller can tell by SheetName. The loop runs on to collect all the names.
        if (!preferredSheet.isEmpty() && sheets.at(i).first.compare(preferredSheet, Qt::CaseInsensitive) == 0)
            chosen = i;
    }
    const QString sheetName = sheets.at(chosen).first;
    const QString part = sheets.at(chosen).second;
    if (part.isEmpty())
        Fail(fileName, QStringLiteral("лист \"%1\" не найден в книге").arg(sheetName));
    TSheetCells out = ParseWorksheet(book.Read(part), strings, fileName, part);
    out.SheetName = sheetName;
    out.SheetNames = names;
    return out;
}

namespace {

TSheetCells ParseWorksheet(const QByteArray &data, const QStringList &strings, const QString &fileName, const QString &part)
{
    TSheetCells out;
    QXmlStreamReader xml(data);
    int row = -1;
    int lastColumn = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            // A row without its number follows the one before.
            const QString r = xml.attributes().value(QLatin1String("r")).toString();
            bool ok = true;
            // With the fifth row just read, row is 4, so an unnumbered one gets 4 + 2 = 6, counted
            // from 1. The wide type lets an excessive number be read and named in the refusal.
            const qint64 number = r.isEmpty() ? qint64(row) + 2 : r.toLongLong(&ok);
            if (!ok || number < 1)
                Fail(fileName, QStringLiteral("строка \"%1\" листа названа неверно").arg(r));
            if (number > kExcelRows)
                Fail(fileName, QStringLiteral("строка %1 лежит за пределами листа (в нем %2 строк)").arg(number).arg(kExcelRows));
            row = int(number - 1);
            // Cells without a reference start again from the first column.
            lastColumn = -1;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        // A cell without its reference follows the one before in its row.
        int cellRow = std::max(row, 0), column = lastColumn + 1;
        const QString ref = xml.attributes().value(QLatin1String("r")).toString();
        // A reference overrides the position counted so far, its row included.
        if (!ref.isEmpty() && !CellRef(ref, &cellRow, &column))
            Fail(fileName, QStringLiteral("ячейка \"%1\" листа названа неверно").arg(ref));
        // Still needed after CellRef, which lets through "ZZZ1" or a seven-digit row, and for
        // columns counted on without a reference.
        if (cellRow >= kExcelRows || column >= kExcelColumns)
            Fail(fileName, QStringLiteral("ячейка %1 лежит за пределами листа").arg(CellName(cellRow, column)));
        // Set before the value is looked at, so an empty cell also moves the place of the next one
        // without a reference.
        lastColumn = column;
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        QString raw;
        bool inlineText = false;
        // Runs to the cell's end tag. The text readers consume their own end tags, and a formula
        // is passed over: its stored result in <v> is what counts.
        while (!(xml.isEndElement() && xml.name() == QLatin1String("c")) && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("v"))
                raw = xml.readElementText();
            else if (xml.isStartElement() && xml.name() == QLatin1String("is")) {
                raw = ReadRichText(xml);
                inlineText = true;
            }
        }
        QVariant value;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = raw.toInt(&ok);
            // An index outside the shared list refuses the book, since an empty cell in its place
            // would hide a lost value.
            if (!ok || index < 0 || index >= strings.size())
                Fail(fileName, QStringLiteral("ячейка %1 ссылается на отсутствующую строку").arg(CellName(cellRow, column)));
            value = strings.at(index);
        } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") || inlineText) {
            // Stays a text even if it looks like a number; turning it into a figure is left to the
            // import.
            value = raw;
        } else if (type == QLatin1String("b")) {
            // Stored as a word, so that the import lists it as a non-number and does not take it
            // for 1 or 0.
            value = raw == QLatin1String("1") ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
        } else if (type == QLatin1String("e")) {
            value = raw;  // an error value: a text, so it shows as a non-number
        } else if (!raw.isEmpty()) {
            value = NumberOrText(raw);
        }
        // Cells that have formatting but no value end here, before the limits, and take no space.
        if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            continue;
        // Before SetCell, which would otherwise enlarge the table to the offending row.
        CheckCellLimits(fileName, out, cellRow, column);
        out.SetCell(cellRow, column, value);
    }
    // The loop ends on an XML error as well; the cells gathered until then are thrown away with
    // the exception.
    CheckXml(xml, fileName, part);
    return out;
}

} // namespace

// For a worksheet without its book. The part name serves error messages and nothing is opened by
// it.
TSheetCells ReadWorksheetXml(const QByteArray &xml, const QStringList &sharedStrings, const QString &fileName)
{
    return ParseWorksheet(xml, sharedStrings, fileName, QStringLiteral("xl/worksheets/sheet1.xml"));
}

TSheetCells ParseCsv(const QString &text, const QString &fileName)
{
    // The separator: ';' when the first records (a title line may stand alone) have one
    // outside quotes, else a tab, else ','.
    int semicolons = 0, tabs = 0, records = 0;
    bool inQuotes = false;
    // Looks at the text up to the twentieth line end outside quotes. A doubled quote flips the
    // flag twice and so leaves it as it was.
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
    // One semicolon outweighs any number of commas, as in "1,5;2,5", where the comma is the
    // decimal sign.
    const QChar sep = semicolons > 0 ? QLatin1Char(';') : tabs > 0 ? QLatin1Char('\t') : QLatin1Char(',');
    TSheetCells out;
    int row = 0, column = 0;
    bool rowStarted = false;
    QString field;
    bool quoted = false, wasQuoted = false;
    auto endField = [&] {
        // Spaces inside quotes are part of the value, those around a plain field are not. An empty
        // field is not stored but still moves the column on.
        const QString f = wasQuoted ? field : field.trimmed();
        if (!f.isEmpty()) {
            CheckCellLimits(fileName, out, row, column);
            out.SetCell(row, column, f);
        }
        ++column;
        rowStarted = true;
        field.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endField();
        // A blank line counts as a row too, so later rows keep their places.
        ++row;
        column = 0;
        rowStarted = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted field stands for one quote, and its second half
                // is skipped. A single one ends the quoted stretch.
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
            // A quote opens a quoted field just at its start, leading spaces aside, and those are
            // dropped. In a field like 5" it is an ordinary character.
            quoted = wasQuoted = true;
            field.clear();
        } else if (c == sep) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else if (c != QLatin1Char('\r')) {
            // A carriage return outside quotes is dropped, so CRLF and LF files give the same
            // rows.
            field += c;
        }
    }
    // Stores a last line without a line end. After a final line end nothing is pending, so no
    // extra row arises.
    if (!field.isEmpty() || rowStarted || wasQuoted)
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
    // The byte order mark belongs to the encoding and not to the first cell.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    // fromUtf8 puts this character where bytes are not valid UTF-8. A file in another encoding is
    // thus refused rather than read as garbled names.
    if (text.contains(QChar::ReplacementCharacter))
        Fail(fileName, QStringLiteral("текст не в кодировке UTF-8"));
    return ParseCsv(text, fileName);
}

TSheetCells ReadSheetFile(const QString &fileName, const QString &preferredSheet)
{
    // Goes by the last extension in any case of letters, so "Report.XLSX" is a book. The contents
    // are not looked at here, and preferredSheet has no effect on a text file.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xlsx"))
        return ReadXlsx(fileName, preferredSheet);
    if (ext == QLatin1String("csv") || ext == QLatin1String("txt"))
        return ReadCsv(fileName);
    Fail(fileName, QStringLiteral("читаются только книги Excel (.xlsx) и тексты CSV (.csv)"));
}
