// The profiles page over a real container and database: the column rule, the card texts and
// menus as tables, then the page itself — cards with their chips and selection, a tap that
// selects, an updating card without menu, the empty state, and 200 profiles built on demand; the
// profile editor, the preview, the detail sheet and the dashboard's profile card. The extend
// pages and the external providers are in profiles_extend_view_test.cpp.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QSet>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "components/active_polling.h"
#include "l10n/date_format.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "actions/action_env.h"
#include "actions/actions_test_support.h"
#include "base/clock.h"
#include "base/timing.h"
#include "components/chip_title.h"
#include "components/components_test_support.h"
#include "components/profiles_view_test_support.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/app_localizations.h"
#include "models/number_format.h"
#include "net/net_test_support.h"
#include "net/profile_file.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/progress.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "views/profiles/add_profile_menu.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/extend_standard.h"
#include "views/profiles/extend_view.h"
#include "views/profiles/external_providers.h"
#include "base/exceptions.h"
#include "state/collections/rules.h"
#include "state/collections/resources.h"
#include "views/profiles/preview_profile_view.h"
#include "pages/editor_page.h"
#include "components/form_kit.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/controls/switch.h"
#include <QKeyEvent>
#include "views/profiles/profiles_view.h"
#include "components/subscription_info_view.h"
#include "components/rule_item.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "views/dashboard/cards/profile_cards.h"
#include "components/rule_presets.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/runtime/page_storage.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include <QScrollBar>
#include "orvia_ui/navigation/navigator.h"

#include <QScrollBar>

