/*
 * Converts parameter values for reading and binding, and keeps the list they are looked up in. A
 * value is stored as it was given; conversion to the declared type waits until it is bound.
 */
#include "components/db/Param.h"

#include "components/db/DBErrors.h"

TParam::TParam(const QString &name, TFieldType dataType, TParamType paramType)
    : m_name(name)
    , m_dataType(dataType)
    , m_paramType(paramType)
{
}

QDateTime TParam::AsDateTime() const
{
    if (m_value.typeId() == QMetaType::QDate)
        return QDateTime(m_value.toDate(), QTime(0, 0));
    return m_value.toDateTime();
}

QVariant TParam::BoundValue() const
{
    if (m_value.isNull() || !m_value.isValid())
        return QVariant();
    switch (m_dataType) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: {
        bool ok = false;
        const qlonglong v = m_value.toLongLong(&ok);
        // Text that does not read as a number goes out unchanged instead of turning into 0.
        return ok ? QVariant(v) : m_value;
    }
    case ftFloat: {
        bool ok = false;
        const double v = m_value.toDouble(&ok);
        return ok ? QVariant(v) : m_value;
    }
    case ftString:
    case ftMemo:
        return m_value.toString();
    case ftDate:
        // A date parameter drops the time of day from a date-time.
        return m_value.typeId() == QMetaType::QDateTime ? QVariant(m_value.toDateTime().date()) : m_value;
    default:
        return m_value;
    }
}

TParam *TParams::FindParam(const QString &name) const
{
    for (const auto &p : m_items) {
        // Linear search: of two parameters with the same name the first wins, since CreateParam
        // does not check for duplicates.
        if (p->Name().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return p.get();
    }
    return nullptr;
}

TParam *TParams::ParamByName(const QString &name) const
{
    TParam *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Параметр '%1' не найден.").arg(name));
    return p;
}

TParam *TParams::CreateParam(TFieldType dataType, const QString &name, TParamType paramType)
{
    m_items.append(std::make_shared<TParam>(name, dataType, paramType));
    return m_items.last().get();
}
