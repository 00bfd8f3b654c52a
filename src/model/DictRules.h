#pragma once

// Checks of the reference data the dictionaries program maintains: the taxpayer number (INN)
// with its check digits, the bank code (BIK), a bank account's control key against its bank's
// BIK, and how these numbers are shown. Each check returns an empty text when the value passes,
// otherwise the Russian message the user sees. Plain functions, any thread.

#include <QString>
#include <QVariant>

// The digits of a stored INN (kept as a floating-point number, so leading zeros are lost):
// up to 10 digits are an organisation's number and get their leading zeros back to 10, longer
// ones to 12. A null value gives an empty text.
QString InnText(const QVariant &stored);
// What a typed INN stores: the number of its digits; an empty text stores null. Throws
// EDatabaseError with a Russian message unless the text holds 10 or 12 digits (blanks aside).
QVariant InnValue(const QString &text);
// A 10-digit (organisation) or 12-digit (individual) INN with correct check digits.
QString InnError(const QString &digits);

// The nine digits of a stored BIK (an integer, so the leading zero of "04" is lost); null
// gives an empty text.
QString BikText(const QVariant &stored);
// A Russian bank code: nine digits beginning with the country code 04.
QString BikError(const QString &digits);
// A Russian bank account: 20 digits whose control key agrees with the bank's BIK (the last
// three BIK digits; for a correspondent account, 30101..., or a bank whose BIK ends in 000 to
// 002, "0" and the BIK's fifth and sixth digits).
QString AccountError(const QString &account, const QString &bikDigits);

// The statistical codes the statutory forms print: a kind of activity by ОКВЭД 2 ("NN",
// "NN.N", "NN.NN", "NN.NN.N" or "NN.NN.NN"), a legal form by ОКОПФ (five digits), a form of
// property by ОКФС (two digits). An empty text passes (the code is not filled in).
QString OkvedError(const QString &code);
QString OkopfError(const QString &code);
QString OkfsError(const QString &code);

// The auditor the balance sheet's audit block names: its ИНН (10 digits with check digits for
// an audit organisation, 12 for an individual auditor) and its main state registration number,
// ОГРН of 13 digits for an organisation or ОГРНИП of 15 for an individual, with its control
// digit, of the same kind as the ИНН when both are given. Empty texts pass (not filled in).
QString AuditorInnError(const QString &inn);
QString AuditorOgrnError(const QString &ogrn, const QString &inn);

// A count with its noun in the Russian plural form it takes: "1 филиал", "3 филиала",
// "11 филиалов" (one, few, many).
QString CountText(int count, const QString &one, const QString &few, const QString &many);
