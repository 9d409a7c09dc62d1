// The sign-in page: the field checks (modes × fields), and the page against the local test
// panel: what is shown beside each field, what is kept and what is sent.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QScrollBar>
#include <QLabel>
#include <QDir>

#include "base/clock.h"
#include "components/form_kit.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/textinput/text_field.h"
#include "panel_ui/panel_ui_rig.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"
#include "views/font_family_view.h"
#include "views/zavedo/zavedo_auth_check.h"
#include "views/zavedo/zavedo_auth_page.h"

namespace veldra {
namespace {

using test::PanelFault;
using test::TestPanel;
using F = ZAvedoAuthField;
using M = ZAvedoAuthMode;

// Expected messages are read from this table instead of being spelled out, so a change of wording
// does not break the tests. The few literal texts further down are the panel's own messages and
// one sentence pinned on purpose.
const AppLocalizations en;

// Switches every optional demand on at once, with the same domains and terms address that
// strictGuestConfig() gives as JSON. Keep the two in step, so that the bare check and the page are
// tested under equal rules.
ZAvedoAuthSettings strictSettings() {
  ZAvedoAuthSettings s;
  s.emailVerify = true;
  s.inviteForce = true;
  s.emailSuffixes = {QStringLiteral("example.com"), QStringLiteral("mail.test")};
  s.termsUrl = QStringLiteral("https://t.example/tos");
  return s;
}

// The values are positional: e-mail, suffix, password, confirmation, code, invitation, terms. Most
// of them are strings, so a swapped pair still compiles. The address lies in an allowed domain and
// therefore passes strictSettings() without a suffix.
ZAvedoAuthInput good() {
  return ZAvedoAuthInput{QStringLiteral("new@example.com"), std::nullopt, QStringLiteral("password8"),
                         QStringLiteral("password8"), QStringLiteral("123456"), QStringLiteral("INV1"), true};
}

// Every case starts from an input that passes and spoils only what it names, so the issue that
// comes back can be traced to that edit. Where an edit breaks two rules, the expected issue fixes
// which check runs first.
TEST(ZAvedoAuthCheck, FirstFailingCheckByModeAndField) {
  struct Case {
    const char* name;
    M mode;
    std::function<void(ZAvedoAuthInput&)> edit;
    // nullopt means the input passes. Otherwise both the field and the message must match, so the
    // right text beside the wrong field still fails.
    std::optional<ZAvedoAuthIssue> issue;
  };
  const auto invalidEmail = ZAvedoAuthIssue{F::email, en.zavedoInvalidEmail()};
  const auto emptyPassword = ZAvedoAuthIssue{F::password, en.emptyTip(en.password())};
  const auto shortPassword = ZAvedoAuthIssue{F::password, en.zavedoPasswordLength()};
  const auto mismatch = ZAvedoAuthIssue{F::confirm, en.zavedoPasswordMismatch()};
  const auto badCode = ZAvedoAuthIssue{F::code, en.zavedoInvalidCode()};
  const auto noInvite = ZAvedoAuthIssue{F::invite, en.emptyTip(en.zavedoInviteCode())};
  const auto noTerms = ZAvedoAuthIssue{F::terms, en.zavedoAcceptTerms()};
  const std::vector<Case> cases{
      {"valid", M::registerAccount, [](auto&) {}, std::nullopt},
      {"valid reset", M::reset, [](auto&) {}, std::nullopt},
      {"valid login", M::login, [](auto&) {}, std::nullopt},
      {"no at", M::login, [](auto& i) { i.email = "user.example.com"; }, invalidEmail},
      {"no dot in domain", M::reset, [](auto& i) { i.email = "user@example"; }, invalidEmail},
      {"blank inside", M::registerAccount, [](auto& i) { i.email = "us er@example.com"; }, invalidEmail},
      {"two at", M::login, [](auto& i) { i.email = "a@b@example.com"; }, invalidEmail},
      {"empty e-mail before empty password", M::login, [](auto& i) { i.email = ""; i.password = ""; }, invalidEmail},
      {"spaces around the e-mail", M::login, [](auto& i) { i.email = "  user@example.com "; }, std::nullopt},
      {"empty password", M::login, [](auto& i) { i.password = ""; }, emptyPassword},
      {"empty password register", M::registerAccount, [](auto& i) { i.password = ""; i.confirm = ""; }, emptyPassword},
      {"7 characters sign in", M::login, [](auto& i) { i.password = "1234567"; }, std::nullopt},
      {"7 characters register", M::registerAccount, [](auto& i) { i.password = i.confirm = "1234567"; }, shortPassword},
      {"7 characters reset", M::reset, [](auto& i) { i.password = i.confirm = "1234567"; }, shortPassword},
      {"mismatch register", M::registerAccount, [](auto& i) { i.confirm = "password9"; }, mismatch},
      {"mismatch reset", M::reset, [](auto& i) { i.confirm = "password8 "; }, mismatch},
      {"mismatch ignored signing in", M::login, [](auto& i) { i.confirm = "other"; }, std::nullopt},
      {"code with spaces", M::reset, [](auto& i) { i.code = " 123456 "; }, std::nullopt},
      {"code of 5", M::reset, [](auto& i) { i.code = "12345"; }, badCode},
      {"code of 7", M::registerAccount, [](auto& i) { i.code = "1234567"; }, badCode},
      {"code with a letter", M::reset, [](auto& i) { i.code = "12345a"; }, badCode},
      {"missing invitation", M::registerAccount, [](auto& i) { i.invite = "  "; }, noInvite},
      {"terms not accepted", M::registerAccount, [](auto& i) { i.termsAccepted = false; }, noTerms},
      {"terms do not matter for reset", M::reset, [](auto& i) { i.termsAccepted = false; i.invite = ""; }, std::nullopt},
      {"suffix appended", M::registerAccount, [](auto& i) { i.email = "new"; i.suffix = "example.com"; }, std::nullopt},
      {"foreign domain with a suffix", M::registerAccount, [](auto& i) { i.email = "new@other.org"; i.suffix = "example.com"; },
       invalidEmail},
      {"allowed domain in capitals", M::registerAccount, [](auto& i) { i.email = "new@MAIL.TEST"; i.suffix = "example.com"; },
       std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one edit cannot leak into the next.
    ZAvedoAuthInput input = good();
    c.edit(input);
    EXPECT_EQ(checkZAvedoAuthInput(c.mode, input, strictSettings(), en), c.issue) << c.name;
  }
  // A panel that asks for neither a code, an invitation nor terms checks none of them.
  ZAvedoAuthInput bare = good();
  // All three values would fail under strictSettings(). Registration passes here only because
  // default settings ask for none of them.
  bare.code = "x";
  bare.invite = "";
  bare.termsAccepted = false;
  EXPECT_EQ(checkZAvedoAuthInput(M::registerAccount, bare, ZAvedoAuthSettings{}, en), std::nullopt);
  // The same input and the same default settings, with only the mode changed: for a reset the code
  // is checked whatever the panel's e-mail setting says.
  EXPECT_EQ(checkZAvedoAuthInput(M::reset, bare, ZAvedoAuthSettings{}, en), badCode) << "reset always needs the code";
}

// The guest settings as the panel sends them, with flags as the number 1 and not as booleans. The
// order of the domains matters, since the page selects the first one.
Json strictGuestConfig() {
  return Json{{"is_email_verify", 1}, {"is_invite_force", 1}, {"email_whitelist_suffix", Json::array({"example.com", "mail.test"})},
              {"tos_url", "https://t.example/tos"}};
}

// One page on its own controller, clock and themed window, talking to a panel that the test owns.
// The panel is passed by reference and must outlive the rig, so tests declare it first; several
// rigs can share one panel, and its hit counts then add up.
struct PageRig {
  // With configured false the rig is built without a panel address, the state in which the page
  // blocks signing in.
  explicit PageRig(TestPanel& panel, M mode, bool configured = true, orvia::Brightness brightness = orvia::Brightness::light,
                   QSize size = QSize(440, 760))
      : rig(panel, configured), controller(rig.make()), host(brightness, size) {
    // The page gets the address of the fake clock, so its countdown moves only when a test calls
    // advance(). It is created with the host's theme widget as parent and belongs to that widget
    // from then on.
    page = new ZAvedoAuthPage(controller, mode, QString(), ZAvedoAuthHooks{.clock = &clock}, host.theme);
    host.theme->setChild(page);
    host.theme->show();
  }
  // Turns the event loop until neither the settings, the remembered sign-in nor a submission is
  // pending. It returns false after 10 seconds, so callers assert on it before they touch a field:
  // the form depends on the loaded settings.
  bool settled() {
    return test::spinUntil([&] { return !page->loadingSettings() && !page->loadingRemembered() && !page->submitting(); }, 10000);
  }
  // Declared so that the page (in the host) goes first and the clock last.
  FakeClock clock;
  test::PanelUiRig rig;
  std::shared_ptr<ZAvedoController> controller;
  test::PanelThemedHost host;
  // Not owned here: the page goes with its parent widget in the host, so it must not be deleted
  // through this pointer.
  ZAvedoAuthPage* page = nullptr;
};

// One page serves all rows, then the same page registers successfully. That shows that a refused
// press leaves nothing behind that blocks a later correct one.
TEST(ZAvedoAuthPageWidget, BadInputIsShownBesideTheFieldKeepsTheTextAndSendsNothing) {
  TestPanel panel(1);
  panel.setGuestConfig(strictGuestConfig());
  PageRig r(panel, M::registerAccount);
  ASSERT_TRUE(r.settled());
  ASSERT_TRUE(r.page->settings().has_value());
  EXPECT_EQ(r.page->emailSuffix(), "example.com") << "the first allowed domain is selected";
  struct Row {
    const char* name;
    // What differs from the valid form that is filled in before each row. The list is empty for
    // the terms row, where only the tick is missing.
    std::vector<std::pair<F, QString>> texts;
    bool terms;
    F field;
    QString message;
  };
  const std::vector<Row> rows{
      {"invalid e-mail", {{F::email, "new@other.org"}}, true, F::email, en.zavedoInvalidEmail()},
      {"empty password", {{F::password, ""}, {F::confirm, ""}}, true, F::password, en.emptyTip(en.password())},
      {"7 characters", {{F::password, "1234567"}, {F::confirm, "1234567"}}, true, F::password, en.zavedoPasswordLength()},
      {"mismatch", {{F::confirm, "password9"}}, true, F::confirm, en.zavedoPasswordMismatch()},
      {"code of 5", {{F::code, "12345"}}, true, F::code, en.zavedoInvalidCode()},
      {"missing invitation", {{F::invite, ""}}, true, F::invite, en.emptyTip(en.zavedoInviteCode())},
      {"terms", {}, false, F::terms, en.zavedoAcceptTerms()},
  };
  for (const Row& row : rows) {
    r.page->setText(F::email, QStringLiteral("new"));
    r.page->setText(F::password, QStringLiteral("password8"));
    r.page->setText(F::confirm, QStringLiteral("password8"));
    r.page->setText(F::code, QStringLiteral("123456"));
    r.page->setText(F::invite, QStringLiteral("INV1"));
    // The row's own texts must come after the valid ones, or they would be overwritten.
    for (const auto& [field, text] : row.texts) r.page->setText(field, text);
    r.page->setTermsAccepted(row.terms);
    test::runSync(r.page->submit());
    EXPECT_EQ(r.page->error(), row.message) << row.name;
    EXPECT_EQ(r.page->invalidField(), row.field) << row.name;
    for (const auto& [field, text] : row.texts) {
      // The text is compared twice, once as the page holds it and once in the visible field, since
      // the two could drift apart. The field is looked up first because the page may have no
      // widget for it.
      EXPECT_EQ(r.page->text(field), text) << row.name << ": what was typed stays";
      if (orvia::TextField* f = r.page->field(field)) EXPECT_EQ(f->text(), text) << row.name;
    }
  }
  // The count runs over all seven rows, so a single request from any of them fails here.
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/register"), 0) << "nothing was sent";
  // With every field right the registration goes out with the composed address, holding the code
  // sent to it and an invitation the panel issued.
  panel.sendCode("new@example.com");
  // The invitation needs no new text below: the last row changed no field, so the form still holds
  // INV1.
  panel.setInvite(Json{{"codes", Json::array({Json{{"code", "INV1"}}})}});
  r.page->setText(F::email, QStringLiteral("new"));
  r.page->setText(F::password, QStringLiteral("password8"));
  r.page->setText(F::confirm, QStringLiteral("password8"));
  r.page->setText(F::code, QStringLiteral("123456"));
  // The last row left the terms unaccepted, so the tick has to be set again before this press.
  r.page->setTermsAccepted(true);
  // Two layers tell two things apart: the outer one says whether onDone was called at all, the
  // inner one whether it brought an address.
  std::optional<std::optional<QString>> done;
  r.page->onDone = [&](std::optional<QString> email) { done = email; };
  test::runSync(r.page->submit());
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/register"), 1);
  const Json body = Json::parse(panel.lastBody());
  // The field holds only "new". The full address in the request shows that the selected domain was
  // joined on before sending.
  EXPECT_EQ(body.value("email", ""), "new@example.com");
  EXPECT_EQ(body.value("invite_code", ""), "INV1");
  // On failure the page's own error is printed, which tells a refusal by the panel from a field
  // check that stopped the press.
  ASSERT_TRUE(r.controller->session()) << r.page->error().value_or("").toStdString();
  ASSERT_TRUE(done.has_value());
  EXPECT_FALSE(done->has_value()) << "a registration closes without a result";
  EXPECT_TRUE(r.page->text(F::password).isEmpty()) << "a sign-in clears the passwords";
}

TEST(ZAvedoAuthPageWidget, TypingAnAllowedDomainSelectsItAndSendingACodeCountsDown) {
  TestPanel panel(1);
  panel.setGuestConfig(strictGuestConfig());
  PageRig r(panel, M::registerAccount);
  ASSERT_TRUE(r.settled());
  QTest::keyClicks(r.page->field(F::email)->editor(), QStringLiteral("someone@MAIL.TEST"));
  ASSERT_TRUE(test::spinUntil([&] { return r.page->emailSuffix() == QStringLiteral("mail.test"); }, 3000));
  EXPECT_EQ(r.page->text(F::email), "someone");
  // The typed domain must also vanish from the visible field, or it would stand there beside the
  // selected one.
  EXPECT_EQ(r.page->field(F::email)->text(), "someone");
  test::runSync(r.page->sendCode());
  // Exactly 60, however slowly the test runs, because the fake clock has not been advanced yet.
  EXPECT_EQ(r.page->countdown(), 60);
  EXPECT_EQ(r.page->notice(), en.zavedoCodeSent());
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/comm/sendEmailVerify"), 1);
  test::runSync(r.page->sendCode());
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/comm/sendEmailVerify"), 1) << "no second code during the countdown";
  // One second and then 59 more make up the full 60000 ms, so the countdown reads 59 and then 0.
  r.clock.advance(Millis(1000));
  EXPECT_EQ(r.page->countdown(), 59);
  r.clock.advance(Millis(59000));
  EXPECT_EQ(r.page->countdown(), 0);
  // A failed send starts no countdown.
  panel.setFault(0, PanelFault::malformed);
  // This works only after the countdown has reached 0. While it runs, sendCode() sends nothing,
  // the fault would never be met and no error would appear.
  test::runSync(r.page->sendCode());
  EXPECT_EQ(r.page->countdown(), 0);
  EXPECT_EQ(r.page->error(), en.zavedoResponseError());
}

// The register form in a short window, scrolled down to its terms and its button: a press
// without the terms brings the banner at the form's head into view; after "Send" the code
// notice under the fields comes into view whole. Light and dark, 400 and 864 wide, short
// windows (panel_ui/register_*.png).
TEST(ZAvedoAuthPageWidget, ARegisterIssueShowsItsBannerAndTheCodeNoticeStandsWhole) {
  TestPanel panel(1);
  panel.setGuestConfig(strictGuestConfig());
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  // The folder has to exist before the pictures are saved, since saving an image does not create
  // one.
  QDir().mkpath(folder);
  int round = 0;
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    // Both sizes are short on purpose: what is tested is whether the notice and the banner are
    // brought into view, and a tall window would show them anyway.
    for (const QSize size : {QSize(400, 460), QSize(864, 500)}) {
      const QString tag = QStringLiteral("%1_%2").arg(brightness == orvia::Brightness::dark ? "dark" : "light").arg(size.width());
      // Each round gets a new page and controller on the same panel, so texts and scroll position
      // start afresh while the panel remembers the addresses it has served.
      PageRig r(panel, M::registerAccount, true, brightness, size);
      test::PanelThemedHost& themed = r.host;
      ASSERT_TRUE(r.settled()) << tag.toStdString();
      // A new address each round: the panel sends one address a code once a minute.
      r.page->setText(F::email, QStringLiteral("new%1").arg(++round));
      // Everything but the terms is filled in correctly. The press further down therefore gets
      // past every earlier check and stops at the terms, the lowest part of the form.
      r.page->setText(F::code, QStringLiteral("123456"));
      r.page->setText(F::password, QStringLiteral("password8"));
      r.page->setText(F::confirm, QStringLiteral("password8"));
      r.page->setText(F::invite, QStringLiteral("INV1"));
      test::runSync(r.page->sendCode());
      // The condition is never true, so this simply runs the event loop for 100 ms and lets the
      // layout and scrolling settle before anything is measured. The result is meant to be
      // ignored.
      test::spinUntil([] { return false; }, 100);
      // The form's own column (the kit's widgets have no meta object of their own to find them by).
      orvia::ScrollColumn* column = nullptr;
      for (QWidget* w : r.page->findChildren<QWidget*>()) {
        // dynamic_cast does the work that findChildren cannot do for a type without a meta object.
        // isVisibleTo() passes over columns that are hidden within the page.
        if (auto* c = dynamic_cast<orvia::ScrollColumn*>(w); c && c->isVisibleTo(r.page)) column = c;
      }
      ASSERT_NE(column, nullptr);
      // The notice stands whole in view, where it came under the fields.
      auto* notice = r.page->findChild<QLabel*>(QStringLiteral("auth-notice"));
      ASSERT_NE(notice, nullptr);
      EXPECT_EQ(notice->text(), en.zavedoCodeSent());
      // A wrapped label that is lower than heightForWidth() asks for at its present width has its
      // last lines cut off.
      EXPECT_GE(notice->height(), notice->heightForWidth(notice->width())) << tag.toStdString() << ": the whole text";
      // The label's rectangle is moved into the viewport's coordinates, so scrolling is already
      // accounted for and it can be compared with the viewport's own rectangle.
      const QRect inView = QRect(notice->mapTo(column->viewport(), QPoint()), notice->size());
      EXPECT_TRUE(column->viewport()->rect().contains(inView)) << tag.toStdString() << ": at " << inView.top() << ".." << inView.bottom()
                                                                << " of " << column->viewport()->height();
      themed.theme->grab().save(folder + QStringLiteral("/register_code_sent_%1.png").arg(tag));
      // Scrolled to the end, a press without the terms: the banner at the head comes into view.
      column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
      // Read before the press and used only in the failure text. It tells whether the form really
      // had to scroll at this size.
      const bool scrolls = column->verticalScrollBar()->maximum() > 0;
      test::runSync(r.page->submit());
      EXPECT_EQ(r.page->error(), en.zavedoAcceptTerms());
      // 400 ms leaves room for the whole growth. Measured sooner, the banner could still be too
      // low for the height check below.
      test::spinUntil([] { return false; }, 400);  // the banner grows in 300 ms
      auto* banner = r.page->findChild<QWidget*>(QStringLiteral("formErrorBanner"));
      ASSERT_NE(banner, nullptr);
      const QRect bannerInView = QRect(banner->mapTo(column->viewport(), QPoint()), banner->size());
      EXPECT_GT(banner->height(), 20) << tag.toStdString();
      // Overlapping is enough here, unlike for the notice above, which must lie wholly inside the
      // viewport.
      EXPECT_TRUE(column->viewport()->rect().intersects(bannerInView)) << tag.toStdString() << (scrolls ? " (the form scrolls)" : "");
      themed.theme->grab().save(folder + QStringLiteral("/register_terms_issue_%1.png").arg(tag));
    }
  }
}

// The code field lets only digits through, typed or pasted, up to six; the e-mail field beside it
// still takes letters.
TEST(ZAvedoAuthPageWidget, TheCodeFieldKeepsOnlyDigits) {
  TestPanel panel(1);
  panel.setGuestConfig(strictGuestConfig());
  PageRig r(panel, M::reset);
  ASSERT_TRUE(r.settled());
  orvia::TextField* code = r.page->field(F::code);
  ASSERT_NE(code, nullptr);
  // Typed key by key: of "1a2B 3-" only 1, 2 and 3 remain.
  QTest::keyClicks(code->editor(), QStringLiteral("1a2B 3-"));
  EXPECT_EQ(code->text(), "123");
  EXPECT_EQ(r.page->text(F::code), "123");
  code->editor()->insert(QStringLiteral("x4\u00e9\uff175 "));
  EXPECT_EQ(code->text(), "12345") << "a pasted text loses everything but 0 to 9";
  // Five digits are already there, so 6 still fits while 7 and 8 are dropped.
  QTest::keyClicks(code->editor(), QStringLiteral("678"));
  EXPECT_EQ(r.page->text(F::code), "123456") << "six at most";
  // Guards against the digit filter being applied to more than the code field.
  QTest::keyClicks(r.page->field(F::email)->editor(), QStringLiteral("ab1@example.com"));
  EXPECT_EQ(r.page->text(F::email), "ab1@example.com");
}

// The name of what has the keyboard: the nearest named widget at or above it.
QString focusedName() {
  // The keyboard focus sits on an inner editor or button, which may have no name of its own, so
  // the search climbs through the parents. It returns an empty string when nothing has the focus
  // or no widget on the way up is named.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (!w->objectName().isEmpty()) return w->objectName();
  }
  return QString();
}

TEST(ZAvedoAuthPageWidget, TabWalksEachFormInReadingOrder) {
  TestPanel panel(1);
  panel.setGuestConfig(strictGuestConfig());
  PageRig r(panel, M::registerAccount);
  ASSERT_TRUE(r.settled());
  r.host.theme->activateWindow();
  // Qt gives widgets the keyboard focus only in the active window. Without this step,
  // focusWidget() could stay null and the Tab keys would have no target.
  QApplication::setActiveWindow(r.host.theme);
  ASSERT_TRUE(QTest::qWaitForWindowActive(r.host.theme, 2000));
  // Tab follows the laid-out positions: wait for the form to be laid out.
  ASSERT_TRUE(test::spinUntil([&] {
    auto* terms = r.page->findChild<QWidget*>(QStringLiteral("auth-terms-link"));
    // The terms link stands near the form's end. A visible region that is not empty means it has a
    // real place on screen, which isVisible() alone does not prove.
    return terms && terms->isVisible() && !terms->visibleRegion().isEmpty();
  }, 5000));
  QWidget* email = r.page->field(F::email)->editor();
  ASSERT_TRUE(test::spinUntil([&] {
    // Asked for again on every turn, since a request made before the window is ready may have no
    // effect.
    if (!email->hasFocus()) email->setFocus(Qt::TabFocusReason);
    return email->hasFocus() && QApplication::focusWidget() == email;
  }, 5000));
  QStringList walked{focusedName()};
  // Nine names are checked below, which takes at least eight steps from the e-mail field. Twelve
  // leave room for stops that are not checked.
  for (int i = 0; i < 12; ++i) {
    // The key goes to whatever has the focus at that moment, so each press continues from where
    // the last one ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    walked << focusedName();
  }
  // Each field comes before the button that belongs to it (the domain, Send, the eyes).
  auto before = [&](const QString& a, const QString& b) {
    // indexOf() gives the first visit, so names that repeat do no harm. It gives -1 for a name
    // never reached, and without the test for that a missing first name would count as coming
    // before everything.
    const qsizetype ia = walked.indexOf(a), ib = walked.indexOf(b);
    return ia >= 0 && ib >= 0 && ia < ib;
  };
  EXPECT_TRUE(before("auth-email", "auth-email-suffix")) << walked.join(", ").toStdString();
  EXPECT_TRUE(before("auth-email-suffix", "auth-code")) << walked.join(", ").toStdString();
  EXPECT_TRUE(before("auth-code", "auth-send-code")) << walked.join(", ").toStdString();
  EXPECT_TRUE(before("auth-send-code", "auth-password")) << walked.join(", ").toStdString();
  // The eye is recorded under the name of the box around the field, because focusedName() reports
  // the nearest named widget above the button.
  EXPECT_TRUE(before("auth-password", "auth-password-box")) << "the password, then its eye: " << walked.join(", ").toStdString();
  EXPECT_TRUE(before("auth-password-box", "auth-confirm")) << walked.join(", ").toStdString();
  EXPECT_TRUE(before("auth-confirm", "auth-invite")) << walked.join(", ").toStdString();
  EXPECT_TRUE(before("auth-invite", "auth-terms")) << walked.join(", ").toStdString();
}

TEST(ZAvedoAuthPageWidget, ACaptchaPanelShowsTheWebsiteHintAndRegisterAndResetDoNothing) {
  TestPanel panel(1);
  // E-mail verification is on as well, so it is the captcha flag that keeps codes from being sent.
  panel.setGuestConfig(Json{{"is_captcha", 1}, {"is_email_verify", 1}});
  for (M mode : {M::registerAccount, M::reset}) {
    PageRig r(panel, mode);
    ASSERT_TRUE(r.settled());
    ASSERT_TRUE(r.page->settings() && r.page->settings()->captcha);
    EXPECT_EQ(r.page->field(F::email), nullptr) << "no field in the captcha state";
    // The page accepts texts even though no field is shown. All of them are valid, so a press that
    // sends nothing cannot be put down to a failed field check.
    r.page->setText(F::email, QStringLiteral("user@example.com"));
    r.page->setText(F::password, QStringLiteral("password8"));
    r.page->setText(F::confirm, QStringLiteral("password8"));
    r.page->setText(F::code, QStringLiteral("123456"));
    test::runSync(r.page->submit());
    test::runSync(r.page->sendCode());
    EXPECT_FALSE(r.page->error().has_value());
  }
  // Counted after the loop, so each zero covers both modes.
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/register"), 0);
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/forget"), 0);
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/comm/sendEmailVerify"), 0);
}

TEST(ZAvedoAuthPageWidget, AResetHandsBackTheTrimmedEmail) {
  TestPanel panel(1);
  // No guest settings are given to the panel here, and the reset still sends a code, because it
  // needs one under any settings.
  PageRig r(panel, M::reset);
  ASSERT_TRUE(r.settled());
  std::optional<std::optional<QString>> done;
  r.page->onDone = [&](std::optional<QString> email) { done = email; };
  panel.sendCode("user@example.com");
  r.page->setText(F::email, QStringLiteral("  user@example.com "));
  // Six digits, so the page's own check passes and it is the panel that refuses. A shorter code
  // would never have left the page.
  r.page->setText(F::code, QStringLiteral("654321"));
  r.page->setText(F::password, QStringLiteral("newpassword"));
  r.page->setText(F::confirm, QStringLiteral("newpassword"));
  test::runSync(r.page->submit());
  EXPECT_EQ(r.page->error(), QStringLiteral("Incorrect email verification code")) << "the panel's own message";
  // A refused reset must not close the page, so the callback has not run yet.
  EXPECT_FALSE(done.has_value());
  r.page->setText(F::code, QStringLiteral("123456"));
  test::runSync(r.page->submit());
  ASSERT_TRUE(done.has_value());
  // The address was typed with blanks around it and comes back without them.
  EXPECT_EQ(*done, QStringLiteral("user@example.com"));
}

TEST(ZAvedoAuthPageWidget, SignInShowsThePanelsMessageThenSignsInOnceAndRemembersOnlyInTheStore) {
  TestPanel panel(1);
  PageRig r(panel, M::login);
  ASSERT_TRUE(r.settled());
  r.page->setText(F::email, QStringLiteral("user@example.com"));
  // Five characters are enough to be sent, since signing in checks only that the password is not
  // empty.
  r.page->setText(F::password, QStringLiteral("wrong"));
  test::runSync(r.page->submit());
  EXPECT_EQ(r.page->error(), QStringLiteral("Incorrect email or password"));
  EXPECT_EQ(r.page->text(F::password), "wrong") << "a failure keeps what was typed";

  // A second press while the call runs sends nothing more.
  panel.setDelayMs(0, 300);
  r.page->setText(F::password, QStringLiteral("secret"));
  test::runSync(r.page->setRememberPassword(true));
  // The call starts running at once and stops at its first wait, so submitting() is already true
  // on the next line. The panel's 300 ms delay keeps it pending long enough for the second press.
  auto first = r.page->submit();
  EXPECT_TRUE(r.page->submitting());
  EXPECT_TRUE(r.page->blocked());
  test::runSync(r.page->submit());
  test::runSync(std::move(first));
  // One hit comes from the refused sign-in above and one from the first press here; the press in
  // between added none.
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/login"), 2);
  ASSERT_TRUE(r.controller->session());
  // The password is cleared both in the page's value and in the visible field.
  EXPECT_TRUE(r.page->text(F::password).isEmpty());
  EXPECT_TRUE(r.page->field(F::password)->text().isEmpty());
  const auto remembered = test::runSync(r.controller->readRememberedLogin());
  ASSERT_TRUE(remembered.has_value());
  EXPECT_EQ(remembered->password, "secret");
  // The store's file holds no clear text of the password.
  QFile store(r.rig.dir.filePath(QString::fromLatin1(ZAvedoSealedFileSecretStore::kFileName)));
  ASSERT_TRUE(store.open(QIODevice::ReadOnly));
  EXPECT_FALSE(store.readAll().contains("secret"));

  // A new page over a signed-out controller finds the remembered sign-in.
  test::runSync(r.controller->logout());
  // A second page in the same window, sharing the controller and so its store. It must read the
  // sign-in back from there, since the first page has already cleared its password.
  auto* again = new ZAvedoAuthPage(r.controller, M::login, QString(), {}, r.host.theme);
  ASSERT_TRUE(test::spinUntil([&] { return !again->loadingRemembered(); }, 5000));
  EXPECT_EQ(again->text(F::email), "user@example.com");
  EXPECT_EQ(again->text(F::password), "secret");
  EXPECT_TRUE(again->rememberPassword());
  // Deleted here, while the controller and the host it was created with are still alive.
  delete again;
}

// A wrong address is told once, in the banner: the field shows only its error state, and the
// next edit of that field takes the mark away while the banner keeps its text until the next
// press. The same mark on the register form's row.
TEST(ZAvedoAuthPageWidget, AWrongAddressIsToldInTheBannerAndTheFieldsMarkGoesWithTheNextEdit) {
  TestPanel panel(1);
  PageRig r(panel, M::login);
  ASSERT_TRUE(r.settled());
  orvia::TextField* email = r.page->field(F::email);
  ASSERT_NE(email, nullptr);
  email->editor()->setFocus();
  // "user@" has no domain, so the page's own check refuses it and nothing depends on an answer
  // from the panel.
  QTest::keyClicks(email->editor(), QStringLiteral("user@"));
  test::runSync(r.page->submit());
  EXPECT_EQ(r.page->error(), en.zavedoInvalidEmail());
  ASSERT_TRUE(email->config().decoration.has_value());
  // An optional holding an empty string puts the field in its error state without text. An empty
  // optional would mean no error at all, so the two must not be confused.
  EXPECT_EQ(email->config().decoration->errorText, std::optional<QString>(QString())) << "the error state, no second message";
  QTest::keyClicks(email->editor(), QStringLiteral("example.com"));
  // value_or() also covers a field that has no decoration left, which counts as unmarked too.
  EXPECT_FALSE(email->config().decoration.value_or(orvia::InputDecoration{}).errorText.has_value());
  EXPECT_EQ(r.page->error(), en.zavedoInvalidEmail()) << "the banner keeps its text";
  EXPECT_FALSE(r.page->invalidField().has_value());

  PageRig enrol(panel, M::registerAccount);
  ASSERT_TRUE(enrol.settled());
  enrol.page->setText(F::email, QStringLiteral("new@"));
  test::runSync(enrol.page->submit());
  EXPECT_EQ(enrol.page->invalidField(), F::email);
  EXPECT_EQ(enrol.page->error(), en.zavedoInvalidEmail());
  // Here the text is set through the page and not typed, and the mark goes all the same. "new" has
  // no domain, so it is the edit itself that clears the mark and not a new check.
  enrol.page->setText(F::email, QStringLiteral("new"));
  EXPECT_FALSE(enrol.page->invalidField().has_value());
  EXPECT_EQ(enrol.page->error(), en.zavedoInvalidEmail());
}

// The language menu's choice shows at once on the sign-in page: its labels and the menu's own
// button change, and what was typed stays in the fields.
TEST(ZAvedoAuthPageWidget, ALanguageChoiceRelabelsTheSignInPageAndKeepsWhatWasTyped) {
  TestPanel panel(1);
  // Built by hand and not with PageRig, because this page also needs the settings container
  // through which a language choice travels.
  test::PanelUiRig rig(panel);
  auto controller = rig.make();
  state::Container container;
  FakeClock clock;
  test::PanelThemedHost host;
  auto* page = new ZAvedoAuthPage(controller, M::login, QString(), ZAvedoAuthHooks{.container = &container, .clock = &clock},
                                  host.theme);
  host.theme->setChild(page);
  host.theme->show();
  ASSERT_TRUE(test::spinUntil([&] { return !page->loadingRemembered(); }, 10000));
  page->setText(F::email, QStringLiteral("user@example.com"));
  page->setText(F::password, QStringLiteral("secret"));
  const auto labelOf = [&](const char* name) {
    auto* button = page->findChild<orvia::LabelButton*>(QString::fromLatin1(name));
    return button ? button->accessibleNode().name : QStringLiteral("<none>");
  };
  // English comes last on purpose: load() changes the texts for the whole process, and later tests
  // compare the page with English ones.
  for (const QString& tag : {QStringLiteral("ru"), QStringLiteral("zh_CN"), QStringLiteral("en")}) {
    SCOPED_TRACE(tag.toStdString());
    // What the menu's entry does, then what the locale layer does once the tables are in.
    container.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
      p.locale = tag;
      return p;
    });
    const std::optional<Locale> locale = getLocaleForString(tag);
    ASSERT_TRUE(locale.has_value());
    // The texts are loaded before the new locale is announced, so that a page rebuilding itself on
    // that signal already finds them.
    AppLocalizations::load(*locale);
    container.notifier(state::loadedLocaleProvider).setState(tag);
    // Widgets handed to deleteLater() are removed now. Otherwise findChild() could return an old
    // button with its old label.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Created after load(), so the expected labels are those of the language just chosen.
    const AppLocalizations now;
    EXPECT_EQ(labelOf("auth-login"), now.zavedoLogin());
    EXPECT_EQ(labelOf("auth-forgot"), now.zavedoForgotPassword());
    EXPECT_EQ(labelOf("auth-language"), languageLabel(tag));
    EXPECT_EQ(page->text(F::email), "user@example.com");
    // The visible fields are checked as well as the page's value, because a rebuilt field could
    // come up empty.
    EXPECT_EQ(page->field(F::email)->text(), "user@example.com");
    EXPECT_EQ(page->field(F::password)->text(), "secret");
  }
  delete page;
}

