/*
 * Parses a report expression by recursive descent into a tree of nodes and evaluates the tree
 * against the current record, page number and report title. setExpression builds the tree and
 * collects its aggregate nodes, accumulate feeds one record into them, evaluate walks the tree and
 * reset clears the totals. Totals live in the nodes, so evaluate reads whatever has been gathered
 * so far: accumulate has to run once per record before a total is read, and reset before the next
 * group starts. Syntax errors, unknown fields and division by zero throw EReportError.
 */
#include "print/QREvaluator.h"

#include "print/PrintFormat.h"
#include "print/ReportDataSource.h"
#include "print/ReportError.h"

#include <cmath>

// One node of the tree: value holds a literal, args the operands in source order. The fields from
// sum down matter to Agg nodes alone.
struct TQREvaluator::Node
{
    enum Kind { Number, String, Field, Title, PageNo, Neg, Not, Binary, If, Agg };
    Kind kind = Number;
    QVariant value;
    QString name;   // field name, operator, or aggregate function
    std::vector<std::unique_ptr<Node>> args;
    // aggregate state
    double sum = 0;
    // Records counted: for COUNT without an argument each one, otherwise those where the argument
    // is not null.
    qint64 count = 0;
    // Tells an aggregate whose argument has been null so far from one whose values add up to 0.
    bool hasValue = false;
    QVariant extreme;
};

namespace {

using Node = TQREvaluator::Node;

class Parser
{
public:
    explicit Parser(const QString &text) : m_s(text) {}

