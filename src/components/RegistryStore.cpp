#include "components/RegistryStore.h"

#include "components/Errors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Items in the order they were added, found by name without regard to case: a short list by
// looking through it, a longer one through a hash index of the case-folded names (most keys hold
// a few values and subkeys, and an index for each would take far more memory than they do). A
// removed item leaves a gap that is closed once the gaps are as many as the items, so adding,
// finding and removing take constant time on average.
template <class T> class TNamedList
{
public:
    struct Item
    {
        QString Name;  // as it was created
        T Value;
    };

    Item *FindItem(const QString &name)
    {
        const qsizetype i = Locate(name);
        return i < 0 ? nullptr : &*m_items[size_t(i)];
    }
    const Item *FindItem(const QString &name) const
    {
        return const_cast<TNamedList *>(this)->FindItem(name);
    }
    T *Find(const QString &name)
    {
        Item *item = FindItem(name);
        return item ? &item->Value : nullptr;
    }
    // Appends; the name must not be there yet.
    T &Add(const QString &name, T value)
    {
        m_items.emplace_back(Item { name, std::move(value) });
        if (m_indexed)
            m_index.insert(name.toCaseFolded(), m_items.size() - 1);
        else if (m_items.size() - m_gaps > kLinear)
            BuildIndex();
        return m_items.back()->Value;
    }
    bool Remove(const QString &name)
    {
        const qsizetype i = Locate(name);
        if (i < 0)
            return false;
        if (m_indexed)
            m_index.remove(m_items[size_t(i)]->Name.toCaseFolded());
        m_items[size_t(i)].reset();
        ++m_gaps;
        if (m_gaps > 16 && m_gaps > m_items.size() - m_gaps)
            Compact();
        return true;
    }
    void Clear()
    {
        m_items.clear();
        m_index.clear();
        m_indexed = false;
        m_gaps = 0;
    }
    bool IsEmpty() const { return m_items.size() == m_gaps; }
    template <class F> void ForEach(F &&f) const
    {
        for (const std::optional<Item> &item : m_items)
            if (item)
                f(*item);
    }
    // Moves every value out (in order) and leaves the list empty.
    template <class Out> void TakeAll(Out &out)
    {
        for (std::optional<Item> &item : m_items)
            if (item)
                out.push_back(std::move(item->Value));
        Clear();
    }

private:
    static constexpr size_t kLinear = 8;

    qsizetype Locate(const QString &name) const
    {
        if (m_indexed) {
            const auto it = m_index.constFind(name.toCaseFolded());
            return it == m_index.constEnd() ? -1 : qsizetype(*it);
        }
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] && m_items[i]->Name.compare(name, Qt::CaseInsensitive) == 0)
                return qsizetype(i);
        return -1;
    }
    void BuildIndex()
    {
        m_index.clear();
        m_index.reserve(qsizetype(m_items.size() - m_gaps));
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i])
                m_index.insert(m_items[i]->Name.toCaseFolded(), i);
        m_indexed = true;
    }
    void Compact()
    {
        std::vector<std::optional<Item>> kept;
        kept.reserve(m_items.size() - m_gaps);
        for (std::optional<Item> &item : m_items)
            if (item)
                kept.push_back(std::move(item));
        m_items = std::move(kept);
        m_gaps = 0;
        if (m_indexed)
            BuildIndex();
    }

    std::vector<std::optional<Item>> m_items;
    QHash<QString, size_t> m_index;
    size_t m_gaps = 0;
    bool m_indexed = false;
};

} // namespace

struct TRegistryStore::Node
{
    TNamedList<QString> Vals;
    TNamedList<std::unique_ptr<Node>> Children;

    Node() = default;
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;
    // Without recursion: a deep tree would otherwise overflow the stack.
    ~Node()
    {
        std::vector<std::unique_ptr<Node>> pending;
        Children.TakeAll(pending);
        while (!pending.empty()) {
            std::unique_ptr<Node> n = std::move(pending.back());
            pending.pop_back();
            n->Children.TakeAll(pending);
        }
    }

