/*
 * Turns a filter text into a tree of nodes and tests records against that tree. The parser first
 * splits the whole text into tokens, then descends from OR through AND, NOT and comparison to
 * operands, looking up field names on the way, so syntax errors and unknown fields surface before
 * a record is tested. Evaluation walks the finished tree recursively, gets field values through a
 * callback and changes no node. Whether two values compare as numbers, dates or strings is decided
 * per comparison, from the actual values and not from the fields' declarations.
 */
#include "components/db/FilterExpression.h"

#include "components/db/Field.h"

#include <QDate>
#include <QDateTime>

#include <vector>

// Which members count depends on kind: And and Or use terms, Not and the two null tests use left,
// Compare uses op, left and right, FieldRef uses field, Literal uses literal. The field is a plain
// pointer that the tree does not own, so it has to outlive the expression.
struct TFilterExpression::Node
{
    enum Kind { And, Or, Not, Compare, IsNull, IsNotNull, FieldRef, Literal, Null };
    enum Op { Eq, Ne, Lt, Gt, Le, Ge };
    Kind kind;
    Op op = Eq;
    const TField *field = nullptr;
    QVariant literal;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    // The terms of an And or Or chain: a chain is flat, so its length costs no stack depth.
    std::vector<std::unique_ptr<Node>> terms;
};

namespace {

using Node = TFilterExpression::Node;

// The text is stored without its quotes or brackets, so only kind tells the string 'A' from the
// field name A.
struct Token
{
    enum Kind { End, Name, String, Number, Op, LParen, RParen };
    Kind kind = End;
    QString text;
    int pos = 0;
};

// Recursive descent over the token list with one token of lookahead. Brackets enclose a complete
// condition, not a bare value: (A) = 5 is refused, since the inner parse wants a comparison sign
// before the closing bracket.
class Parser
{
public:
    Parser(const QString &text, const std::function<TField *(const QString &)> &resolve)
        : m_text(text)
        , m_resolve(resolve)
    {
        tokenize();
    }

    std::unique_ptr<Node> parse()
    {
        // Only the closing End token is there when the text is empty or all spaces.
        if (m_tokens.size() == 1)
            fail(QStringLiteral("условие пусто"));
        auto node = parseOr();
        // parseOr stops at the first token it cannot use, so without this check A = 1 B would be
        // accepted with its tail ignored.
        if (peek().kind != Token::End)
            fail(QStringLiteral("лишний текст «%1»").arg(peek().text));
        if (!isBoolean(*node))
            fail(QStringLiteral("ожидалось сравнение"));
        return node;
    }

private:
    [[noreturn]] void fail(const QString &why) const
    {
        // A very long text is shown by its beginning only, so the message stays readable.
        const QString shown = m_text.size() > 200 ? m_text.left(100) + QStringLiteral("…") : m_text;
        throw EDatabaseError(
            QStringLiteral("Ошибка в условии фильтра \"%1\": %2.").arg(shown, why));
    }

    // Brackets and NOT nest by recursion; a limit keeps a hostile text from exhausting the stack.
    static constexpr int MaxNesting = 100;
    // Counts one level for as long as it lives, so only real nesting adds up: (A = 1) AND (B = 2)
    // goes no deeper than 1, while ((A = 1)) reaches 2.
    struct Nested
    {
        Parser &parser;
        explicit Nested(Parser &p)
            : parser(p)
        {
            if (++parser.m_depth > MaxNesting)
                parser.fail(QStringLiteral("слишком глубокая вложенность скобок и NOT (больше %1)")
                                .arg(MaxNesting));
        }
        ~Nested() { --parser.m_depth; }
    };