    // The pointers put into aggs lead into the returned tree and are good as long as it lives.
    // Leftover text is an error: "1 2" fails at position 3 and does not pass as 1.
    std::unique_ptr<Node> parse(std::vector<Node *> &aggs)
    {
        m_aggs = &aggs;
        auto n = parseOr();
        skipWs();
        if (m_pos < m_s.size())
            fail(QStringLiteral("лишний текст"));
        return n;
    }

private:
    // Reports the position counted from 1. Being noreturn, it lets parsePrimary end without a
    // return value.
    [[noreturn]] void fail(const QString &what) const
    {
        throw EReportError(QStringLiteral("Ошибка в выражении \"%1\" (позиция %2): %3")
                               .arg(m_s).arg(m_pos + 1).arg(what));
    }
    void skipWs()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
    }
    // Takes the token if it comes next, ignoring case; otherwise just skips the blanks before it,
    // so callers can try one token after another.
    bool accept(const QString &tok)
    {
        skipWs();
        if (m_s.mid(m_pos, tok.size()).compare(tok, Qt::CaseInsensitive) != 0)
            return false;
        // A word has to end where the token ends, or a field called Order would be read as OR
        // followed by "der".
        if (tok.at(0).isLetter()) {
            const int end = m_pos + int(tok.size());
            if (end < m_s.size() && (m_s.at(end).isLetterOrNumber() || m_s.at(end) == QLatin1Char('_')))
                return false;
        }
        m_pos += int(tok.size());
        return true;
    }
    void expect(const QString &tok)
    {
        if (!accept(tok))
            fail(QStringLiteral("ожидается \"%1\"").arg(tok));
    }
    std::unique_ptr<Node> binary(const QString &op, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Binary;
        n->name = op;
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return n;
    }
    // Each level takes its operands from the next tighter one: OR, AND, comparison, + and -, * and
    // /, then unary. So a OR b AND c becomes a OR (b AND c).
    std::unique_ptr<Node> parseOr()
    {
        auto l = parseAnd();
        while (accept(QStringLiteral("OR")))
            l = binary(QStringLiteral("OR"), std::move(l), parseAnd());
        return l;
    }
    std::unique_ptr<Node> parseAnd()
    {
        auto l = parseCmp();
        while (accept(QStringLiteral("AND")))
            l = binary(QStringLiteral("AND"), std::move(l), parseCmp());
        return l;
    }
    // Takes one comparison at most: in a < b < c the second < is left over and ends in a syntax
    // error, unless parentheses group the first.
    std::unique_ptr<Node> parseCmp()
    {
        auto l = parseAdd();
        // The two-character operators have to come first: if < were tried before <=, the = would
        // be left at the start of the right operand and fail there.
        for (const char *op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (accept(QString::fromLatin1(op)))
                return binary(QString::fromLatin1(op), std::move(l), parseAdd());
        }
        return l;
    }
    std::unique_ptr<Node> parseAdd()
    {
        auto l = parseMul();
        // Looping groups from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3, where recursion on the
        // right side would give 9.
        for (;;) {
            if (accept(QStringLiteral("+")))
                l = binary(QStringLiteral("+"), std::move(l), parseMul());
            else if (accept(QStringLiteral("-")))
                l = binary(QStringLiteral("-"), std::move(l), parseMul());
            else
                return l;
        }
    }
    std::unique_ptr<Node> parseMul()
    {
        auto l = parseUnary();
        for (;;) {
            if (accept(QStringLiteral("*")))
                l = binary(QStringLiteral("*"), std::move(l), parseUnary());
            else if (accept(QStringLiteral("/")))
                l = binary(QStringLiteral("/"), std::move(l), parseUnary());
            else
                return l;
        }
    }
    // Calls itself, so signs can be stacked: --5 is 5. NOT binds as tightly as a sign, so NOT a =
    // b is read as (NOT a) = b.
    std::unique_ptr<Node> parseUnary()
    {
        if (accept(QStringLiteral("-"))) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Neg;
            n->args.push_back(parseUnary());
            return n;
        }
        if (accept(QStringLiteral("+")))
            return parseUnary();
        if (accept(QStringLiteral("NOT"))) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->args.push_back(parseUnary());
            return n;
        }
        return parsePrimary();
    }
    std::unique_ptr<Node> parsePrimary()
    {
        skipWs();
        if (m_pos >= m_s.size())
            fail(QStringLiteral("неожиданный конец выражения"));
        const QChar c = m_s.at(m_pos);
        if (c == QLatin1Char('(')) {
            ++m_pos;
            auto n = parseOr();
            expect(QStringLiteral(")"));
            return n;
        }
        // A string ends at the kind of quote it began with, so the other kind can stand inside it
        // as an ordinary character.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++m_pos;
            QString str;
            for (;;) {
                if (m_pos >= m_s.size())
                    fail(QStringLiteral("незакрытая строка"));
                if (m_s.at(m_pos) == c) {
                    // A doubled quote stands for one: 'it''s' gives it's.
                    if (m_pos + 1 < m_s.size() && m_s.at(m_pos + 1) == c) {
                        str += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                str += m_s.at(m_pos++);
            }
            auto n = std::make_unique<Node>();
            n->kind = Node::String;
            n->value = str;
            return n;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const int start = m_pos;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isDigit() || m_s.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            bool ok = false;
            const double d = m_s.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("неверное число"));
            auto n = std::make_unique<Node>();
            n->kind = Node::Number;
            n->value = d;
            return n;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_pos;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isLetterOrNumber() || m_s.at(m_pos) == QLatin1Char('_')
                                          || m_s.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            QString ident = m_s.mid(start, m_pos - start);
            const QString upper = ident.toUpper();
            auto n = std::make_unique<Node>();
            // Function names are matched before field names; a field called Count is reached with
            // a prefix, as in T.Count.
            if (upper == QLatin1String("SUM") || upper == QLatin1String("MIN") || upper == QLatin1String("MAX")
                || upper == QLatin1String("AVERAGE") || upper == QLatin1String("COUNT")) {
                n->kind = Node::Agg;
                n->name = upper;
                // COUNT, COUNT() and COUNT(x) are all accepted; the other functions are refused
                // below without an argument.
                if (accept(QStringLiteral("("))) {
                    if (!accept(QStringLiteral(")"))) {
                        n->args.push_back(parseOr());
                        expect(QStringLiteral(")"));
                    }
                }
                if (upper != QLatin1String("COUNT") && n->args.empty())
                    fail(QStringLiteral("%1 требует аргумента").arg(upper));
                // An argument is evaluated for a single record, where an inner aggregate would
                // yield a half-finished total.
                for (const auto &a : n->args)
                    if (containsAgg(a.get()))
                        fail(QStringLiteral("вложенные итоги не допускаются"));
                // The node keeps its address while its ownership moves up the tree, so the bare
                // pointer stays good.
                m_aggs->push_back(n.get());
                return n;
            }
            if (upper == QLatin1String("IF")) {
                n->kind = Node::If;
                expect(QStringLiteral("("));
                n->args.push_back(parseOr());
                expect(QStringLiteral(","));
                n->args.push_back(parseOr());
                expect(QStringLiteral(","));
                n->args.push_back(parseOr());
                expect(QStringLiteral(")"));
                return n;
            }
            if (upper == QLatin1String("REPORTTITLE")) {
                n->kind = Node::Title;
                return n;
            }
            if (upper == QLatin1String("PAGENUMBER")) {
                n->kind = Node::PageNo;
                return n;
            }
            if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
                n->kind = Node::Number;
                // Stored as a bool although the node is a Number; eval hands the value on
                // unchanged.
                n->value = upper == QLatin1String("TRUE");
                return n;
            }
            // "Table.Field" names the field of the report's records.
            const int dot = int(ident.lastIndexOf(QLatin1Char('.')));
            n->kind = Node::Field;
            n->name = dot >= 0 ? ident.mid(dot + 1) : ident;
            // A name that ends in a dot, such as "Orders.", leaves nothing after it.
            if (n->name.isEmpty())
                fail(QStringLiteral("пустое имя поля"));
            return n;
        }
        fail(QStringLiteral("неожиданный символ \"%1\"").arg(c));
    }
    static bool containsAgg(const Node *n)
    {
        if (n->kind == Node::Agg)
            return true;
        for (const auto &a : n->args)
            if (containsAgg(a.get()))
                return true;
        return false;
    }

    QString m_s;
    int m_pos = 0;
    std::vector<Node *> *m_aggs = nullptr;
};

