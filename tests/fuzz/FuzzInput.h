#pragma once

// Reading a fuzzer's bytes as the parameters of a structured input: the drivers build large
// files (many rows, deep nesting, wide ranges) from a few bytes, since the faults of oversized
// files show only far beyond the sizes the fuzzer itself tries.

#include "components/Errors.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

class TFuzzInput
{
public:
    TFuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A number from 0 to 'most', from two bytes, larger numbers as likely as small ones.
    int Number(int most)
    {
        const unsigned v = unsigned(Byte()) << 8 | Byte();
        return most <= 0 ? 0 : int(v % unsigned(most + 1));
    }
    // The rest, as bytes.
    QByteArray Rest()
    {
        const QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(m_size - m_pos));
        m_pos = m_size;
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

inline QByteArray FuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
