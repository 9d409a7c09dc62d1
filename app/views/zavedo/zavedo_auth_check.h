#pragma once
// The checks the sign-in page runs before any request: which field is wrong and the message
// shown for it, in the page's fixed order. Nothing here talks to the panel.
#include <QString>
#include <QStringList>

#include <optional>

#include "panel/zavedo_api.h"

namespace veldra {

class AppLocalizations;

enum class ZAvedoAuthMode { login, registerAccount, reset };
enum class ZAvedoAuthField { email, password, confirm, code, invite, terms };

struct ZAvedoAuthInput {
  QString email;
  std::optional<QString> suffix;  // the selected allowed domain (register only)
  QString password;
  QString confirm;
  QString code;
  QString invite;
  bool termsAccepted = false;
};

struct ZAvedoAuthIssue {
  ZAvedoAuthField field;
  QString message;
  bool operator==(const ZAvedoAuthIssue&) const = default;
};

// The trimmed e-mail text, with "@" and the suffix appended when a suffix is selected and the
// text has no "@".
QString zavedoEmailAddress(const QString& email, const std::optional<QString>& suffix);
// One local part, "@", a domain with a dot, no blanks; with a suffix, the domain after the last
// "@" (lower-cased) must be one of the allowed suffixes.
bool zavedoValidEmail(const QString& address, const std::optional<QString>& suffix, const QStringList& allowedSuffixes);
// The first failing check, or none when the input may be sent.
std::optional<ZAvedoAuthIssue> checkZAvedoAuthInput(ZAvedoAuthMode mode, const ZAvedoAuthInput& input,
                                                    const std::optional<ZAvedoAuthSettings>& settings,
                                                    const AppLocalizations& l10n);

}  // namespace veldra
