// The named URL form: the address checks and the batch texts as a table, then the form as a
// widget in both modes (nothing shows before submit, typed text is kept across a mode switch,
// the result is trimmed, batch lines report their problems while typing).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>

#include "components/components_test_support.h"
#include "components/form_kit.h"
#include "base/text_utils.h"
#include "components/named_url_form.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// Expected messages are built from the same localizations that are passed to the checks, so a
// reworded text doesn't break these tests; only a wrong choice of message, field name, line or
// count does.
const AppLocalizations urlFormEn;

// Owns the theme that each form is placed in. Deleting the theme takes its child widgets along, so
// the tests never delete a form themselves, and form pointers are valid only while the host lives.
struct UrlFormHost {
  orvia::Theme* theme;
  explicit UrlFormHost(orvia::Brightness brightness = orvia::Brightness::light) {
    const auto scheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    theme->resize(440, 640);
  }
  ~UrlFormHost() { delete theme; }
};

// Replaces the field's text as the user would: select all, then one typed edit.
void typeUrlFormField(orvia::TextField* field, const QString& text) {
  QWidget* editor = field->activeEditor();
  field->setActiveSelection(0, static_cast<int>(field->text().size()));
  // The whole string travels in one key event, so the field sees a single edit and validates once,
  // not once per character. Empty text can't be typed, so Delete is sent instead and removes the
  // selection made above.
  QKeyEvent key(QEvent::KeyPress, text.isEmpty() ? Qt::Key_Delete : 0, Qt::NoModifier, text);
  QApplication::sendEvent(editor, &key);
}

// The batch section the form shows, if any.
BatchSection* batchSectionOf(QWidget* form) {
  // `isHidden` reads the widget's own hidden state, so a section counts as shown even if the
  // window around it isn't on screen.
  for (QWidget* w : form->findChildren<QWidget*>())
    if (auto* section = dynamic_cast<BatchSection*>(w); section && !section->isHidden()) return section;
  return nullptr;
}

}  // namespace

