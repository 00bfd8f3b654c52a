#pragma once

// Record filter texts, parsed once and evaluated on the client for every record:
//   comparisons  =  <>  <  >  <=  >=      IS NULL, IS NOT NULL, = NULL, <> NULL
//   AND, OR, NOT (any case), parentheses
//   'text' with '' for a quote, numbers (point or comma as decimal separator), NULL
//   field names in any case, also written [Field name] or "Field name"
// A comparison involving a null value is false (except the NULL tests). A string compared with
// a number is compared as a number when it reads as one. Strings compare exactly unless the
// data set's foCaseInsensitive option is set. The text never reaches the server.

#include "components/db/DBErrors.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TField;

class TFilterExpression
{
public:
    struct Node;

    // resolve maps a field name to the field (nullptr: unknown). Throws EDatabaseError naming
    // the text for malformed texts and unknown fields.
    static std::unique_ptr<TFilterExpression> Parse(const QString &text,
                                                    const std::function<TField *(const QString &)> &resolve);
    ~TFilterExpression();

    // value reads a field of the record being tested.
    bool Evaluate(const std::function<QVariant(const TField *)> &value, bool caseInsensitive) const;

private:
    TFilterExpression() = default;
    std::unique_ptr<Node> m_root;
};
