#pragma once
// Validators of the settings' text inputs: each answers none for a valid text and the localised
// error text otherwise; an absent text counts as empty.
#include <QString>

#include <optional>

#include "l10n/app_localizations.h"

namespace veldra {

using InputValidator = std::optional<QString> (*)(const std::optional<QString>& text, const AppLocalizations& l10n);

// A port, or two ports joined by "-", none above 65535.
std::optional<QString> validatePortRange(const std::optional<QString>& text, const AppLocalizations& l10n);
// host:port split at the last colon: an empty host, a bracketed IPv6 address or a host name;
// a port of 1 to 65535.
std::optional<QString> validateListenAddress(const std::optional<QString>& text, const AppLocalizations& l10n);
std::optional<QString> validateCidr(const std::optional<QString>& text, const AppLocalizations& l10n);
// An IPv6 address, or a name of at most 253 characters of well-formed labels.
std::optional<QString> validateHost(const std::optional<QString>& text, const AppLocalizations& l10n);
// "geoip:" and "rule-set:" texts (any letter case) pass; the rest must be a CIDR.
std::optional<QString> validateIpMatcher(const std::optional<QString>& text, const AppLocalizations& l10n);

// The host-name rule shared by the validators.
bool isHostName(const QString& text);

}  // namespace veldra
