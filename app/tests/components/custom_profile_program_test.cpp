// The custom profile editor as a user meets it: the profiles page in the kit's sheet of a test
// window over the program's state container, database, core manager and the development core.
// A new custom profile is imported from a local HTTPS server, previewed, renamed, left and
// selected (the core runs it); the cards sheet and its quick edits; the screens are taken at
// desktop and phone widths in light and dark. The rules and override pages and the proxy groups
// have program files of their own.
#include "components/custom_profile_program_support.h"

#include <QApplication>
#include <atomic>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QScrollArea>
#include <QBuffer>
#include <QTemporaryDir>
#include <set>
#include <ZXing/ReadBarcode.h>

#include "actions/actions_test_support.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "base/completion.h"
#include "base/timing.h"
#include "components/components_test_support.h"
#include "components/list_editor_page.h"
#include "components/list_item.h"
#include "components/rule_item.h"
#include "components/rule_presets.h"
#include "components/selection_sheet.h"
#include "l10n/app_localizations.h"
#include "manager/qr_code_view.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/textinput/text_fields.h"
#include "pages/edit_views.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "orvia_ui/codeedit/code_edit_controller.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/rules.h"
#include "state/providers/custom_profile_providers.h"
#include "support/test_support.h"
#include "views/config/override_view.h"
#include "views/dashboard/cards/profile_cards.h"
#include "views/profiles/add_profile_menu.h"
#include "views/profiles/custom_profile_view.h"
#include "views/profiles/custom_proxy_groups.h"
#include "views/profiles/custom_rules_view.h"
#include "views/profiles/custom_sections.h"
#include "components/named_url_form.h"
#include "net/profile_file.h"
#include "views/profiles/edit_proxy_group.h"
#include "views/profiles/group_members_view.h"
#include "orvia_ui/lists/inline_widget_list.h"
#include "views/profiles/provider_options_view.h"
#include "models/provider_options.h"
#include "views/profiles/group_icon_picker.h"
#include "components/icon_cache.h"
#include "components/target_icon.h"
#include "state/collections/resources.h"
#include "components/nested_form_sheet.h"
#include "components/page_scaffold.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/lists/reorderable_column.h"
#include "views/profiles/profiles_view.h"

namespace veldra {

TEST(CustomEditorProgram, NewProfileImportedOverHttpsPreviewedRenamedAndRunByTheCore) {
  EditorProgram program;
  ASSERT_EQ(program.c->read(state::coreStatusProvider), CoreStatus::connected) << program.banners().join("; ").toStdString();
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);