namespace veldra {

using namespace profiles_test;

// Each rule here is a plain function of its arguments, so this test needs no container, database
// or widget. Expected texts are built with the same localization and traffic helpers the page
// uses, so a change of wording or number format does not break it, while a change of rule does.
TEST(ProfilesRules, ColumnsSubtitlesMenusAndTheDeleteQuestion) {
  // Most rows come in pairs one unit apart, on either side of a threshold. The thresholds fit 300
  // per column, one spacing per gap and a fixed 32: 2 × 300 + 16 + 32 = 648 and 3 × 300 + 2 × 16 +
  // 32 = 964. With spacing 12 the same sum gives 644 and 956. The last two rows hold the limits:
  // width 3000 still gives three columns, and width 100 still gives one.
  struct Columns {
    double width, spacing;
    int columns;
  } widths[] = {{647, 16, 1}, {648, 16, 2}, {963, 16, 2}, {964, 16, 3},
                {643, 12, 1}, {644, 12, 2}, {955, 12, 2}, {956, 12, 3}, {3000, 8, 3}, {100, 8, 1}};
  for (const Columns& w : widths) EXPECT_EQ(profilesColumnsFor(w.width, w.spacing, 1.0), w.columns) << w.width;
  EXPECT_DOUBLE_EQ(profilesSpacing(ViewMode::desktop, 1.0), 16);
  EXPECT_DOUBLE_EQ(profilesSpacing(ViewMode::mobile, 1.4), 8) << "never enlarged";
  // A scale of 0.8 multiplies the spacing by 0.9 and not by 0.8, so the result is 10.8 instead of
  // 9.6: the gaps shrink less than the scale does.
  EXPECT_DOUBLE_EQ(profilesSpacing(ViewMode::laptop, 0.8), 12 * 0.9);

  // Upload and download are 512 MiB each, so the subtitle must show their sum, 1 GiB, against the
  // total of 10 GiB. Showing only one direction would give half of that and fail.
  const SubscriptionInfo used{.upload = 512LL << 20, .download = 512LL << 20, .total = 10LL << 30, .expire = 0};
  EXPECT_EQ(profileSubtitle(urlProfile("a", "https://a.test/s", used), profilesEn),
            traffic(double(1LL << 30)).show() + " / " + traffic(double(10LL << 30)).show());
  EXPECT_EQ(profileSubtitle(urlProfile("a", "https://a.test/s", SubscriptionInfo{}), profilesEn), profilesEn.remote())
      << "a total of 0 shows the kind";
  // Neither of these two profiles carries subscription figures, so the subtitle falls back to the
  // kind of profile, as it does for a URL profile whose total is 0.
  EXPECT_EQ(profileSubtitle(Profile::normal(QStringLiteral("f")), profilesEn), profilesEn.local());
  EXPECT_EQ(profileSubtitle(Profile::custom(QStringLiteral("c")), profilesEn), profilesEn.custom());

  using A = ProfileMenuAction;
  // The comparison covers order and nesting as well as content. Only a URL profile has something
  // to fetch or share, so sync, copyLink and qrcode appear here and are missing from the two lists
  // below. The five top-level entries are the number the page test counts on a card.
  EXPECT_EQ(profileMenuEntries(ProfileType::url),
            (std::vector<ProfileMenuEntry>{{A::edit, {}},
                                           {A::extend, {}},
                                           {A::sync, {}},
                                           {A::more, {{A::runtimeConfig, {}}, {A::copyLink, {}}, {A::qrcode, {}}, {A::exportFile, {}}}},
                                           {A::remove, {}}}));
  EXPECT_EQ(profileMenuEntries(ProfileType::file),
            (std::vector<ProfileMenuEntry>{
                {A::edit, {}}, {A::extend, {}}, {A::more, {{A::runtimeConfig, {}}, {A::exportFile, {}}}}, {A::remove, {}}}));
  // A custom profile has no extend entry, and its runtimeConfig stands at the top level because
  // there is no "more" submenu to hold it. Rename is offered for this kind only.
  EXPECT_EQ(profileMenuEntries(ProfileType::custom),
            (std::vector<ProfileMenuEntry>{{A::edit, {}}, {A::rename, {}}, {A::runtimeConfig, {}}, {A::remove, {}}}));

  const Profile base = urlProfile(QStringLiteral("Base"), QStringLiteral("https://a.test/s"));
  // With no users the question is the general one. With users it changes to a text that names the
  // profile and lists the custom profiles built on it, joined by a comma and a space in the order
  // of the list.
  EXPECT_EQ(profileDeleteMessage(base, {}, profilesEn), profilesEn.deleteTip(profilesEn.profile()));
  const QList<Profile> users{Profile::custom(QStringLiteral("Mine")), Profile::custom(QStringLiteral("Work"))};
  EXPECT_EQ(profileDeleteMessage(base, users, profilesEn), profilesEn.providerInUse("Base", "Mine, Work"));

  // The add menu's link rule and the existing set.
  EXPECT_EQ(profileLinkIssue(QString(), profilesEn), profilesEn.emptyTip(profilesEn.link()));
  // What counts is the form of the link and not a particular scheme. An address without a scheme
  // is refused, and so is one with a scheme but no "//" after it, while ftp and a share link for a
  // single proxy both pass.
  EXPECT_EQ(profileLinkIssue(QStringLiteral("example.test/sub"), profilesEn), profilesEn.invalidLinkTip());
  EXPECT_EQ(profileLinkIssue(QStringLiteral("socks5:host:1080"), profilesEn), profilesEn.invalidLinkTip());
  EXPECT_EQ(profileLinkIssue(QStringLiteral("ftp://files.test/p.yaml"), profilesEn), std::nullopt);
  EXPECT_EQ(profileLinkIssue(QStringLiteral("ss://YWVzLTI1Ni1nY206cGFzcw@1.2.3.4:8388#n"), profilesEn), std::nullopt);
  // The file profile has no address and must leave no entry behind, not even an empty one, so the
  // set holds just the address of the URL profile.
  EXPECT_EQ(existingProfileUrls({base, Profile::normal(QStringLiteral("f"))}), QSet<QString>{"https://a.test/s"});
}

// The three profiles are one of each card variant: a subscription with a total and an expiry, one
// whose figures are all 0, and a local file. The grid lists them in the order given to the rig, so
// items[0] to items[2] match sub, bare and local throughout.
TEST(ProfilesPage, CardsShowTheirFiguresAndATapSelects) {
  const qint64 future = QDateTime::currentDateTime().addDays(30).toSecsSinceEpoch();
  Profile sub = urlProfile(QStringLiteral("Subscribed"), QStringLiteral("https://a.test/1"),
                           SubscriptionInfo{.upload = 1 << 20, .download = 1 << 20, .total = 1LL << 30, .expire = future});
  Profile bare = urlProfile(QStringLiteral("Bare"), QStringLiteral("https://a.test/2"), SubscriptionInfo{});
  Profile local = Profile::normal(QStringLiteral("Local file"));
  ProfilesRig rig({sub, bare, local}, sub.id);
  ProfilesView* view = rig.page();
  EXPECT_TRUE(view->scaffold()->config().actions.empty()) << "no page actions";
  EXPECT_FALSE(view->scaffold()->config().primaryAction.has_value()) << "no add button in the bar";
  EXPECT_EQ(view->switcher()->slot(), orvia::NullStatusSlot::content);
  EXPECT_EQ(view->grid()->columns(), 3);
  const auto items = view->grid()->builtItems();
  ASSERT_EQ(items.size(), 3U);
  // The first row starts at the content's top padding, clear of the bar.
  EXPECT_GE(items[0]->mapTo(view, QPoint(0, 0)).y(), int(orvia::contentTopPaddingOf(view->grid())));

  EXPECT_TRUE(items[0]->selected());
  EXPECT_FALSE(items[1]->selected());
  ASSERT_NE(items[0]->title()->expireChip(), nullptr);
  EXPECT_EQ(items[0]->title()->expireChip()->text(), expireDateText(QDateTime::fromSecsSinceEpoch(future)));
  EXPECT_FALSE(items[0]->title()->expireChip()->expired());
  EXPECT_EQ(items[1]->title()->expireChip(), nullptr) << "an expiry of 0 shows no chip";
  EXPECT_EQ(items[1]->subtitle(), profilesEn.remote());
  EXPECT_EQ(items[2]->subtitle(), profilesEn.local());
  EXPECT_FALSE(items[0]->trailingText().isEmpty()) << "the last update time";

  items[1]->tap();
  rig.settle();
  // The tap is checked at both ends: the provider must hold the new id, and the cards must have
  // been repainted from it. The cards are looked up again by id, so the check does not depend on
  // the pointers collected before the tap.
  EXPECT_EQ(rig.c->read(state::currentProfileIdProvider), bare.id);
  EXPECT_TRUE(view->grid()->itemFor(bare.id)->selected());
  EXPECT_FALSE(view->grid()->itemFor(sub.id)->selected());

  // An updating card shows the activity indicator, has no menu and can still be selected.
  const qint64 token = rig.c->notifier(state::updatingKeysProvider).start(profileUpdatingKey(sub.id));
  rig.settle();
  ProfileItem* updating = view->grid()->itemFor(sub.id);
  EXPECT_EQ(updating->trailingText(), "updating");
  // The menu is gone in two ways, with no entries and with its region disabled, so neither a press
  // on the button nor one on the region can open an empty popup.
  EXPECT_TRUE(updating->menuItems().empty());
  EXPECT_FALSE(updating->menuRegion()->enabled());
  updating->tap();
  // There is no settle between the tap and this read, so the selection has to be written during
  // the tap itself and must not wait for the running update.
  EXPECT_EQ(rig.c->read(state::currentProfileIdProvider), sub.id);
  rig.c->notifier(state::updatingKeysProvider).stop(profileUpdatingKey(sub.id), token);
  rig.settle();
  // Once the mark is removed the full menu returns: edit, extend, sync, more and remove, which are
  // the five top-level entries of a URL profile.
  EXPECT_EQ(view->grid()->itemFor(sub.id)->menuItems().size(), 5U);
}

// The card's update time takes the colours of the theme shown: switched live to dark, it is
// painted light on the dark card, as a card built in the dark theme is.
TEST(ProfilesPage, ACardsUpdateTimeFollowsALiveThemeChange) {
  Profile sub = urlProfile(QStringLiteral("Home"), QStringLiteral("https://a.test/1"));
  ProfilesRig rig({sub}, std::nullopt);
  ProfilesView* view = rig.page();
  // The grey of the time text's ink: the pixel farthest from the picture's background.
  auto lightest = [&]() -> int {
    QWidget* time = view->grid()->itemFor(sub.id)->findChild<QWidget*>(QStringLiteral("profileLastUpdate"));
    if (!time || !time->isVisible()) return -1;
    const QImage image = time->grab().toImage();
    // The corner pixel serves as the background, which assumes that no glyph reaches the top left
    // corner of the widget.
    const int background = qGray(image.pixel(0, 0));
    int ink = background;
    // Taking the pixel with the greatest distance, whatever its direction, lets one search serve
    // both themes. On a background of 250 an ink of 60 wins with a distance of 190, and on a
    // background of 30 an ink of 230 wins with 200. Antialiased edge pixels lie between the two
    // and lose.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (std::abs(qGray(image.pixel(x, y)) - background) > std::abs(ink - background)) ink = qGray(image.pixel(x, y));
    return ink;
  };
  ASSERT_TRUE(test::spinUntil([&] { return lightest() >= 0; }));
  EXPECT_LT(lightest(), 160) << "dark ink in the light theme";
  // The theme is replaced on the live widget tree, and the card is not created anew by the test. A
  // colour read once at construction would therefore stay dark and fail the next check.
  rig.theme->setData(orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::dark, orvia::Color::fromArgb(0xFF007AFF))}));
  EXPECT_TRUE(test::spinUntil([&] {
    // A widget handed to deleteLater can still be found by findChild until its delete event is
    // delivered. Delivering these events in each round keeps the search from measuring a time text
    // that has already been replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return lightest() > 160;
  })) << "light ink in the dark theme, not " << lightest();
}

