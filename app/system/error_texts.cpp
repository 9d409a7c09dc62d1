/*
 * Turns a stored language setting into a locale and exceptions into text for the user. Failure
 * texts are built from ErrorTextSources, a process-wide set of replaceable functions through which
 * other layers describe their own exception types. An unset function is skipped, so an error no
 * source recognises still ends in its plain text form.
 */
#include "system/error_texts.h"

#include <stdexcept>

#include "base/exceptions.h"
#include "contract/contract.h"
#include "l10n/intl/messages_all.h"

namespace veldra {

std::optional<Locale> getLocaleForString(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  // Empty parts are kept, so an empty text yields one empty part and a Locale with an empty
  // language, not nullopt.
  const QStringList parts = text->split(u'_');
  switch (parts.size()) {
    case 1: return Locale{parts[0]};
    case 2: return Locale{parts[0], std::nullopt, parts[1]};
    case 3: return Locale{parts[0], parts[1], parts[2]};
    default: return std::nullopt;
  }
}

AppLocalizations currentAppLocalizations() {
  auto& registry = intl::currentMessageRegistry();
  // The load is checked until one read succeeds; a read that comes too early leaves instanceKept
  // false, so the next one is checked again.
  if (!registry.instanceKept) {
    contract::expects(registry.instanceLoaded, "the interface texts are read before the language was loaded");
    registry.instanceKept = true;
  }
  return AppLocalizations();
}

ErrorTextSources& errorTextSources() {
  static ErrorTextSources sources;
  return sources;
}

namespace {

QString defaultTextForm(const std::exception& error) {
  // AppException is tried first because its compact text is preferred to what(), which is read as
  // UTF-8.
  if (const auto* app = dynamic_cast<const AppException*>(&error)) return app->compactText();
  return QString::fromUtf8(error.what());
}

std::optional<qint64> launchOsError(const std::exception& error, const ErrorTextSources& sources) {
  return sources.launchOsError ? sources.launchOsError(error) : std::nullopt;
}

}  // namespace

bool isPolicyBlockedLaunch(const std::exception& error, const ErrorTextSources& sources) {
  // With no launchOsError source there is no code, and the failure counts as not blocked.
  const auto code = launchOsError(error, sources);
  return code && (*code == 225 || *code == 577 || *code == 1260);
}

std::optional<QString> coreLaunchBlockedMessage(const std::exception& error, const AppLocalizations& l10n,
                                                const ErrorTextSources& sources) {
  if (!isPolicyBlockedLaunch(error, sources)) return std::nullopt;
  const auto state = sources.smartAppControlState ? sources.smartAppControlState() : SmartAppControlState::unknown;
  if (state == SmartAppControlState::on || state == SmartAppControlState::evaluation) {
    return l10n.coreBlockedBySmartAppControlTip();
  }
  // The source is asked a second time here, so it must give the same answer for the same error;
  // the dereference depends on it.
  return l10n.coreBlockedByPolicyTip(*launchOsError(error, sources));
}

// The first match wins, from network failure through blocked launch to recognised kinds. A launch
// error that is also recognised therefore shows the blocked-launch text.
QString userFacingErrorMessage(const std::exception& error, const AppLocalizations& l10n,
                               const ErrorTextSources& sources) {
  if (sources.networkErrorMessage) {
    if (auto text = sources.networkErrorMessage(error, l10n)) return *text;
  }
  if (auto text = coreLaunchBlockedMessage(error, l10n, sources)) return *text;
  if (sources.recognise) {
    if (const auto failure = sources.recognise(error)) {
      using Kind = RecognisedFailure::Kind;
      switch (failure->kind) {
        case Kind::ageSecretKeyRequired: return l10n.ageSecretKeyRequiredTip();
        case Kind::releaseNotVerified: return l10n.updateNotVerified();
        case Kind::updateDownloadFailure: return l10n.updateDownloadFailed();
        case Kind::coreMethod:
          if (failure->code == u"rule_set_empty") return l10n.ruleSetEmptyTip();
          if (failure->code == u"rule_set_mixed") return l10n.ruleSetMixedTip();
          if (failure->code == u"rule_set_invalid") return l10n.ruleSetInvalidTip();
          // A core code without a text of its own shows the core's message unchanged.
          return failure->message;
      }
    }
  }
  return sources.textForm ? sources.textForm(error) : defaultTextForm(error);
}

QString delayFailureText(int delay, const AppLocalizations& l10n) {
  return delay == -1 ? l10n.timeout() : l10n.delayFailed();
}

}  // namespace veldra