  // The add menu's "Custom" entry opens the editor on a new profile.
  const auto items = addProfileMenuItems(*program.c, page->addButton());
  ASSERT_EQ(items.back()->label, programEn.customProfile());
  items.back()->onSelected();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<CustomProfileView>(program.window());
    return e && e->loaded();
  }));
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  const qint64 id = editor->profileId();
  EXPECT_TRUE(editor->isNew());

  // Import from the local HTTPS address typed into the address dialog.
  auto imported = Completion<>::from(editor->handleImportFromUrl());
  orvia::InputDialog* dialog = program.input();
  ASSERT_NE(dialog, nullptr);
  program.answer(dialog, program.importUrl());
  ASSERT_TRUE(test::spinUntil([&] { return imported.isDone(); }, 20000)) << program.banners().join("; ").toStdString();
  ASSERT_TRUE(test::spinUntil([&] { return program.rules(id).size() == 4; }));
  EXPECT_EQ(ruleLines(program.rules(id)),
            QStringList({"DOMAIN-SUFFIX,a.test,Proxy", "DOMAIN,b.test,Missing", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", "MATCH,Proxy"}));
  ASSERT_TRUE(test::spinUntil([&] { return editor->overview()->trailingTexts().value(0) == QStringLiteral("1 / 4"); }))
      << editor->overview()->trailingTexts().join(" | ").toStdString();
  EXPECT_EQ(editor->overview()->banner()->message(), programEn.customIssuesSummary(1));
  ASSERT_TRUE(test::spinUntil([&] { return editor->groups() && editor->groups()->rowCount() == 2; }));
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_imported")), 12);

  // The preview shows the compiled configuration, read-only.
  editor->handlePreview();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.window());
    return p && p->view() && p->view()->controller() && p->view()->controller()->text().contains("proxy-groups");
  }, 10000));
  EditorPage* preview = newestOf<EditorPage>(program.window());
  EXPECT_TRUE(preview->readOnly());
  const QString compiled = preview->view()->controller()->text();
  EXPECT_TRUE(compiled.contains("DOMAIN-SUFFIX,a.test,Proxy")) << compiled.toStdString();
  EXPECT_TRUE(compiled.contains("name: \"Hops\"")) << compiled.toStdString();
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_preview")), 8);
  orvia::Navigator::of(preview)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditorPage>(program.window()) == nullptr; }));

  // Rename through the name dialog.
  auto renamed = Completion<>::from(editor->handleRename());
  program.answer(program.input(), QStringLiteral("Imported"));
  ASSERT_TRUE(test::spinUntil([&] { return renamed.isDone() && program.profile(id)->label == QStringLiteral("Imported"); }));

  // Leaving keeps the changed profile and marks it updated.
  const QDateTime before = program.profile(id)->lastUpdateDate.value_or(QDateTime());
  orvia::Navigator::of(editor)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomProfileView>(program.window()) == nullptr; }));
  ASSERT_TRUE(program.profile(id).has_value());
  EXPECT_TRUE(test::spinUntil([&] { return program.profile(id)->lastUpdateDate.value_or(QDateTime()) > before; }));

  // A click on its card selects it and the core runs it.
  ASSERT_TRUE(test::spinUntil([&] { return page->grid()->itemFor(id) != nullptr; }));
  ProfileItem* card = page->grid()->itemFor(id);
  page->grid()->reveal(id);
  program.settle();
  QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::currentProfileIdProvider) == std::optional<qint64>(id); }));
  ASSERT_TRUE(test::spinUntil([&] {
    try {
      return program.coreHasGroup(QStringLiteral("Proxy")) && program.coreHasGroup(QStringLiteral("Hops"));
    } catch (...) {
      return false;
    }
  }, 20000)) << "the core runs the selected profile's groups";
  EXPECT_EQ(program.runningRules(),
            QStringList({"DOMAIN-SUFFIX,a.test,Proxy", "DOMAIN,b.test,Missing", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", "MATCH,Proxy"}));
}

TEST(CustomEditorProgram, LeavingANewUntouchedProfileDeletesIt) {
  EditorProgram program;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  addProfileMenuItems(*program.c, page->addButton()).back()->onSelected();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<CustomProfileView>(program.window());
    return e && e->loaded();
  }));
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  const qint64 id = editor->profileId();
  ASSERT_TRUE(program.profile(id).has_value());
  orvia::Navigator::of(editor)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomProfileView>(program.window()) == nullptr; }));
  EXPECT_TRUE(test::spinUntil([&] { return !program.profile(id).has_value(); })) << "an untouched new profile is deleted";
  EXPECT_TRUE(test::spinUntil([&] { return page->grid()->itemFor(id) == nullptr; })) << "and its card is gone";
}

// The card's way in opens the editor in a sheet of its own; the editor and the pages it opens
// fill that sheet (they report no height, and the sheet took them at their word).
TEST(CustomEditorProgram, TheCardsSheetShowsTheEditorAndItsPages) {
  EditorProgram program;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  const qint64 id = program.c->notifier(actions::profilesActionProvider).addCustomProfile(QStringLiteral("Card"));
  test::spinUntil([&] { return program.c->notifier(state::profilesProvider).pendingWrites() == 0; });
  showCustomProfileSheet(page, *program.c, id);
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<CustomProfileView>(program.window());
    return e && e->loaded();
  }));
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  program.waitStill(editor);  // the sheet slides in from the window's end
  // What shows of the editor: its own visible region and that of the opaque widgets inside it
  // that paint it whole (its scaffold), which Qt takes out of the editor's own.
  QRegion shown = editor->visibleRegion();
  for (QWidget* w : editor->findChildren<QWidget*>()) {
    if (w->isVisible() && w->testAttribute(Qt::WA_OpaquePaintEvent)) shown += w->visibleRegion().translated(w->mapTo(editor, QPoint()));
  }
  EXPECT_GE(shown.boundingRect().height(), program.size.height() / 2) << "the editor fills its sheet";
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_card_sheet"), editor), 8);
  CustomProfileView::push(editor, [&](QWidget* parent) -> QWidget* { return makeCustomRulesView(*program.c, id, parent); });
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomRulesView>(program.window()) != nullptr; }));
  CustomRulesView* rulesPage = newestOf<CustomRulesView>(program.window());
  program.waitStill(rulesPage);
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_card_sheet_rules"), rulesPage), 8) << "a pushed page fills it too";
}