    Node *Child(const QString &name)
    {
        std::unique_ptr<Node> *c = Children.Find(name);
        return c ? c->get() : nullptr;
    }
    void Set(const QString &name, const QString &value)
    {
        if (QString *v = Vals.Find(name))
            *v = value;
        else
            Vals.Add(name, value);
    }
    TRegistryStore::Values ValueList() const
    {
        TRegistryStore::Values out;
        Vals.ForEach([&](const auto &item) { out.append({ item.Name, item.Value }); });
        return out;
    }
};

namespace {

// How long LockStore goes on retrying before it gives up with EInOutError.
constexpr qint64 kLockWaitMs = 20000;
// Starts each saved or exported text, and ParseRegText compares it exactly, case included.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
QString g_defaultFileName;

// "HKCU\A\\B" gives A and B. An empty path or the bare root gives an empty list, which makes Find
// and FindOrCreate return the root node itself.
QStringList SplitKey(const QString &key)
{
    return TRegistryStore::NormalizeKey(key).split(u'\\', Qt::SkipEmptyParts);
}

using Node = TRegistryStore::Node;

// Returns null at the first part that is missing.
Node *Find(Node *root, const QString &key)
{
    Node *n = root;
    for (const QString &part : SplitKey(key)) {
        n = n->Child(part);
        if (!n)
            return nullptr;
    }
    return n;
}

QString MegaBytes(qint64 bytes)
{
    return QStringLiteral("%1 МБ").arg(bytes / (1024 * 1024));
}

// Why a key cannot be kept in the store, or empty.
QString KeyProblem(const QString &normalKey, qsizetype depth)
{
    if (depth > TRegistryStore::MaxKeyDepth)
        return QStringLiteral("раздел вложен глубже %1 уровней").arg(TRegistryStore::MaxKeyDepth);
    if (normalKey.size() > TRegistryStore::MaxKeyPathLength)
        return QStringLiteral("имя раздела длиннее %1 символов").arg(TRegistryStore::MaxKeyPathLength);
    return QString();
}

Node *FindOrCreate(Node *root, const QString &key)
{
    const QStringList parts = SplitKey(key);
    const QString problem = KeyProblem(parts.join(u'\\'), parts.size());
    if (!problem.isEmpty())
        throw EInOutError(QStringLiteral("Настройки не записаны: %1.").arg(problem));
    Node *n = root;
    for (const QString &part : parts) {
        Node *c = n->Child(part);
        if (!c)
            c = n->Children.Add(part, std::make_unique<Node>()).get();
        n = c;
    }
    return n;
}

bool Remove(Node *root, const QString &key)
{
    QStringList parts = SplitKey(key);
    if (parts.isEmpty())
        return false;
    const QString last = parts.takeLast();
    Node *parent = Find(root, parts.join(u'\\'));
    if (!parent)
        return false;
    return parent->Children.Remove(last);
}

// Puts a backslash before backslashes and quotes, so C:\a is written as "C:\\a"; ReadQuoted undoes
// this.
QString Quote(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// ParseRegText splits the text at line feeds before it looks at quotes, so a line break inside a
// quoted value would tear that value apart.
bool NeedsHex(const QString &value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

// A string value that a quoted line cannot carry (line breaks, tabs) is written as hex(1):
// UTF-16LE bytes with the terminating zero, as the registry editor does for such strings.
QString HexString(const QString &value, int column)
{
    QString out = QStringLiteral("hex(1):");
    // The column is what already stands on the line, the name and the equals sign, so that the
    // first line wraps at the same width as the later ones.
    int width = column + int(out.size());
    QList<ushort> units;
    for (const QChar c : value)
        units.append(c.unicode());
    // Utf16Value cuts the string at this zero when the value is read back.
    units.append(0);
    QStringList bytes;
    for (ushort u : units) {
        // Low byte first: a line feed, U+000A, becomes 0a,00.
        bytes.append(QStringLiteral("%1").arg(u & 0xFF, 2, 16, QLatin1Char('0')));
        bytes.append(QStringLiteral("%1").arg(u >> 8, 2, 16, QLatin1Char('0')));
    }
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes.at(i);
        width += 2;
        if (i + 1 < bytes.size()) {
            out += u',';
            ++width;
            // The break always follows a comma, so the parser can drop the backslash, trim the
            // next line and join the two without damaging a byte. The new width counts the two
            // spaces of indent.
            if (width > 76) {
                out += QStringLiteral("\\\n  ");
                width = 2;
            }
        }
    }
    return out;
}

// The key and every key under it, in order, without recursion: the path of the key being
// written grows and shrinks as the walk goes down and up. Stops with EInOutError once the text
// is longer than 'limit' characters.
void Write(const Node &node, const QString &path, QString &out, bool writeEmptyRoot, qint64 limit)
{
    QString current = path;
    auto section = [&](const Node &n) {
        out += u'[' + current + QStringLiteral("]\n");
        n.Vals.ForEach([&](const auto &v) {
            const QString name = v.Name.isEmpty() ? QStringLiteral("@") : Quote(v.Name);
            out += name + u'=';
            out += NeedsHex(v.Value) ? HexString(v.Value, int(name.size()) + 1) : Quote(v.Value);
            out += u'\n';
        });
        out += u'\n';
        if (out.size() > limit)
            throw EInOutError(QStringLiteral("Настройки не записаны: файл настроек стал бы больше %1.")
                                  .arg(MegaBytes(TRegistryStore::MaxFileSize)));
    };
    if (writeEmptyRoot || !node.Vals.IsEmpty() || path != QLatin1String(TRegistryStore::RootName))
        section(node);
    using Item = TNamedList<std::unique_ptr<Node>>::Item;
    struct Level
    {
        std::vector<const Item *> Children;
        size_t Next = 0;
        qsizetype PathLength = 0;
    };
    std::vector<Level> levels;
    auto enter = [&](const Node &n) {
        Level level;
        level.PathLength = current.size();
        n.Children.ForEach([&](const Item &c) { level.Children.push_back(&c); });
        levels.push_back(std::move(level));
    };
    enter(node);
    while (!levels.empty()) {
        Level &level = levels.back();
        current.truncate(level.PathLength);
        if (level.Next == level.Children.size()) {
            levels.pop_back();
            continue;
        }
        const Item *child = level.Children[level.Next++];
        current += u'\\' + child->Name;
        section(*child->Value);
        enter(*child->Value);
    }
}

// One step of a .reg text. Order matters, since Apply plays the steps one after another:
// "[-HKCU\A]" followed by "[HKCU\A]" leaves A present but empty.
struct Operation
{
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue } Op;
    QString Key;
    QString Name;
    QString Value;
};

// A malformed line of a .reg text; the caller words it for an import or for the store's file.
struct MalformedLine
{
    int Line;
    QString Why;
};

// Being noreturn, it can end a function that returns a value without a dummy return after it.
[[noreturn]] void Malformed(int line, const QString &why)
{
    throw MalformedLine { line, why };
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
QString ReadQuoted(const QString &text, qsizetype &pos, int line)
{
    QString out;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // string. A backslash at the very end of the text counts as an ordinary character, and the
        // missing quote is then reported.
        if (c == u'\\' && pos + 1 < text.size()) {
            out += text.at(pos + 1);
            pos += 2;
            continue;
        }
        if (c == u'"') {
            ++pos;
            return out;
        }
        out += c;
        ++pos;
    }
    Malformed(line, QStringLiteral("нет закрывающей кавычки"));
}

// Empty parts are skipped, so a trailing comma does no harm; a part that is not hexadecimal or
// exceeds FF makes the line malformed.
QByteArray ReadHexBytes(const QString &text, int line)
{
    QByteArray bytes;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint b = part.trimmed().toUInt(&ok, 16);
        if (!ok || b > 0xFF)
            Malformed(line,
                QStringLiteral("неверное шестнадцатеричное значение \"%1\"").arg(part.trimmed()));
        bytes.append(char(b));
    }
    return bytes;
}