    void tokenize()
    {
        const QString &s = m_text;
        int i = 0;
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c == QLatin1Char('(')) {
                t.kind = Token::LParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char(')')) {
                t.kind = Token::RParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char('\'')) {
                t.kind = Token::String;
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    if (s.at(i) == QLatin1Char('\'')) {
                        // A doubled quote stands for one quote and does not end the string:
                        // 'it''s' gives it's.
                        if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            i += 2;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    t.text += s.at(i++);
                }
                if (!closed)
                    fail(QStringLiteral("не закрыта кавычка"));
            } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
                // Everything up to the closing mark belongs to the name, inner spaces and
                // punctuation included; the mark itself cannot be escaped.
                const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
                const int end = s.indexOf(close, i + 1);
                if (end < 0)
                    fail(QStringLiteral("не закрыто имя поля"));
                t.kind = Token::Name;
                t.text = s.mid(i + 1, end - i - 1).trimmed();
                i = end + 1;
            } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.'))
                                       && i + 1 < s.size() && s.at(i + 1).isDigit()
                                       && (m_tokens.empty() || m_tokens.back().kind == Token::Op
                                           || m_tokens.back().kind == Token::LParen))) {
                // A sign or a leading point starts a number only at the beginning, after a
                // comparison sign or after an opening bracket. A = -5 therefore yields the number
                // -5, while the minus in A -5 is refused as an invalid character.
                t.kind = Token::Number;
                t.text += c;
                ++i;
                while (i < s.size() && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.')
                                        || (s.at(i) == QLatin1Char(',') && i + 1 < s.size() && s.at(i + 1).isDigit()))) {
                    t.text += s.at(i) == QLatin1Char(',') ? QLatin1Char('.') : s.at(i);
                    ++i;
                }
                // Without this check 12abc would split into the number 12 and a name abc, and the
                // error would no longer show the number.
                if (i < s.size() && (s.at(i).isLetter() || s.at(i) == QLatin1Char('_')))
                    fail(QStringLiteral("неверное число «%1%2»").arg(t.text, s.at(i)));
            } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
                t.kind = Token::Op;
                t.text = c;
                ++i;
                if (i < s.size() && (s.at(i) == QLatin1Char('=') || (c == QLatin1Char('<') && s.at(i) == QLatin1Char('>')))) {
                    t.text += s.at(i);
                    ++i;
                }
                if (t.text == QLatin1String("=<") || t.text == QLatin1String("=>")
                    || t.text == QLatin1String("=="))
                    fail(QStringLiteral("неверный знак «%1»").arg(t.text));
            } else if (c == QLatin1Char('!') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('=')) {
                t.kind = Token::Op;
                // Stored under the other spelling, so the parser has a single sign for inequality.
                t.text = QStringLiteral("<>");
                i += 2;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                t.kind = Token::Name;
                while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_')
                                        || s.at(i) == QLatin1Char('$'))) {
                    t.text += s.at(i++);
                }
            } else {
                fail(QStringLiteral("недопустимый символ «%1»").arg(c));
            }
            m_tokens.push_back(t);
        }
        // The End token is a sentinel: peek() needs no bounds check because the list cannot run
        // out before it.
        Token end;
        end.pos = int(s.size());
        m_tokens.push_back(end);
    }

    const Token &peek() const { return m_tokens[m_pos]; }
    Token take() { return m_tokens[m_pos++]; }
    bool isKeyword(const Token &t, const char *word) const
    {
        return t.kind == Token::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    // A new node kind that yields true or false has to be listed here too, or AND, OR and NOT will
    // refuse it as an operand.
    static bool isBoolean(const Node &n)
    {
        return n.kind == Node::And || n.kind == Node::Or || n.kind == Node::Not || n.kind == Node::Compare
            || n.kind == Node::IsNull || n.kind == Node::IsNotNull;
    }

    // The operands of OR are whole AND chains, which makes AND bind tighter: A = 1 OR B = 2 AND C
    // = 3 becomes Or(A = 1, And(B = 2, C = 3)).
    std::unique_ptr<Node> parseOr() { return parseChain(Node::Or, "OR", &Parser::parseAnd); }

    // Shared by OR and AND, with next parsing the tighter level. A lone term comes back without a
    // wrapper; a chain becomes one node, so A = 1 AND B = 2 AND C = 3 is a single And with three
    // terms, not nested pairs.
    std::unique_ptr<Node> parseChain(
        Node::Kind kind, const char *keyword, std::unique_ptr<Node> (Parser::*next)())
    {
        auto first = (this->*next)();
        if (!isKeyword(peek(), keyword))
            return first;
        auto n = std::make_unique<Node>();
        n->kind = kind;
        checkBoolean(*first);
        n->terms.push_back(std::move(first));
        while (isKeyword(peek(), keyword)) {
            take();
            auto term = (this->*next)();
            checkBoolean(*term);
            n->terms.push_back(std::move(term));
        }
        return n;
    }

    std::unique_ptr<Node> parseAnd() { return parseChain(Node::And, "AND", &Parser::parseNot); }

    void checkBoolean(const Node &n) const
    {
        if (!isBoolean(n))
            fail(QStringLiteral("ожидалось сравнение"));
    }

    // NOT covers just the comparison or bracket that follows: NOT A = 1 AND B = 2 is read as (NOT
    // A = 1) AND B = 2.
    std::unique_ptr<Node> parseNot()
    {
        if (isKeyword(peek(), "NOT")) {
            take();
            // NOT recurses without any bracket, so a run of NOT words has to count towards the
            // limit as well.
            Nested nested(*this);
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->left = parseNot();
            checkBoolean(*n->left);
            return n;
        }
        return parseComparison();
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto left = parseOperand();
        // A bracketed condition is already complete and takes no comparison sign after it.
        if (isBoolean(*left))
            return left;
        if (isKeyword(peek(), "IS")) {
            take();
            bool negate = false;
            if (isKeyword(peek(), "NOT")) {
                take();
                negate = true;
            }
            if (!isKeyword(peek(), "NULL"))
                fail(QStringLiteral("после IS ожидалось NULL"));
            take();
            auto n = std::make_unique<Node>();
            n->kind = negate ? Node::IsNotNull : Node::IsNull;
            n->left = std::move(left);
            return n;
        }
        if (peek().kind != Token::Op) {
            if (peek().kind == Token::End)
                fail(QStringLiteral("условие не закончено"));
            fail(QStringLiteral("ожидался знак сравнения вместо «%1»").arg(peek().text));
        }
        const QString op = take().text;
        auto right = parseOperand();
        // Refuses texts such as A = (B = 1), where the right side is a condition and has no value
        // to compare.
        if (isBoolean(*right))
            fail(QStringLiteral("ожидалось значение после «%1»").arg(op));
        // A comparison with NULL has to become a null test, because a Compare node is false for
        // null values. The side does not matter: NULL = A and A = NULL both give IsNull over A.
        if (left->kind == Node::Null || right->kind == Node::Null) {
            if (op != QLatin1String("=") && op != QLatin1String("<>"))
                fail(QStringLiteral("NULL сравнивается только знаками = и <>"));
            auto n = std::make_unique<Node>();
            n->kind = op == QLatin1String("=") ? Node::IsNull : Node::IsNotNull;
            n->left = left->kind == Node::Null ? std::move(right) : std::move(left);
            return n;
        }
        auto n = std::make_unique<Node>();
        n->kind = Node::Compare;
        // The tokenizer lets six signs through, so the final else can stand for >=.
        if (op == QLatin1String("="))
            n->op = Node::Eq;
        else if (op == QLatin1String("<>"))
            n->op = Node::Ne;
        else if (op == QLatin1String("<"))
            n->op = Node::Lt;
        else if (op == QLatin1String(">"))
            n->op = Node::Gt;
        else if (op == QLatin1String("<="))
            n->op = Node::Le;
        else
            n->op = Node::Ge;
        n->left = std::move(left);
        n->right = std::move(right);
        return n;
    }

    // Takes one token and returns a value node or, after an opening bracket, the whole condition
    // inside. Taking the End token moves m_pos past the list, which is why that case must throw.
    std::unique_ptr<Node> parseOperand()
    {
        const Token t = take();
        auto n = std::make_unique<Node>();
        switch (t.kind) {
        case Token::LParen: {
            Nested nested(*this);
            auto inner = parseOr();
            if (peek().kind != Token::RParen)
                fail(QStringLiteral("не закрыта скобка"));
            take();
            return inner;
        }
        case Token::String:
            n->kind = Node::Literal;
            n->literal = t.text;
            return n;
        case Token::Number: {
            bool ok = false;
            const double d = t.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("неверное число «%1»").arg(t.text));
            n->kind = Node::Literal;
            n->literal = d;
            return n;
        }
        case Token::Name: {
            if (isKeyword(t, "NULL")) {
                n->kind = Node::Null;
                return n;
            }
            // A keyword here stands where a value belongs, as in A = AND. It is caught before the
            // lookup, so the message speaks of an unexpected word and not of an unknown field.
            if (isKeyword(t, "AND") || isKeyword(t, "OR") || isKeyword(t, "NOT") || isKeyword(t, "IS"))
                fail(QStringLiteral("неожиданное слово %1").arg(t.text.toUpper()));
            // Names are looked up once, while parsing; evaluation works with the pointer alone.
            TField *f = m_resolve(t.text);
            if (!f)
                fail(QStringLiteral("поле '%1' не найдено").arg(t.text));
            n->kind = Node::FieldRef;
            n->field = f;
            return n;
        }
        case Token::End:
            fail(QStringLiteral("условие не закончено"));
        case Token::RParen:
            fail(QStringLiteral("лишняя закрывающая скобка"));
        case Token::Op:
            fail(QStringLiteral("неожиданный знак «%1»").arg(t.text));
        }
        fail(QStringLiteral("неожиданный текст"));
    }

    QString m_text;
    // Held by reference, so the callable given to the constructor has to live as long as the
    // parser.
    const std::function<TField *(const QString &)> &m_resolve;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_depth = 0;
};