TEST(ProfilesPage, EmptyStateOffersTheAddMenuAndManyProfilesAreBuiltOnDemand) {
  {
    // This rig lives in a block of its own, so its container, database and widgets are gone before
    // the rig with 200 profiles is built.
    ProfilesRig rig({}, std::nullopt);
    ProfilesView* view = rig.page();
    EXPECT_EQ(view->switcher()->slot(), orvia::NullStatusSlot::empty);
    auto* anchor = dynamic_cast<orvia::PopupAnchor*>(view->addButton());
    ASSERT_NE(anchor, nullptr);
    // The entries are built directly and the popup is never opened. The cast above has already
    // shown that the page's button is a popup anchor, so together the two checks cover the way to
    // the menu and its content.
    const auto items = addProfileMenuItems(*rig.c, view);
    ASSERT_EQ(items.size(), 4U);
    EXPECT_EQ(items[0]->label, profilesEn.qrcode());
    EXPECT_EQ(items[1]->label, profilesEn.file());
    EXPECT_EQ(items[2]->label, profilesEn.link());
    EXPECT_EQ(items[3]->label, profilesEn.customProfile());
    EXPECT_TRUE(items[3]->section.has_value()) << "Custom stands in a section of its own";
  }
  QList<Profile> many;
  for (int i = 0; i < 200; ++i) many.push_back(urlProfile(QStringLiteral("P%1").arg(i), QStringLiteral("https://h%1.test/s").arg(i)));
  ProfilesRig rig(many, many[0].id, QSize(1280, 800));
  ProfilesView* view = rig.page();
  // The count is taken before any scrolling. It must be above 0 and far below 200, which proves
  // that cards are made for the visible part and not for the whole list.
  const std::size_t built = view->grid()->builtItems().size();
  EXPECT_GT(built, 0U);
  EXPECT_LT(built, 60U) << "only the rows in view (and one more each side) are shown";
  // The last profile has no card yet, since it lies far below the first rows. reveal has to work
  // from its place in the list, scroll there and have the card built on the way.
  view->grid()->reveal(many[199].id);
  rig.settle();
  ASSERT_NE(view->grid()->itemFor(many[199].id), nullptr);
  EXPECT_FALSE(view->grid()->itemFor(many[199].id)->isHidden());
  // The first card is used without a null check: scrolling away hides a card that was built but
  // does not destroy it, so itemFor must still return it.
  EXPECT_TRUE(view->grid()->itemFor(many[0].id)->isHidden()) << "cards scrolled away are hidden";
}

