// Failures turned into the texts the user sees.
#include <gtest/gtest.h>

#include <stdexcept>

#include "system/error_texts.h"
#include "base/exceptions.h"
#include "l10n/intl/messages_all.h"

namespace veldra {
namespace {

// Stand-ins for failure types that other layers own, recognised through the sources.
struct CoreCallFailure : std::runtime_error {
  // what() gives only the fixed type name, while the useful parts sit in code and message. A text
  // of "CoreMethodException" in a result therefore means that the failure was not recognised.
  CoreCallFailure(QString c, QString m) : std::runtime_error("CoreMethodException"), code(c), message(m) {}
  QString code, message;
};
struct LaunchFailure : std::runtime_error {
  explicit LaunchFailure(qint64 os) : std::runtime_error("launch failed"), osError(os) {}
  qint64 osError;
};
// Deriving from CoreCallFailure makes both the network source and recognise() match this type,
// which lets a test show which of them wins.
struct NetworkFailure : CoreCallFailure {
  using CoreCallFailure::CoreCallFailure;
};
struct AgeKeyMissing : std::runtime_error {
  AgeKeyMissing() : std::runtime_error("AgeSecretKeyRequiredException") {}
};

ErrorTextSources fakeSources(SmartAppControlState sac) {
  ErrorTextSources s;
  s.networkErrorMessage = [](const std::exception& e, const AppLocalizations& l) -> std::optional<QString> {
    if (dynamic_cast<const NetworkFailure*>(&e)) return l.networkTimeoutError();
    return std::nullopt;
  };
  s.launchOsError = [](const std::exception& e) -> std::optional<qint64> {
    if (const auto* f = dynamic_cast<const LaunchFailure*>(&e)) return f->osError;
    return std::nullopt;
  };
  s.recognise = [](const std::exception& e) -> std::optional<RecognisedFailure> {
    if (const auto* f = dynamic_cast<const CoreCallFailure*>(&e)) {
      return RecognisedFailure{RecognisedFailure::Kind::coreMethod, f->code, f->message};
    }
    if (dynamic_cast<const AgeKeyMissing*>(&e)) return RecognisedFailure{RecognisedFailure::Kind::ageSecretKeyRequired};
    return std::nullopt;
  };
  // The state is captured by value because the lambda lives on in the returned object after the
  // parameter is gone.
  s.smartAppControlState = [sac] { return sac; };
  return s;
}

TEST(ErrorTexts, UserFacingMessages) {
  intl::ScopedMessageRegistry registry;
  const AppLocalizations l;
  const auto off = fakeSources(SmartAppControlState::off);
  // The code selects the text for these three; the message "m" would show up if the code were
  // ignored.
  EXPECT_EQ(userFacingErrorMessage(CoreCallFailure("rule_set_mixed", "m"), l, off), l.ruleSetMixedTip());
  EXPECT_EQ(userFacingErrorMessage(CoreCallFailure("rule_set_empty", "m"), l, off), l.ruleSetEmptyTip());
  EXPECT_EQ(userFacingErrorMessage(CoreCallFailure("rule_set_invalid", "m"), l, off), l.ruleSetInvalidTip());
  // This code has no text of its own, so the message of the core is shown as it came.
  EXPECT_EQ(userFacingErrorMessage(CoreCallFailure("core_unavailable", "The core is gone"), l, off), "The core is gone");
  // A network failure gets its network text even when it is also a core call failure.
  EXPECT_EQ(userFacingErrorMessage(NetworkFailure("request_error", "x"), l, off), l.networkTimeoutError());
  EXPECT_EQ(userFacingErrorMessage(AgeKeyMissing(), l, off), l.ageSecretKeyRequiredTip());
  EXPECT_EQ(userFacingErrorMessage(MessageException("Ready text"), l, off), "Ready text");
  // A failure that no source knows ends at what().
  EXPECT_EQ(userFacingErrorMessage(std::runtime_error("plain"), l, off), "plain");
  // A launch refused with code 5 is no blocked launch: its text form shows.
  EXPECT_EQ(userFacingErrorMessage(LaunchFailure(5), l, off), "launch failed");
}

TEST(ErrorTexts, BlockedCoreLaunch) {
  intl::ScopedMessageRegistry registry;
  const AppLocalizations l;
  // Each of the three codes counts as a blocked launch, and the Smart App Control state then picks
  // the text. With off or unknown the policy text names the code; with evaluation or on the Smart
  // App Control text is used, without the code.
  for (const qint64 code : {225, 577, 1260}) {
    EXPECT_EQ(coreLaunchBlockedMessage(LaunchFailure(code), l, fakeSources(SmartAppControlState::off)),
              l.coreBlockedByPolicyTip(code));
    EXPECT_EQ(userFacingErrorMessage(LaunchFailure(code), l, fakeSources(SmartAppControlState::unknown)),
              l.coreBlockedByPolicyTip(code));
    EXPECT_EQ(userFacingErrorMessage(LaunchFailure(code), l, fakeSources(SmartAppControlState::evaluation)),
              l.coreBlockedBySmartAppControlTip());
    EXPECT_EQ(userFacingErrorMessage(LaunchFailure(code), l, fakeSources(SmartAppControlState::on)),
              l.coreBlockedBySmartAppControlTip());
  }
  // Even with Smart App Control on, code 5 gives no blocked text, so the state alone never makes a
  // launch count as blocked.
  EXPECT_EQ(coreLaunchBlockedMessage(LaunchFailure(5), l, fakeSources(SmartAppControlState::on)), std::nullopt);
  EXPECT_TRUE(l.coreBlockedByPolicyTip(1260).contains("(error 1260)"));
}

TEST(ErrorTexts, WithoutRecognisersEveryErrorShowsItsText) {
  intl::ScopedMessageRegistry registry;
  const AppLocalizations l;
  // Default-built sources have no callback set, and the lookup has to work with that: the failure
  // falls through to what() although its code is "rule_set_mixed".
  const ErrorTextSources none;
  EXPECT_EQ(userFacingErrorMessage(CoreCallFailure("rule_set_mixed", "m"), l, none), "CoreMethodException");
}

TEST(ErrorTexts, DelayFailure) {
  intl::ScopedMessageRegistry registry;
  const AppLocalizations l;
  // Only -1 means a timeout. Zero and another negative value both read as a plain failure.
  EXPECT_EQ(delayFailureText(-1, l), "Timeout");
  EXPECT_EQ(delayFailureText(0, l), "Failed");
  EXPECT_EQ(delayFailureText(-2, l), "Failed");
}

TEST(SmartAppControl, StateFromThePolicyValue) {
  EXPECT_EQ(smartAppControlStateFromValue(0u), SmartAppControlState::off);
  EXPECT_EQ(smartAppControlStateFromValue(1u), SmartAppControlState::on);
  EXPECT_EQ(smartAppControlStateFromValue(2u), SmartAppControlState::evaluation);
  // A number outside 0 to 2 and a missing value are treated alike, as unknown and not as off.
  EXPECT_EQ(smartAppControlStateFromValue(3u), SmartAppControlState::unknown);
  EXPECT_EQ(smartAppControlStateFromValue(std::nullopt), SmartAppControlState::unknown);
#ifndef _WIN32
  // Other platforms have no such policy to read, so the answer there is fixed.
  EXPECT_EQ(readSmartAppControlState(), SmartAppControlState::unknown);
#endif
}

}  // namespace
}  // namespace veldra
