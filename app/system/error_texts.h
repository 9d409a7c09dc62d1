#pragma once
// The application's side of localisation: the stored language setting read as a locale,
// the process-wide accessor for code without a screen, and the texts failures are shown by.

#include <QString>

#include <exception>
#include <functional>
#include <optional>

#include "system/smart_app_control.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"

namespace veldra {

// "zh_CN" -> language zh, region CN; one part a language, three parts language, script
// and region; none, or any other number of parts, none (the system default applies).
std::optional<Locale> getLocaleForString(const std::optional<QString>& text);

// The accessor of the current language for code without a screen. Kept at its first read;
// it follows every later change of language. Throws before the start-up load.
AppLocalizations currentAppLocalizations();

// ---- failures shown to the user ------------------------------------------------------

// Facts about failures whose types other layers own (core calls, update downloads, age
// profiles); each layer fills in the recogniser for its own types.
struct RecognisedFailure {
  enum class Kind { ageSecretKeyRequired, releaseNotVerified, updateDownloadFailure, coreMethod };
  Kind kind = Kind::coreMethod;
  QString code;     // of a failed core call
  QString message;  // of a failed core call, as the core sent it
};

struct ErrorTextSources {
  // The network message of a failure, none when it is no recognised network failure.
  std::function<std::optional<QString>(const std::exception&, const AppLocalizations&)> networkErrorMessage;
  // The operating-system error code of a failed core launch, none for anything else.
  std::function<std::optional<qint64>(const std::exception&)> launchOsError;
  std::function<std::optional<RecognisedFailure>(const std::exception&)> recognise;
  // The text form of an error; by default an AppException's compact text, else what().
  std::function<QString(const std::exception&)> textForm;
  std::function<SmartAppControlState()> smartAppControlState = readSmartAppControlState;
};

// The process-wide sources; the layers install their parts at start-up.
ErrorTextSources& errorTextSources();

// True when the launch error code is one Windows gives a launch blocked by policy.
bool isPolicyBlockedLaunch(const std::exception& error, const ErrorTextSources& sources = errorTextSources());

// A text for every failure: network, blocked launch, known failures, else its text form.
QString userFacingErrorMessage(const std::exception& error, const AppLocalizations& l10n,
                               const ErrorTextSources& sources = errorTextSources());
// The explanation of a core launch that Windows refused, or none.
std::optional<QString> coreLaunchBlockedMessage(const std::exception& error, const AppLocalizations& l10n,
                                                const ErrorTextSources& sources = errorTextSources());
// A failed delay test's value: -1 a time-out, anything else a failure.
QString delayFailureText(int delay, const AppLocalizations& l10n);

}  // namespace veldra