// Joins byte pairs, low byte first, so 41,00 gives "A"; an odd last byte is ignored.
QString Utf16Value(const QByteArray &bytes, bool multi)
{
    QString s;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        s += QChar(ushort(uchar(bytes.at(i)) | (uchar(bytes.at(i + 1)) << 8)));
    if (multi) {
        // A list has a zero after each item and one more at its end. The units a,0,b,0,0 split
        // into "a", "b" and two empty items; the empty ones at the end are dropped and the result
        // is "a" and "b" joined by a line feed.
        QStringList items = s.split(QChar(0));
        while (!items.isEmpty() && items.last().isEmpty())
            items.removeLast();
        return items.join(u'\n');
    }
    const qsizetype zero = s.indexOf(QChar(0));
    return zero >= 0 ? s.left(zero) : s;
}

// Reduces the typed forms to the plain strings the store holds: dword:0000000a becomes "10" and
// hex:01,ff becomes "01ff". Through remove the caller can tell a deletion, written as a bare
// minus, from an empty string.
QString ParseValue(const QString &text, int line, bool &remove)
{
    remove = false;
    const QString t = text.trimmed();
    if (t == u"-") {
        remove = true;
        return QString();
    }
    if (t.startsWith(u'"')) {
        qsizetype pos = 0;
        const QString v = ReadQuoted(t, pos, line);
        // Only blanks may follow the closing quote.
        if (!t.mid(pos).trimmed().isEmpty())
            Malformed(line, QStringLiteral("лишние символы после значения"));
        return v;
    }
    if (t.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        bool ok = false;
        const quint32 n = t.mid(6).trimmed().toUInt(&ok, 16);
        if (!ok)
            Malformed(line, QStringLiteral("неверное значение dword"));
        return QString::number(n);
    }
    const qsizetype colon = t.indexOf(u':');
    if (colon > 0 && t.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        const QString type = t.left(colon).toLower();
        const QByteArray bytes = ReadHexBytes(t.mid(colon + 1), line);
        if (type == u"hex(1)" || type == u"hex(2)")
            return Utf16Value(bytes, false);
        if (type == u"hex(7)")
            return Utf16Value(bytes, true);
        if (type == u"hex")
            return QString::fromLatin1(bytes.toHex());
        if (type == u"hex(b)" && bytes.size() == 8) {
            quint64 n = 0;
            // The eight bytes are stored lowest first, so they are gathered from the last one
            // down: 00,01 followed by six zero bytes gives "256".
            for (int i = 7; i >= 0; --i)
                n = (n << 8) | uchar(bytes.at(i));
            return QString::number(n);
        }
        Malformed(line, QStringLiteral("неподдерживаемый тип значения \"%1\"").arg(t.left(colon)));
    }
    Malformed(line, QStringLiteral("неверная запись значения"));
}

