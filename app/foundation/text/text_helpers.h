#pragma once

// Small shared operations on texts.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace StringNullExt {

// `text` trimmed when it has a non-blank character; else the first of
// `others` that has one, trimmed; else the empty text. Null texts count as
// absent.
[[nodiscard]] QString takeFirstValid(const QString &text, const QStringList &others = {});

} // namespace StringNullExt

namespace StringExtension {

// The first `n` characters, or the whole text when it is shorter. A cut never
// separates the two halves of a surrogate pair.
[[nodiscard]] QString take(const QString &text, qsizetype n);
// The parsed address when it is an http, https or ftp address with a host.
// A password that contains "@" still yields the right host.
[[nodiscard]] std::optional<QUrl> webUri(const QString &text);
[[nodiscard]] bool isUrl(const QString &text);
// One proxy share link of a known scheme on one line.
[[nodiscard]] bool isShareLink(const QString &text);
// The last non-empty path segment of the text as an address, or "".
[[nodiscard]] QString urlFileName(const QString &text);
// The text before its last "."; the whole text when it has none or the
// last "." is its first character.
[[nodiscard]] QString fileStem(const QString &text);
[[nodiscard]] bool isSvg(const QString &text);
// The bytes after the first "base64," up to the end of that line, decoded as
// standard Base64; none when absent, empty or invalid (logged at debug).
[[nodiscard]] std::optional<QByteArray> getBase64(const QString &text);
// The parts between runs of commas, spaces and semicolons when there are
// more than one; else a list holding the text itself.
[[nodiscard]] QStringList splitByMultipleSeparators(const QString &text);
// The MD5 digest of the UTF-8 bytes, 32 lower-case hexadecimal digits.
[[nodiscard]] QString toMd5(const QString &text);
// Two letters (any case) become the flag of that region; other texts stay.
[[nodiscard]] QString countryFlagEmoji(const QString &text);

} // namespace StringExtension

// A label that `exists` rejects: the trimmed label (or fallback), at most
// 64 characters, with "(n)" appended or counted on when it is taken.
[[nodiscard]] QString uniqueLabelFor(const QString &label, const QString &fallback,
                                     const std::function<bool(const QString &)> &exists);

// `n` letters and digits from the cryptographically secure source.
[[nodiscard]] QString generateRandomSecret(int n);
// Sample text of 20 to 200 letters, digits and CJK ideographs.
[[nodiscard]] QString generateRandomString();