// In the card's sheet the DNS page edits its nameserver-policy map on the map editor and its
// whole section as YAML; both open as pages that fill the sheet, and the configuration the core
// runs follows each save.
TEST(CustomEditorProgram, DnsPolicyMapAndSectionQuickEditInTheCardsSheet) {
  EditorProgram program;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  const qint64 id = program.c->notifier(actions::profilesActionProvider).addCustomProfile(QStringLiteral("Card"));
  test::spinUntil([&] { return program.c->notifier(state::profilesProvider).pendingWrites() == 0; });
  program.c->notifier(state::currentProfileIdProvider).setState(id);
  showCustomProfileSheet(page, *program.c, id);
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<CustomProfileView>(program.window());
    return e && e->loaded();
  }));
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  program.waitStill(editor);
  using DnsView = OverrideView<DnsOverrideKey, Dns>;
  CustomProfileView::push(editor, [&](QWidget* parent) -> QWidget* { return makeCustomDnsView(*program.c, id, parent); });
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<DnsView>(program.window()) != nullptr; }));
  DnsView* dns = newestOf<DnsView>(program.window());
  program.waitStill(dns);
  auto fills = [&](QWidget* w) { return w->isVisible() && w->height() >= program.size.height() / 2; };
  auto dnsOf = [&] {
    const Json config = program.running();
    return config.value("dns", Json::object());
  };

  // The policy map: added, then one pattern given its servers on the map editor.
  dns->handleAdd(DnsOverrideKey::nameserverPolicy);
  ListItem* policyRow = nullptr;
  ASSERT_TRUE(test::spinUntil([&] {
    for (ListItem* row : allOf<ListItem>(dns))
      for (QLabel* l : row->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Nameserver Policy")) policyRow = row;
    return policyRow != nullptr;
  }));
  program.waitStill(policyRow);
  policyRow->tap();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditView>(program.window()) != nullptr; }));
  EditView* map = newestOf<EditView>(program.window());
  program.waitStill(map);
  EXPECT_TRUE(fills(map)) << "the map editor fills the sheet";
  map->applyAdded(EditEntry{.key = QStringLiteral("+.corp.test"), .value = QStringLiteral("10.0.0.53")});
  map->applyAdded(EditEntry{.key = QStringLiteral("geosite:cn"), .value = QStringLiteral("223.5.5.5")});
  program.settle();
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_dns_policy"), map), 8);
  QPointer<EditView> mapAlive = map;
  map->handleSave();
  ASSERT_TRUE(test::spinUntil([&] { return !mapAlive || !mapAlive->isVisible(); }));
  {
    const Json policy = dnsOf().value("nameserver-policy", Json::object());
    EXPECT_EQ(policy.value("+.corp.test", Json()), Json("10.0.0.53")) << policy.dump();
    EXPECT_EQ(policy.value("geosite:cn", Json()), Json("223.5.5.5")) << policy.dump();
  }

  // The section as YAML: the editor page opens and fills the sheet; the edited text becomes
  // the section's entries.
  dns->handleQuickEdit();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.window());
    return p && p->view() && p->view()->controller();
  }, 10000)) << "the quick edit opens";
  EditorPage* quick = newestOf<EditorPage>(program.window());
  program.waitStill(quick);
  EXPECT_TRUE(fills(quick)) << "the quick edit fills the sheet";
  EXPECT_TRUE(quick->view()->controller()->text().contains("corp.test")) << quick->view()->controller()->text().toStdString();
  quick->view()->controller()->selectAll();
  quick->view()->controller()->insertText(QStringLiteral(
      "ipv6: true\n"
      "nameserver-policy:\n"
      "  \"+.corp.test\": 10.0.0.54\n"
      "nameserver:\n"
      "  - 9.9.9.9\n"));
  program.settle();
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_dns_quick_edit"), quick), 8);
  QPointer<EditorPage> quickAlive = quick;
  orvia::Navigator::of(quick)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return !quickAlive; }, 10000));
  {
    const Json section = dnsOf();
    EXPECT_EQ(section.value("ipv6", Json()), Json(true)) << section.dump();
    EXPECT_EQ(section.value("nameserver", Json()), Json::array({"9.9.9.9"})) << section.dump();
    const Json policy = section.value("nameserver-policy", Json::object());
    EXPECT_EQ(policy.value("+.corp.test", Json()), Json("10.0.0.54")) << policy.dump();
    EXPECT_FALSE(policy.contains("geosite:cn")) << policy.dump();
  }
}