QString KeyOfSection(const QString &path, int line)
{
    const QString p = path.trimmed();
    const QStringList roots = { QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("HKCU") };
    for (const QString &root : roots) {
        if (p.compare(root, Qt::CaseInsensitive) == 0)
            return QString();
        if (p.startsWith(root + u'\\', Qt::CaseInsensitive)) {
            const QStringList parts = p.mid(root.size() + 1).split(u'\\', Qt::SkipEmptyParts);
            const QString key = parts.join(u'\\');
            const QString problem = KeyProblem(key, parts.size());
            if (!problem.isEmpty())
                Malformed(line, problem);
            return key;
        }
    }
    Malformed(line, QStringLiteral("раздел \"%1\" не относится к HKEY_CURRENT_USER").arg(p));
}

// Hands each operation to 'take' as soon as its line is read, so the store's own file goes into
// the tree without a list of every operation in between. Lenient: malformed lines are skipped
// (their numbers collected) instead of refused.
void ParseRegText(const QString &source, const std::function<void(Operation &&)> &take, QList<int> *skipped = nullptr)
{
    QString text = source;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Lines as views into the text: a copy of each would double what an import holds.
    const QList<QStringView> raw = QStringView(text).split(u'\n');
    bool headerSeen = false;
    QString key;
    bool inKey = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const int lineNo = int(i + 1);
        try {
            const auto tooLong = [] { return QStringLiteral("строка длиннее %1 символов").arg(TRegistryStore::MaxLineLength); };
            if (raw.at(i).size() > TRegistryStore::MaxLineLength)
                Malformed(lineNo, tooLong());
            QString line = raw.at(i).toString();
            if (line.endsWith(u'\r'))
                line.chop(1);
            // Continuation lines of long hexadecimal values end with a backslash.
            line = line.trimmed();
            if (line.endsWith(u'\\') && !line.startsWith(u'[')
                && line.contains(QLatin1String("hex"), Qt::CaseInsensitive)) {
                bool more = true;
                while (more && i + 1 < raw.size()) {
                    line.chop(1);
                    const QStringView next = raw.at(++i).trimmed();
                    line += next;
                    if (line.size() > TRegistryStore::MaxLineLength)
                        Malformed(lineNo, tooLong());
                    more = next.endsWith(u'\\');
                }
            }
            const QString &t = line;
            if (t.isEmpty() || t.startsWith(u';'))
                continue;
            if (!headerSeen) {
                if (t != kHeader && t != QLatin1String("REGEDIT4"))
                    Malformed(lineNo, QStringLiteral("файл не является файлом настроек реестра"));
                headerSeen = true;
                continue;
            }
            if (t.startsWith(u'[')) {
                if (!t.endsWith(u']'))
                    Malformed(lineNo, QStringLiteral("нет закрывающей скобки раздела"));
                QString path = t.mid(1, t.size() - 2);
                if (path.startsWith(u'-')) {
                    take({ Operation::DeleteKey, KeyOfSection(path.mid(1), lineNo), {}, {} });
                    inKey = false;
                } else {
                    key = KeyOfSection(path, lineNo);
                    take({ Operation::CreateKey, key, {}, {} });
                    inKey = true;
                }
                continue;
            }
            if (!inKey)
                Malformed(lineNo, QStringLiteral("значение вне раздела"));
            QString name;
            qsizetype pos = 0;
            if (t.startsWith(u'@')) {
                pos = 1;
            } else if (t.startsWith(u'"')) {
                name = ReadQuoted(t, pos, lineNo);
            } else {
                Malformed(lineNo, QStringLiteral("неверная запись значения"));
            }
            while (pos < t.size() && t.at(pos).isSpace())
                ++pos;
            if (pos >= t.size() || t.at(pos) != u'=')
                Malformed(lineNo, QStringLiteral("нет знака \"=\""));
            bool remove = false;
            const QString value = ParseValue(t.mid(pos + 1), lineNo, remove);
            take({ remove ? Operation::DeleteValue : Operation::SetValue, key, name, value });
        } catch (const MalformedLine &bad) {
            if (!skipped)
                throw;
            skipped->append(bad.Line);
            // Values after a damaged section line belong to no known key.
            if (raw.at(i).trimmed().startsWith(u'['))
                inKey = false;
            headerSeen = true;
        }
    }
    if (!headerSeen && !skipped)
        Malformed(1, QStringLiteral("файл пуст"));
}