// Decides conditions for NOT, IF, AND and OR. A string is true when it is not empty, so '0' is
// true while the number 0 is false.
bool truthy(const QVariant &v)
{
    double d = 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (qrToNumber(v, &d) && v.typeId() != QMetaType::QString)
        return d != 0;
    return !v.toString().isEmpty();
}

// A string is not numeric here even if it reads as a number, so two strings are compared as text.
bool isNumeric(const QVariant &v)
{
    double d;
    return v.typeId() != QMetaType::QString && qrToNumber(v, &d);
}

// The operand of arithmetic: null, and a value qrToNumber refuses, count as 0.
double num(const QVariant &v)
{
    double d = 0;
    if (v.isNull() || !v.isValid())
        return 0;
    if (!qrToNumber(v, &d))
        return 0;
    return d;
}

QVariant eval(const Node *n, const TQREvalContext &ctx)
{
    switch (n->kind) {
    case Node::Number:
    case Node::String:
        return n->value;
    case Node::Title:
        return ctx.reportTitle;
    case Node::PageNo:
        return ctx.pageNumber;
    case Node::Field:
        // Names are checked here because the parser has no records to check them against. Without
        // records, reading any field throws.
        if (!ctx.data || !ctx.data->hasField(n->name))
            throw EReportError(QStringLiteral("Поле \"%1\" не найдено").arg(n->name));
        return ctx.data->fieldValue(n->name);
    case Node::Neg:
        return -num(eval(n->args[0].get(), ctx));
    case Node::Not:
        return !truthy(eval(n->args[0].get(), ctx));
    case Node::If:
        // Just the chosen branch is evaluated, so IF(Qty = 0, 0, Cost / Qty) does not divide by
        // zero.
        return truthy(eval(n->args[0].get(), ctx)) ? eval(n->args[1].get(), ctx) : eval(n->args[2].get(), ctx);
    case Node::Agg:
        if (n->name == QLatin1String("COUNT"))
            return n->count;
        // Without a single value SUM is 0, while MIN, MAX and AVERAGE are null.
        if (!n->hasValue)
            return n->name == QLatin1String("SUM") ? QVariant(0.0) : QVariant();
        if (n->name == QLatin1String("SUM"))
            return n->sum;
        if (n->name == QLatin1String("AVERAGE"))
            return n->count ? n->sum / double(n->count) : 0.0;
        return n->extreme;
    case Node::Binary: {
        const QString &op = n->name;
        const QVariant a = eval(n->args[0].get(), ctx);
        // The right side of AND and OR is evaluated if the left has not settled the result, so Qty
        // <> 0 AND Cost / Qty > 5 skips the division when Qty is 0.
        if (op == QLatin1String("AND"))
            return truthy(a) && truthy(eval(n->args[1].get(), ctx));
        if (op == QLatin1String("OR"))
            return truthy(a) || truthy(eval(n->args[1].get(), ctx));
        const QVariant b = eval(n->args[1].get(), ctx);
        if (op == QLatin1String("+")) {
            // One string operand turns + into joining, even if both sides read as numbers; the
            // other arithmetic operators convert both sides.
            if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
                return qrValueText(a) + qrValueText(b);
            return num(a) + num(b);
        }
        if (op == QLatin1String("-"))
            return num(a) - num(b);
        if (op == QLatin1String("*"))
            return num(a) * num(b);
        if (op == QLatin1String("/")) {
            const double d = num(b);
            if (d == 0)
                throw EReportError(QStringLiteral("Деление на ноль в выражении"));
            return num(a) / d;
        }
        int cmp;
        // A number or a null on either side makes the comparison numeric with null as 0, so a null
        // field equals 0. Two strings compare by character code and case: '10' < '9' is true.
        if (isNumeric(a) || isNumeric(b) || a.isNull() || b.isNull()) {
            const double x = num(a), y = num(b);
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            cmp = QString::compare(a.toString(), b.toString());
        }
        if (op == QLatin1String("=")) return cmp == 0;
        if (op == QLatin1String("<>")) return cmp != 0;
        if (op == QLatin1String("<")) return cmp < 0;
        if (op == QLatin1String(">")) return cmp > 0;
        if (op == QLatin1String("<=")) return cmp <= 0;
        return cmp >= 0;
    }
    }
    return QVariant();
}

} // namespace