// Editing a custom profile pushes its editor as a page of the profiles page's navigator (not a
// sheet over the sheet); a grid built again within a page starts at the offset the page kept
// for "profiles".
TEST(ProfilesPage, ACustomProfilesEditorIsAPageAndTheGridKeepsItsOffset) {
  // The list has 61 entries, the custom profile first. The number matters in the second half of
  // the test, where the grid must be tall enough to scroll beyond 300.
  QList<Profile> many;
  Profile custom = Profile::custom(QStringLiteral("Mine"));
  many.push_back(custom);
  for (int i = 0; i < 60; ++i) many.push_back(urlProfile(QStringLiteral("P%1").arg(i), QStringLiteral("https://h%1.test/s").arg(i)));
  ProfilesRig rig(many, custom.id);
  auto* navigator = new orvia::Navigator(rig.theme);
  rig.theme->setChild(navigator);
  rig.theme->show();
  ProfilesView* view = nullptr;
  // The route builds its page through this function, which also stores the pointer in the captured
  // local. view stays null until the route has called it, hence the settle and the assertion
  // before it is used.
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) { return view = new ProfilesView(*rig.c, true, parent); }));
  rig.settle();
  ASSERT_NE(view, nullptr);
  // The depth is taken as a starting value, so the check below asks for exactly one more page
  // however many the navigator counts at the start.
  const int routes = navigator->depth();
  view->runMenu(custom, ProfileMenuAction::edit);
  rig.settle();
  EXPECT_EQ(navigator->depth(), routes + 1) << "one page more on the same navigator";
  EXPECT_NE(dynamic_cast<orvia::FadePageRoute*>(navigator->current()), nullptr);
  QWidget* editor = nullptr;
  for (QWidget* w : navigator->findChildren<QWidget*>())
    if (w->objectName() == u"customProfileView") editor = w;
  EXPECT_NE(editor, nullptr);
  EXPECT_EQ(test::childOf<orvia::NestedPagedSheet>(navigator), nullptr) << "no sheet over the sheet";
  (void)navigator->pop();
  rig.settle();

  auto* host = new QWidget;
  // The storage belongs to the host and has to be there before the first grid is created. It
  // outlives both grids, which is how the offset survives the deletion of the first one.
  orvia::PageStorage::provide(host);
  rig.theme->setChild(host);
  // Each call makes a new grid below the same host. No layout manages it, so its size is set by
  // hand; without a real size there would be no scroll range. The profiles are set before the grid
  // is shown, and the settle lets layout and offset take effect.
  auto grid = [&] {
    auto* g = new ProfilesGrid(*rig.c, {}, host);
    g->resize(rig.theme->size());
    g->setProfiles(many, custom.id);
    g->show();
    rig.settle();
    return g;
  };
  ProfilesGrid* first = grid();
  // A scroll bar clamps its value to its maximum. If the range ended below 300, the value set next
  // would be cut short and the comparison at the end would fail for a reason unrelated to the
  // stored offset.
  ASSERT_GT(first->scroll()->verticalScrollBar()->maximum(), 300);
  first->scroll()->verticalScrollBar()->setValue(300);
  rig.settle();
  // The first grid is destroyed before the second is made, so the second can take the offset only
  // from the storage of the host and not from a living grid.
  delete first;
  ProfilesGrid* second = grid();
  EXPECT_EQ(second->scroll()->verticalScrollBar()->value(), 300) << "started where the first grid stood";
  EXPECT_EQ(orvia::PageStorage::of(second)->read(ProfilesGrid::kStorageKey), std::optional<double>(300));
}

