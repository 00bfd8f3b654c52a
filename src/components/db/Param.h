/*
 * Keeps each parameter as a name, a type, a direction and a variant value, in a list that hands
 * out plain pointers to its items. The typed setters store the value and settle a type that is
 * still unknown; conversion is left to BoundValue.
 */
#pragma once

// Parameters of queries and stored procedures, found by name without regard to case.

#include "components/db/Field.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam
{
public:
    TParam(const QString &name, TFieldType dataType = ftUnknown, TParamType paramType = ptInput);

    const QString &Name() const { return m_name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType type) { m_paramType = type; }

    const QVariant &Value() const { return m_value; }
    void SetValue(const QVariant &value) { m_value = value; }
    bool IsNull() const { return m_value.isNull(); }
    // Removes the value only; the declared type stays for the next one.
    void Clear() { m_value = QVariant(); }
    QString AsString() const { return m_value.toString(); }
    // The type is filled in only while it is ftUnknown: once it is ftInteger, SetAsString("12")
    // leaves it so, and BoundValue yields the number 12.
    void SetAsString(const QString &v) { m_value = v; m_dataType = m_dataType == ftUnknown ? ftString : m_dataType; }
    int AsInteger() const { return m_value.toInt(); }
    void SetAsInteger(int v) { m_value = v; m_dataType = m_dataType == ftUnknown ? ftInteger : m_dataType; }
    double AsFloat() const { return m_value.toDouble(); }
    void SetAsFloat(double v) { m_value = v; m_dataType = m_dataType == ftUnknown ? ftFloat : m_dataType; }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &v) { m_value = v; m_dataType = m_dataType == ftUnknown ? ftDateTime : m_dataType; }
    QDate AsDate() const { return AsDateTime().date(); }
    void SetAsDate(const QDate &v) { m_value = v; m_dataType = m_dataType == ftUnknown ? ftDate : m_dataType; }
    // The value as it is bound: converted to the declared type when one is declared.
    QVariant BoundValue() const;

private:
    QString m_name;
    TFieldType m_dataType;
    TParamType m_paramType;
    QVariant m_value;
};

// Copying the list copies the shared pointers, not the parameters, so both lists then refer to the
// same TParam objects. A pointer obtained from the list is valid only while some list still holds
// that parameter; Clear may leave it dangling.
class TParams
{
public:
    int Count() const { return int(m_items.size()); }
    // The index has to lie between 0 and Count() - 1.
    TParam *Items(int index) const { return m_items.at(index).get(); }
    TParam *FindParam(const QString &name) const;
    TParam *ParamByName(const QString &name) const; // throws EDatabaseError when absent
    TParam *CreateParam(TFieldType dataType, const QString &name, TParamType paramType);
    void Clear() { m_items.clear(); }
    QVariant ParamValues(const QString &name) const { return ParamByName(name)->Value(); }

private:
    QList<std::shared_ptr<TParam>> m_items;
};