// Bool counts as a number, so a field value of true equals the literal 1.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// A plain date becomes midnight, so it equals a date-time only when that one's time is 00:00 too.
// Strings are tried against the formats in turn and the first that fits wins; a text that fits
// none sets ok to false.
QDateTime toDateTime(const QVariant &v, bool &ok)
{
    ok = true;
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString().trimmed();
    for (const char *f : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd", "dd.MM.yyyy hh:mm:ss", "yyyy-MM-dd hh:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    ok = false;
    return {};
}

// <0, 0, >0; ok false when the two cannot be compared.
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive, bool &ok)
{
    ok = true;
    // One number is enough to make the comparison numeric: the text '10' is greater than 9 here,
    // though as strings '10' sorts before '9'. Text with a comma such as '12,5' reads as 12.5, and
    // text that is no number makes the pair incomparable.
    if (isNumber(a) || isNumber(b)) {
        bool okA = false;
        bool okB = false;
        const double x = isNumber(a) ? a.toDouble(&okA) : a.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&okA);
        const double y = isNumber(b) ? b.toDouble(&okB) : b.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&okB);
        if (!okA || !okB) {
            ok = false;
            return 0;
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Reached when neither side is a number. A date set against the text '05.01.2024' is compared
    // by calendar order, not letter by letter.
    if (isDate(a) || isDate(b)) {
        bool okA = false;
        bool okB = false;
        const QDateTime x = toDateTime(a, okA);
        const QDateTime y = toDateTime(b, okB);
        if (!okA || !okB) {
            ok = false;
            return 0;
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QString x = a.toString();
    const QString y = b.toString();
    return x.compare(y, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// A Null node falls through to its literal, which was never set and so reads as null; NULL = NULL
// is therefore true.
QVariant operandValue(const Node &n, const std::function<QVariant(const TField *)> &value)
{
    if (n.kind == Node::FieldRef)
        return value(n.field);
    return n.literal;
}

// The logic has two values and no "unknown": for a null A, A = 5 is false and NOT A = 5 is true,
// where SQL would give neither.
bool eval(const Node &n, const std::function<QVariant(const TField *)> &value, bool ci)
{
    switch (n.kind) {
    case Node::And:
        // Stops at the first false term, so the fields of later terms are not read.
        for (const auto &term : n.terms) {
            if (!eval(*term, value, ci))
                return false;
        }
        return true;
    case Node::Or:
        for (const auto &term : n.terms) {
            if (eval(*term, value, ci))
                return true;
        }
        return false;
    case Node::Not:
        return !eval(*n.left, value, ci);
    case Node::IsNull:
        return operandValue(*n.left, value).isNull();
    case Node::IsNotNull:
        return !operandValue(*n.left, value).isNull();
    case Node::Compare: {
        const QVariant a = operandValue(*n.left, value);
        const QVariant b = operandValue(*n.right, value);
        if (a.isNull() || b.isNull())
            return false;
        bool ok = true;
        const int c = compareValues(a, b, ci, ok);
        // Values that cannot be compared count as different: 'abc' <> 5 holds, while = and the
        // ordering signs give false.
        if (!ok)
            return n.op == Node::Ne;
        switch (n.op) {
        case Node::Eq: return c == 0;
        case Node::Ne: return c != 0;
        case Node::Lt: return c < 0;
        case Node::Gt: return c > 0;
        case Node::Le: return c <= 0;
        case Node::Ge: return c >= 0;
        }
        return false;
    }
    // These are the value kinds, which the parser does not let stand where a condition belongs.
    default:
        return false;
    }
}

} // namespace

// Defined here because deleting m_root needs the complete Node, which the header only declares.
TFilterExpression::~TFilterExpression() = default;

std::unique_ptr<TFilterExpression> TFilterExpression::Parse(const QString &text,
                                                            const std::function<TField *(const QString &)> &resolve)
{
    Parser parser(text, resolve);
    // Plain new, since make_unique cannot reach the private constructor.
    std::unique_ptr<TFilterExpression> e(new TFilterExpression);
    // A parse error leaves by exception, so no expression with an empty root is handed out and
    // Evaluate can dereference m_root unchecked.
    e->m_root = parser.parse();
    return e;
}

bool TFilterExpression::Evaluate(const std::function<QVariant(const TField *)> &value, bool caseInsensitive) const
{
    return eval(*m_root, value, caseInsensitive);
}