void Apply(Node *root, const Operation &op)
{
    {
        switch (op.Op) {
        case Operation::CreateKey:
            FindOrCreate(root, op.Key);
            break;
        case Operation::DeleteKey:
            if (op.Key.isEmpty()) {
                root->Children.Clear();
                root->Vals.Clear();
            } else {
                Remove(root, op.Key);
            }
            break;
        case Operation::SetValue:
            FindOrCreate(root, op.Key)->Set(op.Name, op.Value);
            break;
        case Operation::DeleteValue:
            if (Node *n = Find(root, op.Key))
                n->Vals.Remove(op.Name);
            break;
        }
    }
}

// The byte order mark selects the encoding and is cut off before decoding; data without one is
// read as UTF-8.
QString DecodeFile(const QByteArray &data)
{
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        auto decoder = QStringDecoder(
            data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString s = decoder(data.mid(2));
        return s;
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    return QString::fromUtf8(data);
}

} // namespace

// The base class is initialized before the members, so the message is built from the parameters
// before they are moved away.
ERegistryDamaged::ERegistryDamaged(QString fileName, int line, QString reason)
    : EInOutError(QStringLiteral("Файл настроек %1 поврежден: строка %2: %3.")
                      .arg(QDir::toNativeSeparators(fileName))
                      .arg(line)
                      .arg(reason))
    , m_fileName(std::move(fileName))
    , m_line(line)
    , m_reason(std::move(reason))
{ }

