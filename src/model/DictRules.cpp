/*
 * Turns reference numbers between their stored, typed and displayed forms and checks what was
 * typed. Stored numbers go through DigitsOf, which gives back the leading zeros a numeric column
 * loses, and the result is in the form InnError and BikError expect. The checks build on one
 * another: AuditorInnError puts a prefix on InnError's message, and AccountError asks BikError
 * before it takes the bank's digits apart. The character test and the length test have to come
 * before the digit arithmetic, because Digit does no checking of its own.
 */
#include "model/DictRules.h"

#include "components/db/DBErrors.h"

#include <QRegularExpression>

#include <cmath>

namespace {

bool AllDigits(const QString &text)
{
    // Empty text is refused, so a check that lets an unfilled field pass has to test for it before
    // calling this.
    if (text.isEmpty())
        return false;
    // The plain range 0-9 is deliberate: QChar::isDigit also accepts digits of other scripts, for
    // which Digit would return nonsense.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Valid for an index inside the text and a character AllDigits has accepted; callers check both
// first.
int Digit(const QString &text, int i)
{
    return text.at(i).unicode() - '0';
}

// The check digit of digits 0..weights-1 of `text` with the INN weights ending at `count`.
int InnCheckDigit(const QString &text, int count)
{
    static const int kWeights[] = { 3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8 };
    // The weights are aligned to the right end of the table: count 9 starts at 2, count 10 at 7
    // and count 11 at 3.
    const int offset = 11 - count;
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += Digit(text, i) * kWeights[offset + i];
    // The remainder can be 10, which the second modulo turns into 0. For 123456789 the weighted
    // sum is 279 and 279 % 11 is 4, so 1234567894 passes.
    return sum % 11 % 10;
}

QString DigitsOf(const QVariant &stored, int shortLength, int longLength)
{
    if (!stored.isValid() || stored.isNull())
        return QString();
    const double value = stored.toDouble();
    // A negative number is shown unpadded, so the bad stored value stays visible and its minus
    // sign is not counted as a digit.
    if (value < 0)
        return QString::number(value, 'f', 0);
    // Rounding to an integer first keeps a fraction or an exponent out of the text.
    const QString digits = QString::number(std::llround(value));
    // With lengths 10 and 12, 1234567 becomes "0001234567" and an 11-digit number gets one zero.
    // Text longer than the chosen width is left whole, as rightJustified does not truncate by
    // default.
    const int width = digits.size() <= shortLength ? shortLength : longLength;
    return digits.rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString InnText(const QVariant &stored)
{
    return DigitsOf(stored, 10, 12);
}

QVariant InnValue(const QString &text)
{
    // Blanks are dropped before counting, so a number typed in groups is accepted and a text of
    // blanks alone stores null.
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (digits.isEmpty())
        return QVariant();
    // The number of digits typed tells an organisation's INN from a person's; the stored number
    // no longer could if a leading zero were dropped.
    if (!AllDigits(digits) || (digits.size() != 10 && digits.size() != 12))
        throw EDatabaseError(QStringLiteral("ИНН \"%1\" должен состоять из 10 цифр (организация) "
                                            "или 12 цифр (физическое лицо).")
                                 .arg(text.trimmed()));
    // Twelve digits stay far below 2^53, so the double holds the number exactly. Check digits are
    // not tested here; that is InnError's part.
    return QVariant(double(digits.toLongLong()));
}

QString InnError(const QString &digits)
{
    if (!AllDigits(digits) || (digits.size() != 10 && digits.size() != 12))
        return QStringLiteral("ИНН должен состоять из 10 цифр (организация) или 12 цифр "
                              "(физическое лицо); введено: \"%1\".")
            .arg(digits);
    // The length test above makes these fixed positions valid. In a 12-digit number the eleventh
    // digit checks the first ten, and the twelfth checks the first eleven, the eleventh included.
    const bool valid = digits.size() == 10
        ? InnCheckDigit(digits, 9) == Digit(digits, 9)
        : InnCheckDigit(digits, 10) == Digit(digits, 10)
            && InnCheckDigit(digits, 11) == Digit(digits, 11);
    if (!valid)
        return QStringLiteral("ИНН %1 неверен: не сходятся контрольные цифры.\n"
                              "Проверьте, нет ли в номере опечатки.")
            .arg(digits);
    return QString();
}

QString BikText(const QVariant &stored)
{
    return DigitsOf(stored, 9, 9);
}

QString BikError(const QString &digits)
{
    // A BIK has no check digit in this test: nine digits beginning with 04 pass, whether or not
    // such a bank exists.
    if (!AllDigits(digits) || digits.size() != 9)
        return QStringLiteral("БИК должен состоять из 9 цифр; введено: \"%1\".").arg(digits);
    if (!digits.startsWith(QLatin1String("04")))
        return QStringLiteral("БИК %1 неверен: БИК банка России начинается с кода страны 04.")
            .arg(digits);
    return QString();
}

QString OkvedError(const QString &code)
{
    if (code.isEmpty())
        return QString();
    // The second group is nested in the first, so it cannot appear alone: "46.69.9" matches, while
    // "46." and "4.1" do not.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9]{2}(\\.[0-9]{1,2}(\\.[0-9]{1,2})?)?$"));
    if (!shape.match(code).hasMatch())
        return QStringLiteral("Код ОКВЭД 2 \"%1\" записан неверно: он состоит из двух цифр "
                              "класса и до двух групп по одной-две цифры через точку, "
                              "например 25.11 или 46.69.9.")
            .arg(code);
    return QString();
}

QString OkopfError(const QString &code)
{
    if (code.isEmpty() || (AllDigits(code) && code.size() == 5))
        return QString();
    return QStringLiteral("Код ОКОПФ должен состоять из 5 цифр (например, 12300); введено: \"%1\".")
        .arg(code);
}

QString OkfsError(const QString &code)
{
    if (code.isEmpty() || (AllDigits(code) && code.size() == 2))
        return QString();
    return QStringLiteral("Код ОКФС должен состоять из 2 цифр (например, 16); введено: \"%1\".")
        .arg(code);
}

QString AuditorInnError(const QString &inn)
{
    // InnError refuses an empty text, so the unfilled field has to be let through before the call.
    if (inn.isEmpty())
        return QString();
    const QString error = InnError(inn);
    return error.isEmpty() ? QString() : QStringLiteral("ИНН аудитора: ") + error;
}

QString AuditorOgrnError(const QString &ogrn, const QString &inn)
{
    if (ogrn.isEmpty())
        return QString();
    if (!AllDigits(ogrn) || (ogrn.size() != 13 && ogrn.size() != 15))
        return QStringLiteral("ОГРН аудиторской организации должен состоять из 13 цифр, ОГРНИП "
                              "индивидуального аудитора - из 15 цифр; введено: \"%1\".")
            .arg(ogrn);
    // The last digit is the rest of the number before it divided by 11 (ОГРН) or 13 (ОГРНИП),
    // its last digit where the rest has two.
    const qulonglong body = ogrn.left(ogrn.size() - 1).toULongLong();
    // At most 14 digits go into the body, which fits 64 bits. For 13 digits beginning 123456789012
    // the remainder by 11 is 7, so 1234567890127 passes; a remainder of 10 gives 0.
    const qulonglong control = body % (ogrn.size() == 13 ? 11 : 13) % 10;
    if (control != qulonglong(ogrn.back().digitValue()))
        return QStringLiteral("%1 %2 неверен: не сходится контрольная цифра.\n"
                              "Проверьте, нет ли в номере опечатки.")
            .arg(ogrn.size() == 13 ? QStringLiteral("ОГРН") : QStringLiteral("ОГРНИП"), ogrn);
    // The two kind checks compare lengths alone and do not validate the INN; an empty one matches
    // neither and passes.
    if (ogrn.size() == 13 && inn.size() == 12)
        return QStringLiteral("ИНН аудитора %1 - номер индивидуального аудитора, а %2 - ОГРН "
                              "организации.\nУ индивидуального аудитора ОГРНИП из 15 цифр.")
            .arg(inn, ogrn);
    if (ogrn.size() == 15 && inn.size() == 10)
        return QStringLiteral("ИНН аудитора %1 - номер организации, а %2 - ОГРНИП индивидуального "
                              "аудитора.\nУ аудиторской организации ОГРН из 13 цифр.")
            .arg(inn, ogrn);
    return QString();
}

QString AccountError(const QString &account, const QString &bikDigits)
{
    if (!AllDigits(account) || account.size() != 20)
        return QStringLiteral("Номер счета должен состоять из 20 цифр; введено: \"%1\".").arg(account);
    // This also guarantees nine digits, which the cuts of the BIK below depend on.
    if (!BikError(bikDigits).isEmpty())
        return QStringLiteral("У банка счета нет верного БИК, номер счета %1 не проверить.")
            .arg(account);
    const QString tail = bikDigits.right(3);
    // A correspondent account, and an account at a settlement centre, is keyed by "0" and the
    // BIK's fifth and sixth digits; any other account by the BIK's last three.
    const bool byRegion = account.startsWith(QLatin1String("30101")) || tail.toInt() <= 2;
    // For BIK 044012345 the regional key is "012" and the ordinary one "345".
    const QString key = byRegion ? QStringLiteral("0") + bikDigits.mid(4, 2) : tail;
    static const int kWeights[] = { 7, 1, 3 };
    const QString number = key + account;
    int sum = 0;
    // The weights 7, 1, 3 repeat over all 23 digits, and just the last digit of each product is
    // added: key "345" gives 1 + 4 + 5 = 10. The account's own control digit is summed in its
    // place, so a correct number totals a multiple of 10.
    for (int i = 0; i < number.size(); ++i)
        sum += Digit(number, i) * kWeights[i % 3] % 10;
    if (sum % 10 != 0)
        return QStringLiteral("Номер счета %1 не соответствует БИК банка %2: не сходится "
                              "контрольный ключ.\nПроверьте номер счета и банк.")
            .arg(account, bikDigits);
    return QString();
}

QString CountText(int count, const QString &one, const QString &few, const QString &many)
{
    const int lastTwo = count % 100;
    const int last = count % 10;
    // 11 to 14 must be tested before the last digit: 111 takes `many` although it ends in 1, while
    // 21 takes `one`.
    const QString &noun = (lastTwo >= 11 && lastTwo <= 14) ? many
        : last == 1                                         ? one
        : (last >= 2 && last <= 4)                          ? few
                                                            : many;
    return QStringLiteral("%1 %2").arg(count).arg(noun);
}