TEST(NamedUrlChecks, AddressesNamesAndBatchLines) {
  NamedUrlFormConfig plain{.title = QStringLiteral("Add")};
  NamedUrlFormConfig linked{.title = QStringLiteral("Add"), .urlLabel = QStringLiteral("Link")};
  // No `message` means the address passes. The `linked` row shows that a set `urlLabel` replaces
  // the default field name inside the message. Blank text gets the empty message rather than the
  // address one, outer spaces are ignored, and the scheme matters: `ftp` passes while `file` is
  // refused.
  struct Row {
    const NamedUrlFormConfig* config;
    QString text;
    std::optional<QString> message;
  } rows[] = {
      {&plain, QStringLiteral("   "), urlFormEn.emptyTip(urlFormEn.url())},
      {&plain, QStringLiteral("example.test/sub"), urlFormEn.urlTip(urlFormEn.url())},
      {&plain, QStringLiteral("file:///etc/passwd"), urlFormEn.urlTip(urlFormEn.url())},
      {&linked, QStringLiteral("nope"), urlFormEn.urlTip(QStringLiteral("Link"))},
      {&plain, QStringLiteral("  https://example.test/sub?token=1  "), std::nullopt},
      {&plain, QStringLiteral("ftp://files.test/a"), std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(namedUrlCheck(*row.config, row.text, urlFormEn), row.message) << row.text.toStdString();

  // A given validator decides alone, on the text as typed.
  NamedUrlFormConfig custom{.urlValidator = [](const QString& text) -> std::optional<QString> {
    return text.startsWith(QStringLiteral("vless://")) ? std::nullopt : std::optional<QString>(QStringLiteral("bad"));
  }};
  EXPECT_EQ(namedUrlCheck(custom, QStringLiteral(" vless://x"), urlFormEn), QStringLiteral("bad"));
  EXPECT_EQ(namedUrlCheck(custom, QStringLiteral("vless://x"), urlFormEn), std::nullopt);

  // Batch lines over 2048 characters, then the address check.
  const QString longUrl = QStringLiteral("https://example.test/") + QString(2048, QLatin1Char('a'));
  // The address is well formed and 21 + 2048 = 2069 characters long, so only the length rule can
  // refuse it.
  EXPECT_EQ(namedUrlBatchCheck(plain, longUrl, urlFormEn), urlFormEn.maxLengthTip(urlFormEn.url(), 2048));

  // The name's validator comes first, then the address.
  NamedUrlFormConfig named{.labelValidator = [](const QString& text) -> std::optional<QString> {
    return text.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("name?")) : std::nullopt;
  }};
  // Both fields are wrong here, yet one issue comes back: the name's. The address is reported only
  // once the name passes, as the next check shows.
  EXPECT_EQ(namedUrlIssue(named, QString(), QString(), urlFormEn), (NamedUrlIssue{NamedUrlField::label, "name?"}));
  EXPECT_EQ(namedUrlIssue(named, QStringLiteral("a"), QString(), urlFormEn),
            (NamedUrlIssue{NamedUrlField::url, urlFormEn.emptyTip(urlFormEn.url())}));
  EXPECT_EQ(namedUrlIssue(named, QStringLiteral("a"), QStringLiteral("http://h.test"), urlFormEn), std::nullopt);

  // Batch texts: at most three issues, each with its line; the empty message once submitted.
  NamedUrlFormConfig existing{.existingUrls = {QStringLiteral("https://a.test/1")}};
  const BatchInput<QString> input = namedUrlBatchInput(existing, urlFormEn);
  const auto parsed = input.parse(QStringLiteral("https://a.test/1\n- 'https://b.test/2',\nx y\nz\nw"));
  EXPECT_EQ(parsed.values, std::vector<QString>{QStringLiteral("https://b.test/2")});
  EXPECT_EQ(parsed.skipped, 1);
  ASSERT_EQ(parsed.issues.size(), 4U);
  const QString tip = urlFormEn.urlTip(urlFormEn.url());
  EXPECT_EQ(input.issuesOf(urlFormEn, parsed),
            QStringList({urlFormEn.lineIssueTip(3, tip), urlFormEn.lineIssueTip(3, tip), urlFormEn.lineIssueTip(4, tip)})
                .join(QLatin1Char('\n')));
  // The last argument tells whether the form was submitted: empty input stays silent before that
  // and is an error after it. A missing parse result counts as empty input too.
  EXPECT_EQ(input.errorOf(urlFormEn, input.parse(QString()), false), std::nullopt);
  EXPECT_EQ(input.errorOf(urlFormEn, input.parse(QString()), true), urlFormEn.emptyTip(urlFormEn.url()));
  EXPECT_EQ(input.errorOf(urlFormEn, std::nullopt, true), urlFormEn.emptyTip(urlFormEn.url()));
}

TEST(NamedUrlFormWidget, SingleModeValidatesOnSubmitAndReturnsTrimmedValues) {
  UrlFormHost host;
  // Stays empty until the form delivers, so a refused submit can be told apart from one that
  // delivered an empty list.
  std::optional<std::vector<NamedUrl>> result;
  auto* form = new NamedUrlForm(NamedUrlFormConfig{.title = QStringLiteral("Import from link"),
                                                   .urlLabel = QStringLiteral("Link"),
                                                   .withAgeSecretKey = true},
                                [&](const std::vector<NamedUrl>& entries) { result = entries; }, host.theme);
  host.theme->setChild(form);
  host.theme->show();
  EXPECT_FALSE(form->page()->banner()->message().has_value());
  typeUrlFormField(form->urlField(), QStringLiteral("not a link"));
  EXPECT_FALSE(form->page()->banner()->message().has_value()) << "nothing shows before the first submit";
  form->submit();
  EXPECT_FALSE(result);
  EXPECT_EQ(form->page()->banner()->message(), urlFormEn.urlTip(QStringLiteral("Link")));
  EXPECT_TRUE(form->urlRow()->invalid());
  EXPECT_EQ(form->urlField()->text(), "not a link") << "typed text is kept";
  typeUrlFormField(form->urlField(), QStringLiteral(" https://sub.test/x?token=1 "));
  // The failed submit switches the form to live checking, so a corrected address clears both the
  // banner and the row's mark without another submit.
  EXPECT_FALSE(form->page()->banner()->message().has_value()) << "each edit validates again";
  EXPECT_FALSE(form->urlRow()->invalid());
  typeUrlFormField(form->labelField(), QStringLiteral("  Home  "));
  // The field exists because `withAgeSecretKey` is set; a fatal check is needed since the next
  // lines dereference it.
  ASSERT_NE(form->ageKeyField(), nullptr);
  EXPECT_TRUE(form->ageKeyField()->obscured()) << "the age key is masked";
  typeUrlFormField(form->ageKeyField()->field(), QStringLiteral(" AGE-SECRET-KEY-1QUYQJZSTPSXSURCSZYFPX9Q4ZCT3SXG6RVWP68SLYQSJYGEYY5NQ23P5FC "));
  form->submit();
  ASSERT_TRUE(result);
  // The initializer is positional: age key, name, address. All three were typed with outer spaces
  // and must arrive without them.
  EXPECT_EQ(*result, (std::vector<NamedUrl>{{QStringLiteral("AGE-SECRET-KEY-1QUYQJZSTPSXSURCSZYFPX9Q4ZCT3SXG6RVWP68SLYQSJYGEYY5NQ23P5FC"), QStringLiteral("Home"),
                                             QStringLiteral("https://sub.test/x?token=1")}}));
}

TEST(NamedUrlFormWidget, BatchModeTakesTheSingleAddressAndReportsLinesWhileTyping) {
  UrlFormHost host;
  std::optional<std::vector<NamedUrl>> result;
  auto* form = new NamedUrlForm(
      NamedUrlFormConfig{.title = QStringLiteral("Add"), .existingUrls = {QStringLiteral("https://a.test/old")}},
      [&](const std::vector<NamedUrl>& entries) { result = entries; }, host.theme);
  host.theme->setChild(form);
  host.theme->show();
  typeUrlFormField(form->urlField(), QStringLiteral(" https://a.test/1 "));
  form->submit();  // valid: would close; take a fresh form for the batch path
  ASSERT_TRUE(result);
  // Cleared so that a later delivery can only have come from the second form.
  result.reset();

  auto* batch = new NamedUrlForm(
      NamedUrlFormConfig{.title = QStringLiteral("Add"), .existingUrls = {QStringLiteral("https://a.test/old")}},
      [&](const std::vector<NamedUrl>& entries) { result = entries; }, host.theme);
  host.theme->setChild(batch);
  typeUrlFormField(batch->urlField(), QStringLiteral(" https://a.test/1 "));
  typeUrlFormField(batch->labelField(), QStringLiteral("Kept"));
  // Switching carries the single address over without its outer spaces. The name isn't carried
  // into the batch; it stays behind in its own field.
  batch->toggleBatch();
  ASSERT_TRUE(batch->batchMode());
  ASSERT_NE(batch->batchField(), nullptr);
  EXPECT_EQ(batch->batchField()->text(), "https://a.test/1");
  EXPECT_EQ(batch->page()->config().title, urlFormEn.batchImport());
  BatchSection* section = batchSectionOf(batch);
  ASSERT_NE(section, nullptr) << "batch mode shows the batch section";
  // The first number counts new addresses, the second those skipped as already known.
  EXPECT_EQ(section->footerText(), urlFormEn.batchPreviewTip(1, 0)) << "the copied address counts at once";
  struct Counts {
    QString text;
    std::optional<QString> footer;
  };
  // In the first text the known address is skipped and the repeated one counts once, without
  // adding to the skipped number: 1 and 1. In the second, two addresses on one line are both read,
  // giving 2 new and 1 skipped. Blank lines alone give no footer at all.
  for (const Counts& k : {Counts{"https://a.test/old\nhttps://a.test/2 https://a.test/2", urlFormEn.batchPreviewTip(1, 1)},
                          Counts{"- 'https://a.test/3',\nhttps://a.test/old https://a.test/4", urlFormEn.batchPreviewTip(2, 1)},
                          Counts{"  \n ", std::nullopt}}) {
    typeUrlFormField(batch->batchField(), k.text);
    // The section is looked up again for each text, so the check doesn't depend on the same widget
    // surviving the edit.
    EXPECT_EQ(batchSectionOf(batch)->footerText(), k.footer) << k.text.toStdString();
  }
  typeUrlFormField(batch->batchField(), QStringLiteral("https://a.test/1\nbroken\nhttps://a.test/old\nhttps://a.test/2"));
  EXPECT_EQ(batch->page()->banner()->message(), urlFormEn.lineIssueTip(2, urlFormEn.urlTip(urlFormEn.url())))
      << "bad lines show while typing";
  batch->submit();
  EXPECT_FALSE(result);
  typeUrlFormField(batch->batchField(), QStringLiteral("https://a.test/1\nhttps://a.test/old\nhttps://a.test/2 https://a.test/1"));
  EXPECT_FALSE(batch->page()->banner()->message().has_value());
  batch->submit();
  ASSERT_TRUE(result);
  // The known address and the repeat of the first one drop out, leaving two entries in typed
  // order. Batch entries have neither key nor name, so "Kept" must not leak into them.
  EXPECT_EQ(*result, (std::vector<NamedUrl>{{QString(), QString(), QStringLiteral("https://a.test/1")},
                                            {QString(), QString(), QStringLiteral("https://a.test/2")}}));
  result.reset();
  batch->toggleBatch();
  EXPECT_EQ(batch->labelField()->text(), "Kept") << "single-mode fields keep their texts";
  batch->toggleBatch();
  typeUrlFormField(batch->batchField(), QString());
  batch->submit();
  EXPECT_EQ(batch->page()->banner()->message(), urlFormEn.emptyTip(urlFormEn.url()));
}

}  // namespace veldra

