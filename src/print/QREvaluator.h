#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TReportDataSource;

// What an expression can see while it is evaluated.
struct TQREvalContext
{
    const TReportDataSource *data = nullptr;
    QString reportTitle;
    int pageNumber = 0;
};

// A report expression: numbers, quoted strings, field names, + - * / with parentheses,
// comparisons (= <> < > <= >=), AND/OR/NOT, IF(c, a, b), REPORTTITLE, PAGENUMBER, and the
// aggregates SUM(x), COUNT, MIN(x), MAX(x), AVERAGE(x). Aggregates hold their running state in
// the evaluator: accumulate() adds the current record, reset() starts again.
class TQREvaluator
{
public:
    TQREvaluator();
    ~TQREvaluator();
    TQREvaluator(const TQREvaluator &) = delete;
    TQREvaluator &operator=(const TQREvaluator &) = delete;

    // Parses the text; throws EReportError naming the position of a syntax error.
    void setExpression(const QString &text);
    QString expression() const { return m_text; }
    bool isEmpty() const { return !m_root; }
    bool isAggregate() const { return !m_aggregates.empty(); }

    // Null for an empty expression. Throws EReportError for a field the records lack.
    QVariant evaluate(const TQREvalContext &ctx) const;
    void accumulate(const TQREvalContext &ctx);
    void reset();

    struct Node;

private:
    QString m_text;
    std::unique_ptr<Node> m_root;
    std::vector<Node *> m_aggregates;
};
