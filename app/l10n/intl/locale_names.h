#pragma once
// Locale-name forms and verification: how a requested locale name ("en-US", "zh_cn",
// "zh_Hans_CN") is matched against the names that have a table or plural rules.

#include <QString>

#include <functional>
#include <optional>

namespace veldra::intl {

// "en-us" -> "en_US"; "C" -> "en_ISO"; names of at most 4 characters stay as they are.
QString canonicalizedLocale(const QString& name);
// "zh_Hans_CN" -> "zh_CN": drops a 4-letter script; names of at most 9 characters stay.
QString languageAndRegionLocale(const QString& name);
// "en_US" -> "en"; "invalid" -> "in".
QString languageOnlyLocale(const QString& name);
// The other code of a language known by two ("iw" <-> "he", "fil" <-> "tl", "id" <-> "in",
// "no" <-> "nb"); any other name unchanged.
QString deprecatedLocale(const QString& name);

// The first of the name and its fallback forms that `isKnown` accepts, else `onFailure(name)`.
// An absent name stands for the current default locale.
std::optional<QString> verifiedLocale(const std::optional<QString>& name,
                                      const std::function<bool(const QString&)>& isKnown,
                                      const std::function<std::optional<QString>(const QString&)>& onFailure);

}  // namespace veldra::intl