// Does not touch the file. The first read loads it, since the initial m_loadedSize of -1 matches
// no real size.
TRegistryStore::TRegistryStore(const QString &fileName)
    : m_fileName(fileName)
    , m_root(std::make_unique<Node>())
{ }

// Defined here, where Node is complete, because unique_ptr needs the full type to delete it.
TRegistryStore::~TRegistryStore() = default;

QString TRegistryStore::DefaultFileName()
{
    // A variable that is set but empty counts as unset.
    const QString env = qEnvironmentVariable("KV_REGISTRY_FILE");
    if (!env.isEmpty())
        return env;
    if (!g_defaultFileName.isEmpty())
        return g_defaultFileName;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Vesk/registry.reg"));
}

// Affects stores constructed afterwards, as the constructor keeps the name it was given. An empty
// name brings back the standard location.
void TRegistryStore::SetDefaultFileName(const QString &fileName)
{
    g_defaultFileName = fileName;
}

// "hkcu\Software\\Vesk\" becomes "Software\Vesk". At most one root prefix is dropped, and the
// spelling of the other parts is kept.
QString TRegistryStore::NormalizeKey(const QString &key)
{
    QString k = key.trimmed();
    for (const QString &root : { QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("HKCU") }) {
        if (k.compare(root, Qt::CaseInsensitive) == 0)
            return QString();
        if (k.startsWith(root + u'\\', Qt::CaseInsensitive)) {
            k = k.mid(root.size() + 1);
            break;
        }
    }
    return k.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

void TRegistryStore::Reload(bool force)
{
    const QFileInfo info(m_fileName);
    if (!info.exists()) {
        m_root = std::make_unique<Node>();
        m_loadedTime = QDateTime();
        m_loadedSize = -1;
        return;
    }
    if (!force && info.lastModified() == m_loadedTime && info.size() == m_loadedSize)
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось прочитать настройки %1: %2")
                              .arg(m_fileName, file.errorString()));
    if (file.size() > MaxFileSize)
        throw ERegistryDamaged(m_fileName, 1, QStringLiteral("файл больше %1").arg(MegaBytes(MaxFileSize)));
    const QByteArray data = file.readAll();
    auto root = std::make_unique<Node>();
    if (!data.trimmed().isEmpty()) {
        try {
            ParseRegText(DecodeFile(data), [&](Operation &&op) { Apply(root.get(), op); });
        } catch (const MalformedLine &bad) {
            throw ERegistryDamaged(m_fileName, bad.Line, bad.Why);
        }
    }
    m_root = std::move(root);
    m_loadedTime = info.lastModified();
    m_loadedSize = info.size();
}

