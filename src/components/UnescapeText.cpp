/*
 * Scans the text once, left to right, copying ordinary characters and replacing each recognised
 * backslash escape with the characters it stands for.
 */
#include "components/UnescapeText.h"

QString UnescapeText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is copied.
        if (c != u'\\' || i + 1 >= n) {
            result += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        if (next == u'n') {
            result += QStringLiteral("\r\n");
            ++i;
        } else if (next == u'r') {
            result += u'\r';
            ++i;
        } else if (next == u't') {
            result += u'\t';
            ++i;
        } else if (next == u'\\') {
            result += u'\\';
            ++i;
        } else if (next.isDigit() && next.unicode() < 128) {
            qsizetype j = i + 1;
            uint code = 0;
            while (j < n && text.at(j).unicode() >= '0' && text.at(j).unicode() <= '9') {
                code = code * 10 + uint(text.at(j).unicode() - '0');
                // The cap keeps the next multiplication by ten from overflowing, however many
                // digits follow.
                if (code > 0x10FFFF)
                    code = 0x10FFFF + 1; // keep reading the digits; the character is invalid
                ++j;
            }
            if (code <= 0x10FFFF && code != 0)
                result += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            else if (code == 0)
                result += QChar(0);
            else
                result += QChar::ReplacementCharacter;
            // Stops on the last digit because the loop adds one: in \65B j ends at 3, i becomes 2,
            // and B is read next.
            i = j - 1;
        } else {
            result += c; // the next character is read normally
        }
    }
    return result;
}