TQREvaluator::TQREvaluator() = default;
TQREvaluator::~TQREvaluator() = default;

// Parses into locals first, so a syntax error leaves the old text, tree and totals in force. Blank
// text leaves no tree, and evaluate then returns an invalid variant.
void TQREvaluator::setExpression(const QString &text)
{
    std::vector<Node *> aggs;
    std::unique_ptr<Node> root;
    if (!text.trimmed().isEmpty())
        root = Parser(text).parse(aggs);
    m_text = text;
    // The tree and the list are replaced together, as the old list points into the tree freed
    // here. The new nodes start with empty totals.
    m_root = std::move(root);
    m_aggregates = std::move(aggs);
}

QVariant TQREvaluator::evaluate(const TQREvalContext &ctx) const
{
    if (!m_root)
        return QVariant();
    return eval(m_root.get(), ctx);
}

// Adds the record in ctx to each aggregate; calling it twice for one record counts that record
// twice.
void TQREvaluator::accumulate(const TQREvalContext &ctx)
{
    for (Node *a : m_aggregates) {
        // The parser lets COUNT alone through without an argument, so this counts records whatever
        // they hold.
        if (a->args.empty()) {
            ++a->count;
            continue;
        }
        const QVariant v = eval(a->args[0].get(), ctx);
        if (v.isNull() || !v.isValid())
            continue;  // nulls are left out of totals, averages and extremes
        const double d = num(v);
        // Nulls were skipped above and do not weigh on the average: 4, null, 8 gives 12 / 2 = 6. A
        // value that does not convert is counted as 0.
        ++a->count;
        a->sum += d;
        // The first value is taken as it is: MIN over 5, 3, 8 goes 5, 3, 3 and is not held down by
        // a starting 0.
        if (!a->hasValue
            || (a->name == QLatin1String("MIN") && d < a->extreme.toDouble())
            || (a->name == QLatin1String("MAX") && d > a->extreme.toDouble()))
            a->extreme = d;
        a->hasValue = true;
    }
}

// Clears the totals and keeps the tree, so the same expression can go on with the next group.
void TQREvaluator::reset()
{
    for (Node *a : m_aggregates) {
        a->sum = 0;
        a->count = 0;
        a->hasValue = false;
        a->extreme = QVariant();
    }
}
