/*
 * Turns what was typed on the sign-in page into the first problem to show, or none.
 * checkZAvedoAuthInput() completes the address with zavedoEmailAddress() before zavedoValidEmail()
 * judges it, then works down the other fields and returns at the first failure. The functions keep
 * no state besides two constant patterns.
 */
#include "views/zavedo/zavedo_auth_check.h"

#include <QRegularExpression>

#include "l10n/app_localizations.h"

namespace veldra {

QString zavedoEmailAddress(const QString& email, const std::optional<QString>& suffix) {
  const QString trimmed = email.trimmed();
  if (suffix && !trimmed.contains(QLatin1Char('@'))) return trimmed + QLatin1Char('@') + *suffix;
  return trimmed;
}

bool zavedoValidEmail(const QString& address, const std::optional<QString>& suffix, const QStringList& allowedSuffixes) {
  static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
  if (!pattern.match(address).hasMatch()) return false;
  if (!suffix) return true;
  const QString domain = address.mid(address.lastIndexOf(QLatin1Char('@')) + 1).toLower();
  return allowedSuffixes.contains(domain);
}

std::optional<ZAvedoAuthIssue> checkZAvedoAuthInput(ZAvedoAuthMode mode, const ZAvedoAuthInput& input,
                                                    const std::optional<ZAvedoAuthSettings>& settings,
                                                    const AppLocalizations& l10n) {
  const bool login = mode == ZAvedoAuthMode::login;
  const bool registering = mode == ZAvedoAuthMode::registerAccount;
  // Absent settings give an empty list, so an address with a selected suffix fails; registration
  // then also skips the code, invitation and terms checks.
  const QStringList allowed = settings ? settings->emailSuffixes : QStringList();
  if (!zavedoValidEmail(zavedoEmailAddress(input.email, input.suffix), input.suffix, allowed)) {
    return ZAvedoAuthIssue{ZAvedoAuthField::email, l10n.zavedoInvalidEmail()};
  }
  if (input.password.isEmpty()) return ZAvedoAuthIssue{ZAvedoAuthField::password, l10n.emptyTip(l10n.password())};
  // size() counts UTF-16 units, and the password is not trimmed, so blanks count. Sign-in asks
  // only for a password that is not empty.
  if (!login && input.password.size() < 8) return ZAvedoAuthIssue{ZAvedoAuthField::password, l10n.zavedoPasswordLength()};
  if (!login && input.password != input.confirm) return ZAvedoAuthIssue{ZAvedoAuthField::confirm, l10n.zavedoPasswordMismatch()};
  const bool needsCode = mode == ZAvedoAuthMode::reset || (registering && settings && settings->emailVerify);
  static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
  if (needsCode && !sixDigits.match(input.code.trimmed()).hasMatch()) {
    return ZAvedoAuthIssue{ZAvedoAuthField::code, l10n.zavedoInvalidCode()};
  }
  if (registering && settings && settings->inviteForce && input.invite.trimmed().isEmpty()) {
    return ZAvedoAuthIssue{ZAvedoAuthField::invite, l10n.emptyTip(l10n.zavedoInviteCode())};
  }
  if (registering && settings && settings->termsUrl && !input.termsAccepted) {
    return ZAvedoAuthIssue{ZAvedoAuthField::terms, l10n.zavedoAcceptTerms()};
  }
  return std::nullopt;
}

}  // namespace veldra