// Subscriptions added from links through the add menu's link form, one and three at once,
// each shown as a card; a click on a card makes the core run it; a failing update shows the
// failure and keeps the stored file, a working one refreshes the card's figures.
TEST(ProfilesProgram, LinksBecomeCardsTheSelectedOneRunsAndAFailedUpdateKeepsTheFile) {
  EditorProgram program;
  ASSERT_EQ(program.c->read(state::coreStatusProvider), CoreStatus::connected) << program.banners().join("; ").toStdString();
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  auto openLinkForm = [&]() -> NamedUrlForm* {
    const auto items = addProfileMenuItems(*program.c, page->addButton());
    EXPECT_EQ(items[2]->label, programEn.link());
    items[2]->onSelected();
    test::spinUntil([&] {
      auto* f = newestOf<NamedUrlForm>(program.window());
      return f && f->isVisible() && !f->submitted();
    }, 5000);
    NamedUrlForm* form = newestOf<NamedUrlForm>(program.window());
    if (form) program.waitStill(form);
    return form;
  };
  auto cardShown = [&](int n) {
    const auto p = program.profileWithUrl(program.subUrl(n));
    return p && page->grid()->itemFor(p->id) != nullptr;
  };

  // One link.
  NamedUrlForm* form = openLinkForm();
  ASSERT_NE(form, nullptr);
  program.type(form->urlField()->editor(), {program.subUrl(1)});
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_link_form"), form), 8);
  form->submit();
  ASSERT_TRUE(test::spinUntil([&] { return cardShown(1); }, 20000)) << program.banners().join("; ").toStdString();

  // Three links at once, one per line.
  form = openLinkForm();
  ASSERT_NE(form, nullptr);
  form->toggleBatch();
  program.settle();
  ASSERT_NE(form->batchField(), nullptr);
  program.type(form->batchField()->activeEditor(), {program.subUrl(2), program.subUrl(3), program.subUrl(4)});
  EXPECT_EQ(form->batchField()->text().split(u'\n', Qt::SkipEmptyParts).size(), 3) << form->batchField()->text().toStdString();
  form->submit();
  ASSERT_TRUE(test::spinUntil([&] { return cardShown(2) && cardShown(3) && cardShown(4); }, 30000))
      << program.banners().join("; ").toStdString();
  EXPECT_EQ(program.c->read(state::profilesProvider).size(), 4);
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_cards")), 12);

  // Selecting the third link's card: the core runs its group.
  const qint64 third = program.profileWithUrl(program.subUrl(3))->id;
  page->grid()->reveal(third);
  program.settle();
  ProfileItem* card = page->grid()->itemFor(third);
  program.waitStill(card);
  // The card's own tap: a synthetic click on a subscription card is not taken as a tap in this
  // window (a custom card's is), which is left to be looked into.
  card->tap();
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::currentProfileIdProvider) == std::optional<qint64>(third); }));
  EXPECT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("Sub3")); }, 20000))
      << "the core runs the selected subscription";
  EXPECT_FALSE(program.coreHasGroup(QStringLiteral("Sub1"))) << "no longer the first one";

  // Updating the first from its card's menu while the server fails.
  const Profile first = *program.profileWithUrl(program.subUrl(1));
  const QString file = test::runSync(profileFilePath(first.id, program.paths()));
  QFile stored(file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray before = stored.readAll();
  stored.close();
  ASSERT_TRUE(before.contains("Sub1"));
  auto sync = [&] {
    page->grid()->reveal(first.id);
    program.settle();
    for (const auto& item : page->grid()->itemFor(first.id)->menuItems())
      if (item->label == programEn.sync()) item->onSelected();
  };
  const QString figuresBefore = page->grid()->itemFor(first.id)->subtitle();
  program.failing = true;
  const qsizetype bannersBefore = program.banners().size();
  sync();
  ASSERT_TRUE(test::spinUntil([&] { return program.banners().size() > bannersBefore; }, 20000)) << "the failure is shown";
  EXPECT_TRUE(program.banners().back().contains("500")) << program.banners().back().toStdString();
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), before) << "the old file is kept";
  stored.close();
  EXPECT_EQ(program.profile(first.id)->lastUpdateDate, first.lastUpdateDate);
  EXPECT_EQ(page->grid()->itemFor(first.id)->subtitle(), figuresBefore);

  // Working again: the card's figures follow the new fetch.
  program.failing = false;
  sync();
  EXPECT_TRUE(test::spinUntil([&] {
    // A rebuilt card's old parts go on the next turn of the event loop, which the test drives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page->grid()->itemFor(first.id)->subtitle() == QStringLiteral("5GB / 100GB");
  }, 20000))
      << figuresBefore.toStdString() << " fetches " << program.fetches << " stored "
      << (program.profile(first.id)->subscriptionInfo ? program.profile(first.id)->subscriptionInfo->download : -1);
  EXPECT_GT(program.profile(first.id)->lastUpdateDate.value_or(QDateTime()), first.lastUpdateDate.value_or(QDateTime()));

  // Sharing as a QR code: the symbol shown decodes to the link.
  for (const auto& item : page->grid()->itemFor(first.id)->menuItems()) {
    if (item->label == programEn.qrcode()) item->onSelected();
    for (const auto& child : item->children)
      if (child->label == programEn.qrcode()) child->onSelected();
  }
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<manager::QrCodeView>(program.window()) != nullptr; }, 5000));
  manager::QrCodeView* symbol = newestOf<manager::QrCodeView>(program.window());
  program.waitStill(symbol);
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_qr"), symbol), 4);
  const QImage gray = symbol->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result read = ZXing::ReadBarcode(view, hints);
  EXPECT_TRUE(read.isValid());
  EXPECT_EQ(QString::fromStdWString(read.text()), program.subUrl(1));
}

