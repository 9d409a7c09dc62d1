// The failure texts as installed by the entry: each layer's failures reach the user as the
// message of the current language, never as a class name.
#include <gtest/gtest.h>

#include "core/core_controller.h"
#include "core/core_launchers.h"
#include "core/core_method.h"
#include "l10n/app_localizations.h"
#include "net/request.h"
#include "net/update_package.h"
#include "shell/failure_texts.h"
#include "system/error_texts.h"

using namespace veldra;

namespace {

// Feeds sample exceptions from several layers to userFacingErrorMessage and compares the result
// with the localized text. The fixture installs the texts before each test and reloads English
// after it, since the loaded language outlasts a test. One test runs a table of failures through
// two languages, the other a core error that keeps its own wording.
class FailureTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::installFailureTexts();
    // Set after the install so that this fixed answer is the one in force, whatever the machine
    // running the test would report.
    errorTextSources().smartAppControlState = [] { return SmartAppControlState::off; };
  }
  void TearDown() override { AppLocalizations::load(Locale{QStringLiteral("en")}); }
};

}  // namespace

TEST_F(FailureTextsTest, EveryLayersFailureReadsAsTheCurrentLanguagesMessage) {
  struct Case {
    const char* what;
    // Holds the exception with its concrete type, so unrelated classes share one table and each
    // can be rethrown once per language.
    std::exception_ptr error;
    // Called with the language under test, so the expected text is looked up inside the loop, not
    // fixed when the table is built.
    QString (*expected)(const AppLocalizations&);
  };
  const std::vector<Case> cases = {
      {"core launch refused by policy", std::make_exception_ptr(ProcessStartError("start failed", 1260)),
       [](const AppLocalizations& l) { return l.coreBlockedByPolicyTip(1260); }},
      {"HTTP time-out", std::make_exception_ptr(HttpException(HttpErrorKind::receiveTimeout, "Receive timeout")),
       [](const AppLocalizations& l) { return l.networkTimeoutError(); }},
      {"core rule-set error", std::make_exception_ptr(CoreMethodException("rule_set_empty", "empty")),
       [](const AppLocalizations& l) { return l.ruleSetEmptyTip(); }},
      {"unverified update", std::make_exception_ptr(ReleaseNotVerifiedException("VELDRA-setup.exe")),
       [](const AppLocalizations& l) { return l.updateNotVerified(); }},
      {"encrypted profile without a key", std::make_exception_ptr(AgeSecretKeyRequiredException()),
       [](const AppLocalizations& l) { return l.ageSecretKeyRequiredTip(); }},
  };
  for (const char* language : {"en", "zh"}) {
    const AppLocalizations l10n = AppLocalizations::load(
        QString(language) == "zh" ? Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")} : Locale{language});
    for (const Case& c : cases) {
      try {
        std::rethrow_exception(c.error);
      } catch (const std::exception& e) {
        const QString text = userFacingErrorMessage(e, l10n);
        EXPECT_EQ(text, c.expected(l10n)) << c.what << " in " << language;
        // Equality alone would still pass if the localized message itself contained a class name.
        EXPECT_FALSE(text.contains("Exception")) << c.what;
      }
    }
  }
}

TEST_F(FailureTextsTest, OtherCoreFailuresShowTheCoresOwnMessage) {
  const AppLocalizations l10n = AppLocalizations::load(Locale{QStringLiteral("en")});
  // Unlike "rule_set_empty" above, whose message "empty" gives way to a localized tip, this code
  // lets the message through unchanged, quotes included.
  const CoreMethodException error("config_invalid", "proxy group \"Auto\" has no members");
  EXPECT_EQ(userFacingErrorMessage(error, l10n), "proxy group \"Auto\" has no members");
}