namespace veldra {

// The bad keys below are mostly made from this one by a single change, so each refusal can be
// traced to that change.
const QString kGoodAgeKey = QStringLiteral("AGE-SECRET-KEY-1QUYQJZSTPSXSURCSZYFPX9Q4ZCT3SXG6RVWP68SLYQSJYGEYY5NQ23P5FC");

TEST(AgeSecretKeys, OnlyAWholeIdentityParses) {
  QString badSum = kGoodAgeKey;
  // Changing the last character leaves length and alphabet intact, so only the checksum can give
  // it away.
  badSum[badSum.size() - 1] = QLatin1Char('D');
  struct Case {
    QString text;
    bool ok;
  };
  // Case may be all upper or all lower, but not mixed: the fourth text turns lower-case after 20
  // characters and fails. The others lose a character, change the prefix, stop after the prefix,
  // give a public recipient instead of an identity, or put in a "B", which the Bech32 alphabet
  // doesn't contain.
  for (const Case& k : {Case{kGoodAgeKey, true}, Case{kGoodAgeKey.toLower(), true}, Case{"  " + kGoodAgeKey + "\n", true},
                        Case{kGoodAgeKey.left(20) + kGoodAgeKey.mid(20).toLower(), false}, Case{badSum, false},
                        Case{kGoodAgeKey.chopped(1), false}, Case{QString(kGoodAgeKey).replace("SECRET", "PUBLIC"), false},
                        Case{"AGE-SECRET-KEY-1", false}, Case{"age1qyqszqgpqyqszqgpqyqszqgpqyqszqgpqyqszqgpqyqszqgpqyqs3290gq", false},
                        Case{QString(kGoodAgeKey).replace(20, 1, "B"), false}}) {
    EXPECT_EQ(isAgeSecretKey(k.text), k.ok) << k.text.toStdString();
  }
}

// A key that does not parse is refused next to its field on submit; a good one, or none, passes.
TEST(NamedUrlFormWidget, RefusesAnAgeKeyThatDoesNotParse) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/forms");
  QDir().mkpath(folder);
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const int width : {1280, 400}) {
      // A fresh host and form for each of the four combinations, so that no earlier submit has
      // already switched on live checking.
      UrlFormHost host(brightness);
      host.theme->resize(width, 640);
      std::optional<std::vector<NamedUrl>> result;
      auto* form = new NamedUrlForm(NamedUrlFormConfig{.title = QStringLiteral("Import from link"), .withAgeSecretKey = true},
                                    [&](const std::vector<NamedUrl>& entries) { result = entries; }, host.theme);
      host.theme->setChild(form);
      host.theme->show();
      typeUrlFormField(form->urlField(), QStringLiteral("https://a.test/sub"));
      // The right prefix with a body that can't parse, which shows that the prefix alone isn't
      // enough.
      typeUrlFormField(form->ageKeyField()->field(), QStringLiteral("AGE-SECRET-KEY-1NOTAKEY"));
      form->submit();
      EXPECT_FALSE(result) << "refused before any download";
      // The address is valid, so the key is the only thing left to complain about, and only its
      // row may be marked.
      EXPECT_EQ(form->page()->banner()->message(), urlFormEn.ageSecretKeyInvalidTip());
      ASSERT_NE(form->ageKeyRow(), nullptr);
      EXPECT_TRUE(form->ageKeyRow()->invalid());
      EXPECT_FALSE(form->urlRow()->invalid());
      // The condition is never true, so this just runs the event loop until the time limit.
      test::spinUntil([] { return false; }, 400);  // the banner grows
      // Brightness and width are part of the name, so the four pictures don't overwrite each
      // other.
      const QString file = folder + QStringLiteral("/named_url_bad_age_key_%1_%2.png")
                                        .arg(brightness == orvia::Brightness::dark ? "dark" : "light")
                                        .arg(width);
      EXPECT_TRUE(host.theme->grab().save(file)) << file.toStdString();
      typeUrlFormField(form->ageKeyField()->field(), kGoodAgeKey.toLower());
      EXPECT_FALSE(form->page()->banner()->message().has_value()) << "the issue follows the typing";
      EXPECT_FALSE(form->ageKeyRow()->invalid());
      form->submit();
      ASSERT_TRUE(result);
      // The key is delivered in the case it was typed in; the check accepts lower-case but doesn't
      // convert it.
      EXPECT_EQ(result->at(0).ageSecretKey, kGoodAgeKey.toLower());
    }
  }
}