void TRegistryStore::Save()
{
    QString text = kHeader + QStringLiteral("\n\n");
    Write(*m_root, QLatin1String(RootName), text, false, MaxFileSize);
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > MaxFileSize)
        throw EInOutError(QStringLiteral("Настройки не записаны: файл настроек стал бы больше %1.")
                              .arg(MegaBytes(MaxFileSize)));
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QSaveFile file(m_fileName);
    // Settings are the user's own: the file is readable by its owner only.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit())
        throw EInOutError(QStringLiteral("Не удалось записать настройки %1: %2")
                              .arg(m_fileName, file.errorString()));
    const QFileInfo info(m_fileName);
    m_loadedTime = info.lastModified();
    m_loadedSize = info.size();
}

namespace {

// The store's lock for one change; throws EInOutError when another program keeps it.
std::unique_ptr<QLockFile> LockStore(const QString &fileName)
{
    // The lock file lies beside the store, so the directory has to exist before the first attempt.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    auto lock = std::make_unique<QLockFile>(fileName + QStringLiteral(".lock"));
    lock->setStaleLockTime(30000);
    // Short, even waits: QLockFile's own waiting doubles its pauses and starves a writer behind
    // a queue of others.
    QElapsedTimer waited;
    waited.start();
    bool locked = lock->tryLock(0);
    while (!locked && waited.elapsed() < kLockWaitMs) {
        // Waits 5 to 24 ms; the random part keeps waiting programs from retrying in step.
        QThread::msleep(5 + QRandomGenerator::global()->bounded(20));
        locked = lock->tryLock(0);
    }
    if (!locked)
        throw EInOutError(
            QStringLiteral("Файл настроек %1 занят другой программой.").arg(fileName));
    // The lock is released when this pointer is destroyed, so callers keep it in a local variable
    // until their work is done.
    return lock;
}

} // namespace

// Runs one change under the lock and returns what the change returned. The forced reload makes it
// act on the file's present contents, and if that throws nothing is written. The file is saved
// even when the change returns false. The return type is deduced, so this definition has to stand
// above the methods that call it.
template <class F> auto TRegistryStore::Modify(F &&change)
{
    const auto lock = LockStore(m_fileName);
    Reload(true);
    auto result = change(m_root.get());
    Save();
    return result;
}

QString TRegistryStore::SetAsideDamaged()
{
    const auto lock = LockStore(m_fileName);
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось прочитать настройки %1: %2")
                              .arg(m_fileName, file.errorString()));
    // A file too large to be settings is set aside whole and the store starts empty.
    const QByteArray data = file.size() > MaxFileSize ? QByteArray() : file.readAll();
    file.close();
    QList<int> skipped;
    auto root = std::make_unique<Node>();
    ParseRegText(DecodeFile(data), [&](Operation &&op) { Apply(root.get(), op); }, &skipped);

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = m_fileName + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = m_fileName + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    if (!QFile::rename(m_fileName, aside))
        throw EInOutError(
            QStringLiteral("Не удалось переименовать поврежденный файл настроек %1 в %2.")
                .arg(m_fileName, aside));
    m_root = std::move(root);
    Save();
    return aside;
}

bool TRegistryStore::KeyExists(const QString &key)
{
    Reload(false);
    // An empty path means the root, which always exists.
    return Find(m_root.get(), key) != nullptr;
}

void TRegistryStore::CreateKey(const QString &key)
{
    // Modify stores the result of the change in a variable, so the lambda has to return something;
    // the value is not used.
    Modify([&](Node *root) {
        FindOrCreate(root, key);
        return true;
    });
}

// Refuses the root. The check for existence saves a lock and a rewrite when there is nothing to
// delete, but the answer comes from Remove under the lock, since another program may have deleted
// the key in between.
bool TRegistryStore::DeleteKey(const QString &key)
{
    if (NormalizeKey(key).isEmpty())
        return false;
    if (!KeyExists(key))
        return false;
    return Modify([&](Node *root) { return Remove(root, key); });
}