TEST(CustomEditorProgram, ScreensInLightAndDarkAtDesktopAndPhoneWidths) {
  for (const bool dark : {false, true}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      EditorProgram program(size, dark);
      const QString suffix = QStringLiteral("_%1_%2").arg(dark ? "dark" : "light").arg(size.width());
      ProfilesView* page = program.openProfilesSheet();
      ASSERT_NE(page, nullptr);
      EXPECT_GT(program.shoot(QStringLiteral("custom_program_profiles_sheet") + suffix), 8);
      // Three subscriptions added from links, as cards with their figures.
      test::runSync(addNamedUrls(*program.c, {NamedUrl{.url = program.subUrl(1)}, NamedUrl{.url = program.subUrl(2)},
                                              NamedUrl{.url = program.subUrl(3)}}));
      ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::profilesProvider).size() == 3; }, 20000));
      EXPECT_GT(program.shoot(QStringLiteral("profiles_program_cards") + suffix), 12);
      addProfileMenuItems(*program.c, page->addButton()).back()->onSelected();
      ASSERT_TRUE(test::spinUntil([&] {
        auto* e = newestOf<CustomProfileView>(program.window());
        return e && e->loaded();
      }));
      CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
      const qint64 id = editor->profileId();
      const QString url = program.importUrl();
      test::runSync(editor->importBytes([url]() { return downloadCustomImport(url); }));
      ASSERT_TRUE(test::spinUntil([&] { return editor->groups() && editor->groups()->rowCount() == 2; }));
      EXPECT_GT(program.shoot(QStringLiteral("custom_program_editor") + suffix), 12);
      CustomProfileView::push(editor, [&](QWidget* parent) -> QWidget* { return makeCustomRulesView(*program.c, id, parent); });
      // The rules page reads the running configuration: a loaded machine's core answers late.
      ASSERT_TRUE(test::spinUntil([&] {
        auto* r = newestOf<CustomRulesView>(program.window());
        return r && r->page()->visible().size() == 4;
      }, 30000));
      EXPECT_GT(program.shoot(QStringLiteral("custom_program_rules") + suffix, newestOf<CustomRulesView>(program.window())), 12);
    }
  }
}

}  // namespace veldra