TEST(ZAvedoAuthPageWidget, WithoutAPanelAddressOnlySupportLanguageAndRememberWork) {
  TestPanel panel(1);
  PageRig r(panel, M::login, false);
  ASSERT_TRUE(r.settled());
  // The page is blocked although nothing is loading or being sent; the missing address is enough.
  EXPECT_TRUE(r.page->blocked());
  r.page->setText(F::email, QStringLiteral("user@example.com"));
  r.page->setText(F::password, QStringLiteral("secret"));
  test::runSync(r.page->submit());
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/login"), 0);
  // Ticking the box needs no panel, so it must still work while the page is blocked.
  test::runSync(r.page->setRememberPassword(true));
  EXPECT_TRUE(r.page->rememberPassword());
  auto* banner = r.page->findChild<ErrorBanner*>(QStringLiteral("auth-unavailable"));
  ASSERT_NE(banner, nullptr);
  // isHidden() asks only whether the banner itself was hidden, so the answer does not depend on
  // the state of the window around it.
  EXPECT_FALSE(banner->isHidden());
  EXPECT_EQ(banner->message(), en.zavedoServiceUnavailable());
}

// Assistive tools read the remember row as one checkbox named by its label, with its checked
// state, and can tick it; the label is not read a second time.
TEST(ZAvedoAuthPageWidget, TheRememberRowReadsAsOneCheckboxWithItsState) {
  TestPanel panel(1);
  PageRig r(panel, M::login);
  ASSERT_TRUE(r.settled());
  const auto named = [&] {
    std::vector<QAccessibleInterface*> found;
    for (QAccessibleInterface* n : test::shownAccessibleNodes(r.host.theme)) {
      if (n->text(QAccessible::Name) == en.zavedoRememberPassword()) found.push_back(n);
    }
    return found;
  };
  std::vector<QAccessibleInterface*> nodes = named();
  // Exactly one node may carry this name. If the label were exposed beside the checkbox, there
  // would be two.
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->role(), QAccessible::CheckBox);
  EXPECT_TRUE(nodes[0]->state().checkable);
  EXPECT_FALSE(nodes[0]->state().checked);
  EXPECT_FALSE(nodes[0]->state().disabled);
  auto* actions = nodes[0]->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  actions->doAction(QAccessibleActionInterface::toggleAction());
  // The page is given time to take over the new value, since the action need not have its effect
  // before it returns.
  ASSERT_TRUE(test::spinUntil([&] { return r.page->rememberPassword(); }, 3000));
  // The nodes are collected again, so the state is read from the present tree and not through
  // interfaces that may be out of date.
  nodes = named();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_TRUE(nodes[0]->state().checked) << "the state follows the value";
}