// The first half is a table of form values with the issue each must give, where nullopt means the
// form can be saved. The second half applies form values to a record and checks which fields
// change and which are kept.
TEST(EditProfileRules, IssuesInFieldOrderAndTheEditedRecord) {
  const AppLocalizations& t = profilesEn;
  struct Row {
    ProfileType type;
    ProfileFormValues values;
    std::optional<ProfileFormIssue> issue;
  } rows[] = {
      {ProfileType::url, {.label = "", .url = "", .intervalMinutes = "0"},
       ProfileFormIssue{ProfileField::label, t.profileNameNullValidationDesc()}},
      {ProfileType::url, {.label = "  ", .url = "https://a.test/s", .intervalMinutes = "60"}, std::nullopt},
      {ProfileType::url, {.label = "a", .url = "", .intervalMinutes = "60"},
       ProfileFormIssue{ProfileField::url, t.profileUrlNullValidationDesc()}},
      {ProfileType::url, {.label = "a", .url = "a.test/s", .intervalMinutes = "60"},
       ProfileFormIssue{ProfileField::url, t.profileUrlInvalidValidationDesc()}},
      {ProfileType::url, {.label = "a", .url = "https://a.test/s", .autoUpdate = true, .intervalMinutes = ""},
       ProfileFormIssue{ProfileField::autoUpdateInterval, t.profileAutoUpdateIntervalNullValidationDesc()}},
      {ProfileType::url, {.label = "a", .url = "https://a.test/s", .autoUpdate = true, .intervalMinutes = "0"},
       ProfileFormIssue{ProfileField::autoUpdateInterval, t.profileAutoUpdateIntervalInvalidValidationDesc()}},
      {ProfileType::url, {.label = "a", .url = "https://a.test/s", .autoUpdate = false, .intervalMinutes = "abc"},
       std::nullopt},
      {ProfileType::file, {.label = "a", .url = "", .intervalMinutes = ""}, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(profileFormIssue(row.type, row.values, t), row.issue) << row.values.label.toStdString();

  Profile base = Profile::normal(QStringLiteral("Old"), QStringLiteral("https://a.test/s"));
  base.autoUpdateDuration = std::chrono::hours(24);
  // The stored duration is shown in whole minutes: 24 hours × 60 = 1440.
  EXPECT_EQ(intervalMinutesText(base), "1440");
  // All fields change at once here. The key loses its surrounding spaces, so "  K  " is stored as
  // "K", while "abc" gives no number and leaves the 24 hours of the base record in place.
  Profile next = editedProfile(base, {.label = "New", .url = "https://b.test/s", .ageSecretKey = "  K  ",
                                      .autoUpdate = false, .intervalMinutes = "abc"});
  EXPECT_EQ(next.label, "New");
  EXPECT_EQ(next.url, "https://b.test/s");
  EXPECT_EQ(next.ageSecretKey, "K");
  EXPECT_FALSE(next.autoUpdate);
  EXPECT_EQ(next.autoUpdateDuration, std::chrono::hours(24)) << "an unparsable interval keeps the old one";
  EXPECT_EQ(editedProfile(base, {.label = "x", .url = base.url, .intervalMinutes = "90"}).autoUpdateDuration,
            std::chrono::minutes(90));
  // The URL is written into the record after it was made as a file profile. The form then offers
  // another value, and the edit must ignore it because this kind has no URL field.
  Profile file = Profile::normal(QStringLiteral("F"));
  file.url = QStringLiteral("kept");
  EXPECT_EQ(editedProfile(file, {.label = "F", .url = "changed"}).url, "kept") << "a file profile's URL stays";
  EXPECT_EQ(validateProfileName(t, std::nullopt), t.profileNameNullValidationDesc());
  // As in the table above, spaces count as a name. Only an absent value, here nullopt, gives the
  // message.
  EXPECT_EQ(validateProfileName(t, QStringLiteral("   ")), std::nullopt);
}

// The file profile comes first, to show which parts of the form are left out for it. The URL
// profile then goes through a whole edit: a refused save, live checking while typing, and a save
// that changes the name and interval but not the address.
TEST(EditProfilePage, SaveShowsTheFirstIssueThenStoresANameChangeWithoutDownloading) {
  Profile sub = urlProfile(QStringLiteral("Sub"), QStringLiteral("https://a.test/1"));
  Profile local = Profile::normal(QStringLiteral("Local"));
  ProfilesRig rig({sub, local}, sub.id);
  {
    auto* page = new EditProfileView(*rig.c, local, rig.theme);
    rig.theme->setChild(page);
    rig.theme->show();
    rig.settle();
    EXPECT_EQ(page->urlField(), nullptr) << "a file profile has no URL field";
    EXPECT_EQ(page->autoUpdateSwitch(), nullptr) << "nor an auto-update section";
    ASSERT_NE(page->ageKeyField(), nullptr);
    EXPECT_TRUE(page->ageKeyField()->obscured()) << "the key is masked";
    delete page;
  }
  auto* page = new EditProfileView(*rig.c, sub, rig.theme);
  rig.theme->setChild(page);
  rig.theme->show();
  rig.settle();
  EXPECT_EQ(page->intervalField()->text(), "1440");
  // The file row: alone in its card, its update time below the title, its size and a chevron
  // at the end.
  ASSERT_TRUE(test::spinUntil([&] { return page->fileRow() != nullptr; }));
  auto* fileRow = dynamic_cast<ListItem*>(page->fileRow()->findChild<QWidget*>(QStringLiteral("profileFileRow")));
  ASSERT_NE(fileRow, nullptr);
  EXPECT_EQ(fileRow->position(), orvia::ItemPosition::startAndEnd);
  auto* size = fileRow->findChild<QLabel*>(QStringLiteral("profileFileSize"));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->text(), traffic(0).show()) << "a new profile's empty file";
  bool chevron = false;
  for (QWidget* w : fileRow->findChildren<QWidget*>()) chevron = chevron || dynamic_cast<orvia::DisclosureIndicator*>(w);
  EXPECT_TRUE(chevron);
  // Clearing the name makes the form invalid, yet no banner appears. Checking starts with the
  // first attempt to save, so someone still filling in the form is not interrupted.
  typeProfileField(page->labelField(), QString());
  EXPECT_FALSE(page->banner()->message().has_value()) << "nothing before the first save";
  test::runSync(page->confirm());
  EXPECT_EQ(page->banner()->message(), profilesEn.profileNameNullValidationDesc());
  EXPECT_TRUE(page->rowOf(ProfileField::label)->invalid());
  EXPECT_EQ(page->labelField()->text(), "") << "typed text kept";
  // From the first refused save on, each change checks the form again. That is why the letter
  // clears the banner here, and why an interval of 0 below brings up a new message without another
  // confirm.
  typeProfileField(page->labelField(), QStringLiteral("R"));
  EXPECT_FALSE(page->banner()->message().has_value()) << "a letter removes the banner at once";
  typeProfileField(page->intervalField(), QStringLiteral("0"));
  EXPECT_EQ(page->banner()->message(), profilesEn.profileAutoUpdateIntervalInvalidValidationDesc());
  typeProfileField(page->intervalField(), QStringLiteral("90"));
  test::runSync(page->confirm());
  // The saved record is awaited in the collection and not read from the page, so this proves that
  // the change went beyond the form. The profile must stay in the list, because the result of
  // findProfile is dereferenced directly.
  test::spinUntil([&] { return state::findProfile(rig.c->read(state::profilesProvider), sub.id)->label == "R"; });
  const Profile stored = *state::findProfile(rig.c->read(state::profilesProvider), sub.id);
  EXPECT_EQ(stored.label, "R");
  EXPECT_EQ(stored.autoUpdateDuration, std::chrono::minutes(90));
  EXPECT_EQ(stored.url, sub.url);
  // The URL is unchanged, so saving has no reason to fetch the profile. The updating key is what a
  // running download would set, and it must be clear once the new name is stored.
  EXPECT_FALSE(rig.c->read(state::isUpdatingProvider(profileUpdatingKey(sub.id)))) << "no download for a name change";
  delete page;
}

TEST(PreviewProfile, AReadOnlyEditorTitledWithTheProfileLabel) {
  Profile local = Profile::normal(QStringLiteral("Preview me"));
  ProfilesRig rig({local}, local.id);
  EditorPage* page = makePreviewProfileView(*rig.c, local, rig.theme);
  rig.theme->setChild(page);
  rig.theme->show();
  rig.settle();
  // The preview is the ordinary editor page made without a save handler. The read-only state and
  // the missing save action both follow from that, so they are checked together.
  EXPECT_TRUE(page->readOnly()) << "no save handler";
  EXPECT_FALSE(page->hasSaveAction());
  EXPECT_EQ(page->titleText(), "Preview me");
}

TEST(ProfilesScreens, RenderInLightAndDarkAtDesktopAndPhoneWidths) {
  const qint64 future = QDateTime::currentDateTime().addDays(30).toSecsSinceEpoch();
  const qint64 past = QDateTime::currentDateTime().addDays(-3).toSecsSinceEpoch();
  for (bool dark : {false, true}) {
    for (QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      Profile sub = urlProfile(QStringLiteral("Home subscription"), QStringLiteral("https://a.test/1?token=x"),
                               SubscriptionInfo{.upload = 3LL << 30, .download = 12LL << 30, .total = 100LL << 30, .expire = future});
      // This subscription is at its limit in both respects: it expired three days ago, and with
      // one byte uploaded on top of 50 GiB its use is just above the total. The pictures thus
      // include an expired chip and a full allowance.
      Profile old = urlProfile(QStringLiteral("Expired plan"), QStringLiteral("https://b.test/2"),
                               SubscriptionInfo{.upload = 1, .download = 50LL << 30, .total = 50LL << 30, .expire = past});
      Profile local = Profile::normal(QStringLiteral("Office file"));
      Profile mine = Profile::custom(QStringLiteral("My rules"));
      ProfilesRig rig({sub, old, local, mine}, sub.id, size, dark);
      // The suffix, for example "_dark_400" or "_light_1280", gives each combination of theme and
      // width its own picture name, so no round overwrites another.
      const QString suffix = QStringLiteral("_%1_%2").arg(dark ? "dark" : "light").arg(size.width());
      rig.page();
      EXPECT_GT(rig.shoot(QStringLiteral("profiles_page") + suffix), 12);
      // Each page is deleted once its picture is taken and before the next is set, so the theme
      // shows one page at a time.
      delete rig.theme->child();
      auto* edit = new EditProfileView(*rig.c, sub, rig.theme);
      rig.theme->setChild(edit);
      EXPECT_GT(rig.shoot(QStringLiteral("profiles_edit") + suffix), 12);
      delete edit;
      // A rule is stored first so that the extend page has a row to draw. The page receives its
      // rules after it is built, so the loop below waits until the list is no longer empty.
      rig.c->notifier(state::profileRulesProvider(sub.id)).put(Rule::parse(QStringLiteral("DOMAIN,a.test,DIRECT")));
      auto* extend = new ExtendView(*rig.c, sub.id, rig.theme);
      rig.theme->setChild(extend);
      test::spinUntil([&] { return extend->standard() && !extend->standard()->rules().isEmpty(); });
      EXPECT_GT(rig.shoot(QStringLiteral("profiles_extend") + suffix), 12);
      delete extend;
    }
    ProfilesRig empty({}, std::nullopt, QSize(400, 800), dark);
    empty.page();
    EXPECT_GT(empty.shoot(QStringLiteral("profiles_empty_") + (dark ? "dark" : "light")), 8);
  }
}

TEST(ProfileDetailSheetSubscription, TheUsageViewShowsOnlyWithATotal) {
  const qint64 future = QDateTime::currentDateTime().addDays(30).toSecsSinceEpoch();
  for (bool dark : {false, true}) {
    for (QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      Profile sub = urlProfile(QStringLiteral("Home subscription"), QStringLiteral("https://a.test/1?token=x"),
                               SubscriptionInfo{.upload = 3LL << 30, .download = 12LL << 30, .total = 100LL << 30, .expire = future});
      // Only the upload is given here and the total stays 0. Some traffic has been used, but
      // without a total there is no share to show, so the whole view must be missing.
      Profile bare = urlProfile(QStringLiteral("No allowance"), QStringLiteral("https://b.test/2"), SubscriptionInfo{.upload = 5});
      ProfilesRig rig({sub, bare}, sub.id, size, dark);
      auto* sheet = new ProfileDetailSheet(*rig.c, rig.theme);
      rig.theme->setChild(sheet);
      rig.theme->show();
      test::spinUntil([&] { return sheet->findChild<SubscriptionInfoView*>(QStringLiteral("subscriptionInfoView")) != nullptr; });
      auto* view = sheet->findChild<SubscriptionInfoView*>(QStringLiteral("subscriptionInfoView"));
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(view->usageText(), traffic(15.0 * (1LL << 30)).show() + " / " + traffic(100.0 * (1LL << 30)).show());
      // 3 GiB up and 12 GiB down make 15 GiB of 100 GiB, so the bar stands at 0.15.
      EXPECT_DOUBLE_EQ(*view->bar()->value(), 0.15);
      EXPECT_GT(rig.shoot(QStringLiteral("profile_detail_sheet_%1_%2").arg(dark ? "dark" : "light").arg(size.width())), 12);
      // The current profile changes while the sheet is open. The sheet has to follow the provider
      // by itself, as nothing is rebuilt by hand.
      rig.c->notifier(state::currentProfileIdProvider).setState(bare.id);
      // Visible views are counted, not existing ones, since a view that was merely hidden could
      // still be found in the tree.
      auto shownViews = [&] {
        int n = 0;
        for (auto* v : sheet->findChildren<QWidget*>(QStringLiteral("subscriptionInfoView"))) n += v->isVisible() ? 1 : 0;
        return n;
      };
      test::spinUntil([&] { return shownViews() == 0; });
      EXPECT_EQ(shownViews(), 0) << "no total: no subscription section";
      delete sheet;
    }
  }
}

// "Sync" on the detail sheet loads while the profile updates, from the card or from the sheet,
// and takes no second press meanwhile: two presses download the profile once.
TEST(ProfileDetailSheetSync, LoadsWhileTheProfileUpdatesAndDownloadsOnce) {
  test::LocalServer origin;
  // The handler runs on a thread of the server while the test thread reads and sets these two, so
  // both are atomic.
  std::atomic<int> fetched{0};
  std::atomic<bool> release{false};
  origin.on().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    ++fetched;
    // The answer is held back until the test sets release, which keeps the update running long
    // enough for a second press. The loop ends after 1000 × 5 ms, about five seconds, so the
    // handler cannot block for ever if release is never set.
    for (int i = 0; i < 1000 && !release.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    res.set_content("proxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}\n",
                    "text/yaml");
  });
  origin.start();
  Profile slow = urlProfile(QStringLiteral("Slow"), origin.url(QStringLiteral("/slow")));
  ProfilesRig rig({slow}, slow.id);
  auto* sheet = new ProfileDetailSheet(*rig.c, rig.theme);
  rig.theme->setChild(sheet);
  rig.theme->show();
  rig.settle();
  auto* scaffold = test::childOf<Scaffold>(sheet);
  ASSERT_NE(scaffold, nullptr);
  // The configuration is read anew at each call, because the loading flag belongs to the action as
  // the scaffold shows it at that moment.
  const auto syncLoading = [&] {
    for (const auto& a : scaffold->config().actions)
      if (a.tooltip == profilesEn.sync()) return a.isLoading;
    ADD_FAILURE() << "no Sync action";
    return false;
  };
  const auto syncButton = [&]() -> QWidget* {
    for (QWidget* w : sheet->findChildren<QWidget*>()) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      if (a && a->text(QAccessible::Name) == profilesEn.sync() && w->isVisible()) return w;
    }
    return nullptr;
  };
  EXPECT_FALSE(syncLoading());
  QWidget* button = syncButton();
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  // The wait is for the request to reach the server. From then on the download is certainly under
  // way and held there, so the loading state below cannot be missed.
  ASSERT_TRUE(test::spinUntil([&] { return fetched.load() == 1; }, 10000));
  EXPECT_TRUE(syncLoading()) << "the sheet follows the profile's updating key";
  // The button is looked up again because the loading state may have replaced or removed it. If it
  // is absent there is nothing to press, which meets the rule as well.
  if (QWidget* again = syncButton()) QTest::mouseClick(again, Qt::LeftButton, {}, again->rect().center());
  // The events of the second press are worked off while the first answer is still held. Only then
  // is the answer released, so a second download would have had its chance to start and would show
  // in the counter.
  rig.settle();
  release = true;
  EXPECT_TRUE(test::spinUntil([&] { return !rig.c->read(state::isUpdatingProvider(profileUpdatingKey(slow.id))); }, 10000));
  rig.settle();
  EXPECT_EQ(fetched.load(), 1) << "a second press while updating downloads nothing";
  EXPECT_FALSE(syncLoading());
  delete sheet;
}