QStringList TRegistryStore::SubKeys(const QString &key)
{
    Reload(false);
    QStringList names;
    if (Node *n = Find(m_root.get(), key))
        n->Children.ForEach([&](const auto &c) { names.append(c.Name); });
    return names;
}

QStringList TRegistryStore::ValueNames(const QString &key)
{
    QStringList names;
    for (const auto &v : ReadValues(key))
        names.append(v.first);
    return names;
}

TRegistryStore::Values TRegistryStore::ReadValues(const QString &key)
{
    Reload(false);
    if (Node *n = Find(m_root.get(), key))
        return n->ValueList();
    return {};
}

bool TRegistryStore::ValueExists(const QString &key, const QString &name)
{
    Reload(false);
    Node *n = Find(m_root.get(), key);
    return n && n->Vals.Find(name);
}

QString TRegistryStore::ReadString(
    const QString &key, const QString &name, const QString &defaultValue)
{
    Reload(false);
    if (Node *n = Find(m_root.get(), key))
        if (const QString *v = n->Vals.Find(name))
            return *v;
    return defaultValue;
}

void TRegistryStore::WriteString(const QString &key, const QString &name, const QString &value)
{
    Modify([&](Node *root) {
        FindOrCreate(root, key)->Set(name, value);
        return true;
    });
}

// An empty list still creates the key. If a name occurs twice in the list, the later text wins.
void TRegistryStore::WriteValues(const QString &key, const Values &values)
{
    Modify([&](Node *root) {
        Node *n = FindOrCreate(root, key);
        for (const auto &v : values)
            n->Set(v.first, v.second);
        return true;
    });
}

bool TRegistryStore::DeleteValue(const QString &key, const QString &name)
{
    if (!ValueExists(key, name))
        return false;
    return Modify([&](Node *root) {
        Node *n = Find(root, key);
        return n && n->Vals.Remove(name);
    });
}

QString TRegistryStore::ExportText(const QString &key)
{
    Reload(false);
    QString text = kHeader + QStringLiteral("\n\n");
    const Node *n = Find(m_root.get(), key);
    if (!n)
        return text;
    const QString normal = NormalizeKey(key);
    QString path = QLatin1String(RootName);
    // Keep the case the keys were created with.
    const Node *walk = m_root.get();
    for (const QString &part : normal.split(u'\\', Qt::SkipEmptyParts)) {
        const auto *item = walk->Children.FindItem(part);
        path += u'\\' + item->Name;
        walk = item->Value.get();
    }
    Write(*n, path, text, true, std::numeric_limits<qint64>::max());
    return text;
}

bool TRegistryStore::ExportFile(const QString &key, const QString &fileName)
{
    // Checked first because ExportText does not report a missing key.
    if (!KeyExists(key))
        return false;
    const QByteArray bytes = ExportText(key).toUtf8();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EInOutError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, file.errorString()));
    return true;
}

void TRegistryStore::ImportText(const QString &text)
{
    if (text.size() > MaxFileSize)
        throw EInOutError(QStringLiteral("Текст настроек больше %1: это не файл настроек.").arg(MegaBytes(MaxFileSize)));
    QList<Operation> ops;
    try {
        ParseRegText(text, [&](Operation &&op) { ops.append(std::move(op)); }); // a malformed text changes nothing
    } catch (const MalformedLine &bad) {
        throw EInOutError(
            QStringLiteral("Ошибка в файле настроек, строка %1: %2").arg(bad.Line).arg(bad.Why));
    }
    Modify([&](Node *root) {
        for (const Operation &op : ops)
            Apply(root, op);
        return true;
    });
}

void TRegistryStore::ImportFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, file.errorString()));
    if (file.size() > MaxFileSize)
        throw EInOutError(QStringLiteral("Файл %1 больше %2: это не файл настроек.")
                              .arg(fileName, MegaBytes(MaxFileSize)));
    ImportText(DecodeFile(file.readAll()));
}
