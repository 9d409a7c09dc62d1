#pragma once
// Small text helpers used across the application: first usable text, web addresses with a
// tolerant parser, digests, unique labels, file names, flags, share links, inline data.
// Lengths and positions are UTF-16 code units.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace veldra {

// The first text that is not blank, trimmed: the receiver first, then `others`; "" if none.
QString takeFirstValid(const std::optional<QString>& first, const std::vector<std::optional<QString>>& others);

// The address when the text is an http, https or ftp address with a host. User
// information holding bare "@" characters (as in a password) is accepted.
std::optional<QUrl> webUri(const QString& text);
inline bool isUrl(const QString& text) { return webUri(text).has_value(); }
// An age X25519 identity: "AGE-SECRET-KEY-1" and a Bech32 body of 32 bytes with a valid checksum
// (one case throughout; surrounding white space ignored).
bool isAgeSecretKey(const QString& text);

// MD5 of the UTF-8 bytes, 32 lowercase hex digits.
QString toMd5(const QString& text);

// Pieces split at runs of ",", " " and ";": the list when there are two or more, else the
// text itself.
std::variant<QString, QStringList> splitByMultipleSeparators(const QString& text);

// The first `count` characters, or the whole text.
QString take(const QString& text, qsizetype count);
// The text before the last "."; unchanged when there is none or it is the first character.
QString fileStem(const QString& text);
// The last non-empty path segment of the text read as an address; "".
QString urlFileName(const QString& text);
// Regional-indicator flag of a two-letter country code; anything else unchanged.
QString countryFlagEmoji(const QString& text);
bool isShareLink(const QString& text);
bool isSvg(const QString& text);
// The bytes after "base64," when they decode; none (logged at debug) otherwise.
std::optional<QByteArray> getBase64(const QString& text);

// The address with its user information and query masked, for text forms and logs
// (subscription addresses carry tokens). An address Qt cannot read (a password holding "@")
// keeps only its scheme and host; text that is no address is returned unchanged.
QString redactedUrl(const QString& text);
inline std::optional<QString> redactedUrl(const std::optional<QString>& text) {
  return text ? std::optional<QString>(redactedUrl(*text)) : std::nullopt;
}

// A label of at most 64 characters that `isTaken` refuses: the label (or fallback) itself,
// else with a counter "(n)" added or raised.
QString uniqueLabelFor(const QString& label, const QString& fallback, const std::function<bool(const QString&)>& isTaken);

}  // namespace veldra