// Batch mode in pictures: the section with its counts.
TEST(NamedUrlFormShots, BatchModeLightAndDark) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/forms");
  QDir().mkpath(folder);
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const int width : {1280, 400}) {
      UrlFormHost host(brightness);
      host.theme->resize(width, 640);
      auto* form = new NamedUrlForm(NamedUrlFormConfig{.title = QStringLiteral("Add"), .existingUrls = {QStringLiteral("https://a.test/old")}},
                                    [](const std::vector<NamedUrl>&) {}, host.theme);
      host.theme->setChild(form);
      host.theme->show();
      form->toggleBatch();
      // Two new addresses around a known one, so both counts in the footer are above zero in the
      // picture.
      typeUrlFormField(form->batchField(), QStringLiteral("https://a.test/1\nhttps://a.test/old\nhttps://a.test/2"));
      test::spinUntil([] { return false; }, 300);
      const QString file = folder + QStringLiteral("/named_url_batch_%1_%2.png")
                                        .arg(brightness == orvia::Brightness::dark ? "dark" : "light")
                                        .arg(width);
      // Only the writing of the file is checked; the picture isn't compared with anything, so a
      // change in looks has to be judged by eye.
      EXPECT_TRUE(host.theme->grab().save(file)) << file.toStdString();
    }
  }
}

}  // namespace veldra