// The card's update line says "Updated {time}" only when that fits beside the badge, and the
// usage line puts " used" after the percentage only when it has the room; the detail sheet's
// "Last updated" is the relative time that follows the clock.
TEST(DashboardProfileCard, UpdateAndUsageTextsFollowTheWidth) {
  const qint64 future = QDateTime::currentDateTime().addDays(30).toSecsSinceEpoch();
  Profile sub = urlProfile(QStringLiteral("Home subscription"), QStringLiteral("https://a.test/1"),
                           SubscriptionInfo{.upload = 3LL << 30, .download = 12LL << 30, .total = 100LL << 30, .expire = future});
  for (bool dark : {false, true}) {
    ProfilesRig rig({sub}, sub.id, QSize(400, 800), dark);
    auto* host = new QWidget(rig.theme);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(16, 16, 16, 16);
    auto* card = new ProfilesCard(*rig.c, true);
    column->addWidget(card);
    column->addStretch(1);
    rig.theme->setChild(host);
    rig.theme->show();
    ASSERT_TRUE(test::spinUntil([&] { return card->isVisible() && !card->updateTextShown().isEmpty(); }));
    // The expected text comes from the same helper and the same date as the card's own, so the
    // test compares the form of the line and not a fixed time.
    const QString shortText = getLastUpdateTimeDesc(*sub.lastUpdateDate);
    // The margins of 16 on each side leave the card at most 368 and 188. The same card is narrowed
    // from one to the other, so the texts must be chosen again on resize and not only when the
    // card is built.
    for (int width : {400, 220}) {
      rig.theme->resize(width, 800);
      rig.settle();
      const bool wide = width == 400;
      EXPECT_EQ(card->updateTextShown(), wide ? profilesEn.profileUpdatedAt(shortText) : shortText) << width;
      EXPECT_EQ(card->usedShown(), wide) << width;
      EXPECT_GT(rig.shoot(QStringLiteral("profiles_card_%1_%2").arg(width).arg(dark ? "dark" : "light")), 8);
    }
  }
  ProfilesRig rig({sub}, sub.id);
  auto* sheet = new ProfileDetailSheet(*rig.c, rig.theme);
  rig.theme->setChild(sheet);
  rig.theme->show();
  rig.settle();
  QWidget* found = sheet->findChild<QWidget*>(QStringLiteral("profileLastUpdated"));
  auto* lastUpdated = dynamic_cast<LastUpdateTimeText*>(found);
  ASSERT_NE(lastUpdated, nullptr);
  EXPECT_EQ(lastUpdated->text(), getLastUpdateTimeDesc(*sub.lastUpdateDate));
  EXPECT_NE(lastUpdated->ticker(), nullptr) << "refreshed while shown";
}