TEST(ZAvedoAuthPageWidget, AnExpiredSessionIsExplainedOnTheSignInPage) {
  TestPanel panel(1);
  PageRig r(panel, M::login);
  // The controller signs in directly, without the page, because the subject here is how the page
  // reacts to a change it did not start.
  test::runSync(r.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  ASSERT_TRUE(r.controller->session());
  // Set only after the sign-in, which would itself have failed under this fault.
  panel.setFault(0, PanelFault::unauthorized);
  test::runSync(r.controller->refresh());
  ASSERT_FALSE(r.controller->session());
  // The page got no call of its own in between: it shows the reason just because the controller it
  // shares lost its session.
  EXPECT_EQ(r.page->feedbackText(), en.zavedoSessionExpired());
  // Here the wording is pinned literally, while the line above only shows that the page uses the
  // right entry.
  EXPECT_EQ(en.zavedoSessionExpired(), QStringLiteral("Your session has expired. Sign in again."));
}

// The sign-in page's language menu shows its eight entries whole, in the language shown,
// at each width in both themes (pictured, build folder, panel/auth_language_menu_*.png).
TEST(ZAvedoAuthPageWidget, TheLanguageMenuShowsEveryEntryWhole) {
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      for (const QString& tag : {QStringLiteral("en"), QStringLiteral("ru")}) {
        const QString what = QStringLiteral("%1_%2_%3").arg(brightness == orvia::Brightness::dark ? "dark" : "light").arg(size.width()).arg(tag);
        // Loaded before the page is built, so that its labels and the menu are made in this
        // language from the start.
        AppLocalizations::load(*getLocaleForString(tag));
        TestPanel panel(1);
        test::PanelUiRig rig(panel);
        auto controller = rig.make();
        state::Container container;
        FakeClock clock;
        ZAvedoAuthPage* page = nullptr;
        // The host builds the page itself, and the lambda keeps a pointer to it for the test. The
        // page stays the host's property.
        test::PanelNavigatorHost host(size, [&](QWidget* parent) {
          return page = new ZAvedoAuthPage(controller, M::login, QString(), ZAvedoAuthHooks{.container = &container, .clock = &clock}, parent);
        }, brightness);
        ASSERT_TRUE(test::spinUntil([&] { return page && !page->loadingRemembered(); }, 10000)) << what.toStdString();
        // The menu is opened through the anchor that directly encloses the language button.
        // Another widget put between them would make the cast give null and fail the next check.
        auto* anchor = dynamic_cast<orvia::PopupAnchor*>(page->findChild<QWidget*>(QStringLiteral("auth-language"))->parentWidget());
        ASSERT_NE(anchor, nullptr) << what.toStdString();
        anchor->open();
        orvia::PopupMenu* menu = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
          for (QWidget* w : host.themed.theme->findChildren<QWidget*>()) {
            // The menu is searched for below the whole theme widget and not inside the page.
            // Waiting for all eight rows keeps a menu that is still being filled from being
            // measured.
            if (auto* m = dynamic_cast<orvia::PopupMenu*>(w); m && m->rowsOf(0).size() == 8) menu = m;
          }
          return menu != nullptr;
        }, 3000)) << what.toStdString();
        // A plain wait of 600 ms, so that the opened menu has come to rest before its geometry is
        // read.
        test::spinUntil([] { return false; }, 600);
        const QRectF card = menu->cardRect(0);
        const std::vector<orvia::PopupMenuRow*> rows = menu->rowsOf(0);
        ASSERT_EQ(rows.size(), 8u) << what.toStdString();
        const AppLocalizations now;
        // The seventh row is Russian in the menu's order, and its label must be the one of the
        // language now loaded.
        EXPECT_EQ(rows[6]->item()->label, now.ru()) << what.toStdString();
        // With no scrolling, the row positions below show that all eight entries fit into the card
        // at the same time.
        EXPECT_EQ(menu->rootScrollOffset(), 0) << what.toStdString();
        for (orvia::PopupMenuRow* row : rows) {
          // Row and card are compared in the menu's own coordinates. The half pixel allowed below
          // absorbs rounding between whole-pixel widgets and the card's fractional rectangle.
          const QRectF at(QPointF(row->mapTo(menu, QPoint())), QSizeF(row->size()));
          EXPECT_GE(at.top(), card.top() - 0.5) << what.toStdString() << " " << row->item()->label.toStdString();
          EXPECT_LE(at.bottom(), card.bottom() + 0.5) << what.toStdString() << " " << row->item()->label.toStdString() << ": cut";
        }
        EXPECT_TRUE(host.themed.theme->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/panel/auth_language_menu_%1.png").arg(what)));
      }
    }
  }
  // The last round left Russian loaded for the whole process; tests that run afterwards expect
  // English.
  AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
}

}  // namespace
}  // namespace veldra