// The dashboard's profile card over the application's state: "Update" fetches the profile from
// its address, the switch button opens the profiles in a sheet where another one is chosen,
// and the card opens the detail sheet with the configuration counts and the core's external
// resources.
TEST(DashboardProfileCard, UpdateFetchesSwitchChoosesAndTheDetailListsTheExternalResources) {
  test::LocalServer origin;
  std::atomic<int> fetched{0};
  origin.on().Get("/home", [&](const httplib::Request&, httplib::Response& res) {
    ++fetched;
    res.set_content("proxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}\n",
                    "text/yaml");
  });
  origin.start();
  Profile home = urlProfile(QStringLiteral("Home"), origin.url(QStringLiteral("/home")));
  Profile work = urlProfile(QStringLiteral("Work"), QStringLiteral("https://b.test/2"));
  // The rig supplies the container and its state, while the card is shown in a separate
  // application window below. The window is declared later and so destroyed first, which means its
  // widgets go before the container they read from.
  ProfilesRig rig({home, work}, home.id);
  // In the application's frame, whose navigator takes the sheets.
  ProfilesCard* card = nullptr;
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(
      orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  // Without this the theme could follow the system's setting, and the card would not be sure to
  // appear in the light theme given above.
  config.followPlatformBrightness = false;
  config.home = [&](QWidget* parent) -> QWidget* {
    auto* host = new QWidget(parent);
    auto* column = new QVBoxLayout(host);
    card = new ProfilesCard(*rig.c, true);
    column->addWidget(card);
    column->addStretch(1);
    return host;
  };
  auto app = std::make_unique<orvia::OrviaApp>(config);
  test::installComponentTexts(app.get());
  app->resize(1280, 800);
  app->show();
  ASSERT_TRUE(test::spinUntil([&] { return card && card->isVisible(); }));
  EXPECT_EQ(card->nameShown(), QStringLiteral("Home"));
  EXPECT_TRUE(card->syncShown());
  EXPECT_TRUE(card->switchShown()) << "two profiles: the switch button";
  // The search covers only the card's own children, so a control of the same name elsewhere in the
  // window cannot be pressed by mistake.
  const auto button = [&](const QString& name) -> QWidget* {
    // As a screen reader finds it: by the name its accessibility node reads out.
    for (QWidget* w : card->findChildren<QWidget*>()) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      if (a && a->text(QAccessible::Name) == name && w->isVisible()) return w;
    }
    return nullptr;
  };

  QWidget* update = button(profilesEn.update());
  ASSERT_NE(update, nullptr);
  QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());
  EXPECT_TRUE(test::spinUntil([&] { return fetched.load() == 1; }, 10000)) << "the profile is fetched from its address";

  QWidget* switchButton = button(profilesEn.switchProfile());
  ASSERT_NE(switchButton, nullptr);
  QTest::mouseClick(switchButton, Qt::LeftButton, {}, switchButton->rect().center());
  ProfilesView* sheet = nullptr;
  // The whole window is searched, since the sheet is placed by the navigator and is not a child of
  // the card.
  const auto profilesSheet = [&]() -> ProfilesView* {
    for (QWidget* w : app->findChildren<QWidget*>()) {
      if (auto* v = dynamic_cast<ProfilesView*>(w)) return v;
    }
    return nullptr;
  };
  // The conditions run from left to right, each guarding the next: the sheet must exist, then its
  // grid, then the card for "Work". The assignment inside the condition keeps the sheet for the
  // tap that follows.
  ASSERT_TRUE(test::spinUntil([&] { return (sheet = profilesSheet()) != nullptr && sheet->grid() && sheet->grid()->itemFor(work.id); }));
  rig.settle();
  sheet->grid()->itemFor(work.id)->tap();
  EXPECT_TRUE(test::spinUntil([&] { return rig.c->read(state::currentProfileIdProvider) == std::optional<qint64>(work.id); }));
  // The tap happens in the sheet, yet the card behind it must change its name. The two are
  // connected only through the current profile in the container.
  EXPECT_TRUE(test::spinUntil([&] { return card->nameShown() == QStringLiteral("Work"); }));

  // The core's external resources: one proxy set and one rule set.
  ExternalProvider proxies, rules;
  proxies.name = QStringLiteral("airport");
  proxies.type = QStringLiteral("Proxy");
  proxies.count = 12;
  proxies.vehicleType = QStringLiteral("HTTP");
  rules.name = QStringLiteral("ads");
  rules.type = QStringLiteral("Rule");
  rules.count = 300;
  rules.vehicleType = QStringLiteral("HTTP");
  // The list is put into the state directly, so no core has to run for the sheet to have resources
  // to show.
  rig.c->notifier(state::providersProvider).setState({proxies, rules});
  // This sheet is not opened through the card. It is created below the rig's theme without being
  // set as its child, so it has to be sized and shown by hand.
  auto* detail = new ProfileDetailSheet(*rig.c, rig.theme);
  detail->resize(rig.theme->size());
  rig.theme->show();
  detail->show();
  rig.settle();
  EXPECT_TRUE(detail->providersShown());
  ExternalProvidersList* list = nullptr;
  for (QWidget* w : detail->findChildren<QWidget*>()) {
    if (auto* l = dynamic_cast<ExternalProvidersList*>(w)) list = l;
  }
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->items().size(), 2u);
  // The shown tiles are joined into one line for the failure message, so a wrong count also tells
  // which tiles were there.
  EXPECT_EQ(detail->tilesShown().size(), 4u) << detail->tilesShown().join(u'|').toStdString();
  delete detail;
}

}  // namespace veldra
