// The profile screens as a user meets them in the program's window over the development core:
// profiles added from a file and from a QR code image through the program's own pickers; the
// edit page's URL, interval, editor and upload; the extend page's standard mode compiled into
// the running configuration and its script mode; the preview; sharing a link too long for a
// symbol, the symbol as a PNG file and the profile exported; and the external resources list
// with update, upload and preview of a provider.
#include "components/profile_program_window.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <deque>

#include "manager/picker.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/extend_standard.h"
#include "views/profiles/extend_view.h"
#include "views/profiles/external_providers.h"
#include "views/scripts_view.h"
#include "components/rule_form.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "state/collections/resources.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra {
namespace {

// The platform's open and save dialogs as the user answers them: queued paths.
struct QueuedFileDialogs : manager::FileDialogs {
  std::deque<std::optional<QString>> opens;
  std::deque<std::optional<QUrl>> saves;
  QStringList filters;
  std::optional<QUrl> save(const QString&, const QString&) override {
    if (saves.empty()) return std::nullopt;
    auto next = saves.front();
    saves.pop_front();
    return next;
  }
  std::optional<QString> open(const QString&, const QString& filter) override {
    filters << filter;
    if (opens.empty()) return std::nullopt;
    auto next = opens.front();
    opens.pop_front();
    return next;
  }
};

// Puts the program's picker on the queued dialogs for one test and back afterwards.
struct PickerOverride {
  std::shared_ptr<QueuedFileDialogs> dialogs = std::make_shared<QueuedFileDialogs>();
  std::shared_ptr<manager::FileDialogs> keptDialogs;
  std::function<QCoro::Task<QString>()> keptFolder;
  QTemporaryDir folder;
  explicit PickerOverride() {
    auto& picker = manager::Picker::instance();
    keptDialogs = picker.dialogs;
    keptFolder = picker.startFolder;
    picker.dialogs = dialogs;
    const QString path = folder.path();
    picker.startFolder = [path]() -> QCoro::Task<QString> { co_return path; };
  }
  ~PickerOverride() {
    auto& picker = manager::Picker::instance();
    picker.dialogs = keptDialogs;
    picker.startFolder = keptFolder;
  }
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
};

QString zxingText(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result read = ZXing::ReadBarcode(view, hints);
  return read.isValid() ? QString::fromStdWString(read.text()) : QString();
}

// The newest shown alert, its texts joined, and a press on its action of that label.
orvia::AlertDialog* shownAlert(QWidget* root) {
  // The newest one: a closing alert may still show for a moment.
  const auto alerts = allOf<orvia::AlertDialog>(root);
  for (auto it = alerts.rbegin(); it != alerts.rend(); ++it)
    if ((*it)->isVisible()) return *it;
  return nullptr;
}
QString alertText(orvia::AlertDialog* alert) {
  QStringList out;
  if (!alert) return {};
  out << alert->title();
  for (auto* label : alert->findChildren<QLabel*>()) out << label->text();
  return out.join(u'\n');
}
bool pressAlert(orvia::AlertDialog* alert, const QString& label) {
  if (!alert) return false;
  for (auto* button : alert->actions()->buttons()) {
    if (button->label() == label) {
      button->activate();
      return true;
    }
  }
  return false;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kOfficeFile =
    "proxies:\n"
    "  - {name: office, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n"
    "proxy-groups:\n"
    "  - {name: FileGroup, type: select, proxies: [office, DIRECT]}\n"
    "rules:\n"
    "  - MATCH,FileGroup\n";

}  // namespace

// The add menu's "File" and "QR code" go through the program's own pickers: a picked YAML file
// becomes a file profile named after it, a picked image of a subscription link's symbol becomes
// that subscription; an image without a symbol shows "Please upload a valid QR code". Each is a
// card, and the file profile's card, selected, runs in the core.
TEST(ProfilesProgram, AFileAndAQrCodeImageFromThePickersBecomeCardsAndTheFileRuns) {
  EditorProgram program;
  PickerOverride picker;
  ASSERT_EQ(program.c->read(state::coreStatusProvider), CoreStatus::connected) << program.rig->banners.join("; ").toStdString();
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  auto cardOf = [&](const std::function<bool(const Profile&)>& which) -> ProfileItem* {
    for (const Profile& p : program.c->read(state::profilesProvider))
      if (which(p)) return page->grid()->itemFor(p.id);
    return nullptr;
  };
  const auto items = addProfileMenuItems(*program.c, page->addButton());
  ASSERT_EQ(items.size(), 4U);
  EXPECT_EQ(items[0]->label, programEn.qrcode());
  EXPECT_EQ(items[1]->label, programEn.file());

  // A file.
  picker.dialogs->opens.push_back(picker.write(QStringLiteral("office.yaml"), kOfficeFile));
  items[1]->onSelected();
  ASSERT_TRUE(test::spinUntil([&] { return cardOf([](const Profile& p) { return p.label == "office.yaml"; }) != nullptr; }, 20000))
      << program.rig->banners.join("; ").toStdString();
  const Profile file = [&] {
    for (const Profile& p : program.c->read(state::profilesProvider))
      if (p.label == "office.yaml") return p;
    return Profile();
  }();
  EXPECT_EQ(file.type, ProfileType::file);
  EXPECT_EQ(readFile(test::runSync(profileFilePath(file.id, *program.rig->paths))), kOfficeFile) << "stored as picked";

  // A QR code image of a subscription link.
  const QString link = program.subUrl(7);
  const auto png = manager::QrCodeView::pngBytesNow(link);
  ASSERT_TRUE(png.has_value());
  picker.dialogs->opens.push_back(picker.write(QStringLiteral("code.png"), *png));
  items[0]->onSelected();
  ASSERT_TRUE(test::spinUntil([&] { return cardOf([&](const Profile& p) { return p.url == link; }) != nullptr; }, 20000))
      << program.rig->banners.join("; ").toStdString();
  EXPECT_TRUE(picker.dialogs->filters.back().contains("*.png")) << "the image picker offers images";

  // An image without a symbol adds nothing and says so.
  QImage blank(200, 200, QImage::Format_RGB32);
  blank.fill(Qt::white);
  QByteArray blankPng;
  {
    QBuffer buffer(&blankPng);
    buffer.open(QIODevice::WriteOnly);
    blank.save(&buffer, "PNG");
  }
  picker.dialogs->opens.push_back(picker.write(QStringLiteral("blank.png"), blankPng));
  const qsizetype bannersBefore = program.rig->banners.size();
  items[0]->onSelected();
  ASSERT_TRUE(test::spinUntil([&] { return program.rig->banners.size() > bannersBefore; }, 10000));
  EXPECT_TRUE(program.rig->banners.back().contains(programEn.pleaseUploadValidQrcode())) << program.rig->banners.back().toStdString();
  EXPECT_EQ(program.c->read(state::profilesProvider).size(), 2);
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_file_and_qr")), 12);

  // The file profile's card selected: the core runs its group.
  page->grid()->reveal(file.id);
  program.settle();
  ProfileItem* card = page->grid()->itemFor(file.id);
  ASSERT_NE(card, nullptr);
  program.waitStill(card);
  card->tap();
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::currentProfileIdProvider) == std::optional<qint64>(file.id); }));
  EXPECT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("FileGroup")); }, 20000));
}

// The edit page of a subscription: a new URL and interval are stored and the new URL is
// downloaded; the file edited in the editor and saved reaches the running configuration;
// leaving the editor with invalid YAML asks, shows the core's verdict and stays; an uploaded
// file replaces the stored one on save.
TEST(ProfilesProgram, EditingTheUrlIntervalAndFileReachesTheStoreAndTheRunningCore) {
  EditorProgram program;
  PickerOverride picker;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  test::runSync(addNamedUrls(*program.c, {NamedUrl{.url = program.subUrl(1)}}));
  ASSERT_TRUE(test::spinUntil([&] { return program.profileWithUrl(program.subUrl(1)).has_value(); }, 20000));
  const qint64 id = program.profileWithUrl(program.subUrl(1))->id;
  ASSERT_EQ(program.c->read(state::currentProfileIdProvider), std::optional<qint64>(id));
  ASSERT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("Sub1")); }, 20000));

  auto openEdit = [&]() -> EditProfileView* {
    page->runMenu(*program.profile(id), ProfileMenuAction::edit);
    test::spinUntil([&] {
      auto* e = newestOf<EditProfileView>(program.app.get());
      return e && e->isVisible();
    }, 5000);
    EditProfileView* edit = newestOf<EditProfileView>(program.app.get());
    if (edit) program.waitStill(edit);
    return edit;
  };
  auto closed = [&] { return test::spinUntil([&] { return newestOf<EditProfileView>(program.app.get()) == nullptr; }, 10000); };

  // URL and interval.
  EditProfileView* edit = openEdit();
  ASSERT_NE(edit, nullptr);
  edit->urlField()->setActiveSelection(0, int(edit->urlField()->text().size()));
  program.type(edit->urlField()->activeEditor(), {program.subUrl(5)});
  edit->intervalField()->setActiveSelection(0, int(edit->intervalField()->text().size()));
  program.type(edit->intervalField()->activeEditor(), {QStringLiteral("90")});
  EXPECT_EQ(edit->urlField()->text(), program.subUrl(5));
  EXPECT_EQ(edit->intervalField()->text(), "90");
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_edit"), edit), 8);
  test::runSync(edit->confirm());
  ASSERT_TRUE(closed());
  ASSERT_TRUE(test::spinUntil([&] {
    const auto p = program.profile(id);
    return p && p->url == program.subUrl(5) && p->lastUpdateDate && readFile(test::runSync(profileFilePath(id, *program.rig->paths))).contains("Sub5");
  }, 20000)) << "the new URL is downloaded";
  EXPECT_EQ(program.profile(id)->autoUpdateDuration, std::chrono::minutes(90));
  EXPECT_TRUE(program.builtRules(id).contains(QStringLiteral("MATCH,Sub5")));

  // The file in the editor: invalid YAML first, left with its question.
  edit = openEdit();
  ASSERT_NE(edit, nullptr);
  edit->editFile();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<EditorPage>(program.app.get());
    return e && e->view() && e->view()->controller() && e->view()->controller()->text().contains("Sub5");
  }, 10000));
  EditorPage* editor = newestOf<EditorPage>(program.app.get());
  program.waitStill(editor);
  editor->view()->controller()->selectAll();
  editor->view()->controller()->insertText(QStringLiteral("proxies: [\n"));
  program.settle();
  ASSERT_TRUE(editor->isDirty());
  auto leaving = editor->handlePop();
  ASSERT_TRUE(test::spinUntil([&] { return shownAlert(program.app.get()) != nullptr; }, 5000));
  EXPECT_TRUE(alertText(shownAlert(program.app.get())).contains(programEn.hasCacheChange()));
  QPointer<orvia::AlertDialog> question = shownAlert(program.app.get());
  ASSERT_TRUE(pressAlert(question, programEn.confirm())) << alertText(question).toStdString();
  // The core's verdict, then the editor stays with the text.
  ASSERT_TRUE(test::spinUntil([&] {
    auto* alert = shownAlert(program.app.get());
    return alert && alert != question.data() && alert->title() == programEn.tip();
  }, 10000)) << alertText(shownAlert(program.app.get())).toStdString();
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_editor_invalid")), 8);
  pressAlert(shownAlert(program.app.get()), programEn.confirm());
  ASSERT_TRUE(test::spinUntil([&] { return leaving.isDone() && shownAlert(program.app.get()) == nullptr; }, 5000));
  EXPECT_FALSE(leaving.value()) << "the editor stays open";
  EXPECT_EQ(newestOf<EditorPage>(program.app.get()), editor);
  EXPECT_EQ(editor->view()->controller()->text(), QStringLiteral("proxies: [\n"));

  // Fixed and saved: the page holds the file, its save stores it and the core runs it.
  const QByteArray edited =
      "proxies:\n"
      "  - {name: p5, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n"
      "proxy-groups:\n"
      "  - {name: Edited, type: select, proxies: [p5, DIRECT]}\n"
      "rules:\n"
      "  - DOMAIN,edited.test,DIRECT\n"
      "  - MATCH,Edited\n";
  editor->view()->controller()->selectAll();
  editor->view()->controller()->insertText(QString::fromUtf8(edited));
  program.settle();
  editor->save();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditorPage>(program.app.get()) == nullptr; }, 10000))
      << alertText(shownAlert(program.app.get())).toStdString();
  ASSERT_TRUE(test::spinUntil([&] { return edit->pendingFile().has_value(); }, 5000));
  auto saving = Completion<>::from(edit->confirm());
  // A subscription with auto update asks whether to turn it off; keeping it on.
  ASSERT_TRUE(test::spinUntil([&] { return shownAlert(program.app.get()) != nullptr; }, 5000));
  EXPECT_TRUE(alertText(shownAlert(program.app.get())).contains(programEn.profileHasUpdate()));
  ASSERT_TRUE(pressAlert(shownAlert(program.app.get()), programEn.cancel()));
  ASSERT_TRUE(test::spinUntil([&] { return saving.isDone(); }, 20000));
  ASSERT_TRUE(closed()) << program.rig->banners.join("; ").toStdString();
  EXPECT_EQ(readFile(test::runSync(profileFilePath(id, *program.rig->paths))), edited);
  EXPECT_TRUE(program.profile(id)->autoUpdate);
  EXPECT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("Edited")); }, 20000))
      << "the running configuration follows the saved file";
  EXPECT_EQ(program.builtRules(id).mid(0, 2), (QStringList{"DOMAIN,edited.test,DIRECT", "MATCH,Edited"}));

  // Another file uploaded and saved, auto update turned off on the way.
  edit = openEdit();
  ASSERT_NE(edit, nullptr);
  picker.dialogs->opens.push_back(picker.write(QStringLiteral("other.yaml"), kOfficeFile));
  test::runSync(edit->uploadFile());
  ASSERT_TRUE(edit->pendingFile().has_value());
  EXPECT_EQ(*edit->pendingFile(), kOfficeFile);
  saving = Completion<>::from(edit->confirm());
  ASSERT_TRUE(test::spinUntil([&] { return shownAlert(program.app.get()) != nullptr; }, 5000));
  ASSERT_TRUE(pressAlert(shownAlert(program.app.get()), programEn.confirm()));
  ASSERT_TRUE(test::spinUntil([&] { return saving.isDone(); }, 20000));
  ASSERT_TRUE(closed());
  EXPECT_EQ(readFile(test::runSync(profileFilePath(id, *program.rig->paths))), kOfficeFile);
  EXPECT_FALSE(program.profile(id)->autoUpdate);
  EXPECT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("FileGroup")); }, 20000));
}

// Standard mode with two added rules (one aimed at the MATCH target), a MATCH target and one of
// two global added rules switched off: the running configuration holds the profile's rules,
// then the global rule left on, then the file's rules, in that order, with the MATCH target put
// in. Script mode with a script that renames a group: the core runs the renamed group, and the
// preview shows the compiled result read-only.
TEST(ProfilesProgram, ExtendStandardCompilesInOrderAndAScriptRenamesAGroup) {
  EditorProgram program;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  test::runSync(addNamedUrls(*program.c, {NamedUrl{.url = program.subUrl(6)}}));
  ASSERT_TRUE(test::spinUntil([&] { return program.profileWithUrl(program.subUrl(6)).has_value(); }, 20000));
  const qint64 id = program.profileWithUrl(program.subUrl(6))->id;
  ASSERT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("Sub6")); }, 20000));
  // Two global added rules.
  Rule kept = Rule::parse(QStringLiteral("DOMAIN-SUFFIX,global-kept.test,DIRECT"));
  Rule off = Rule::parse(QStringLiteral("DOMAIN-SUFFIX,global-off.test,REJECT"));
  program.c->notifier(state::globalRulesProvider).put(kept);
  program.c->notifier(state::globalRulesProvider).put(off);

  page->runMenu(*program.profile(id), ProfileMenuAction::extend);
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<ExtendView>(program.app.get());
    return e && e->standard() && e->inputs();
  }, 10000));
  ExtendView* extend = newestOf<ExtendView>(program.app.get());
  program.waitStill(extend);

  // Two rules through the rule form.
  auto addRule = [&](RuleAction action, const QString& content, const QString& target) {
    auto adding = Completion<>::from(extend->standard()->handleAddOrUpdate(std::nullopt));
    ASSERT_TRUE(test::spinUntil([&] { return newestOf<RuleForm>(program.app.get()) != nullptr; }, 5000));
    RuleForm* form = newestOf<RuleForm>(program.app.get());
    program.waitStill(form);
    form->setRuleAction(action);
    form->setContent(content);
    form->setTarget(target);
    program.settle();
    form->submit();
    ASSERT_TRUE(test::spinUntil([&] { return adding.isDone(); }, 5000)) << (form->issue() ? form->issue()->message.toStdString() : "");
  };
  addRule(RuleAction::DOMAIN_SUFFIX, QStringLiteral("first.test"), QStringLiteral("MATCH"));
  addRule(RuleAction::DOMAIN, QStringLiteral("second.test"), QStringLiteral("REJECT"));
  ASSERT_TRUE(test::spinUntil([&] { return extend->standard()->rules().size() == 2; }, 5000));
  extend->standard()->setMatchTarget(QStringLiteral("DIRECT"));
  ASSERT_TRUE(test::spinUntil([&] { return program.profile(id)->matchTarget == std::optional<QString>("DIRECT"); }));

  // The second global rule switched off for this profile.
  extend->standard()->openGlobalRules();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* g = newestOf<EditGlobalAddedRulesView>(program.app.get());
    return g && g->shown().size() == 2;
  }, 5000));
  EditGlobalAddedRulesView* globals = newestOf<EditGlobalAddedRulesView>(program.app.get());
  globals->setEnabled(off.id, false);
  ASSERT_TRUE(test::spinUntil([&] {
    for (const auto& [rule, on] : globals->shown())
      if (rule.id == off.id) return !on;
    return false;
  }));
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_global_rules"), globals), 8);

  QStringList expected;
  for (const Rule& r : extend->standard()->rules()) {
    Rule compiled = r;
    if (compiled.ruleTarget == std::optional<QString>("MATCH")) compiled.ruleTarget = QStringLiteral("DIRECT");
    expected << compiled.rawValue();
  }
  ASSERT_EQ(expected.size(), 2);
  EXPECT_TRUE(expected.contains(QStringLiteral("DOMAIN-SUFFIX,first.test,DIRECT")));
  expected << kept.rawValue() << QStringLiteral("MATCH,Sub6");
  EXPECT_EQ(program.builtRules(id), expected);

  // Script mode: a script that renames the group.
  const QString script =
      "const main = (config) => {\n"
      "  for (const g of config['proxy-groups']) if (g.name === 'Sub6') g.name = 'Renamed';\n"
      "  config.rules = config.rules.map((r) => r.replace(',Sub6', ',Renamed'));\n"
      "  return config;\n"
      "}\n";
  extend->openScripts();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<ScriptsView>(program.app.get()) != nullptr; }, 5000));
  ScriptsView* scripts = newestOf<ScriptsView>(program.app.get());
  const std::optional<Script> stored = test::runSync(scripts->importText(script, QStringLiteral("rename.js"), std::nullopt));
  ASSERT_TRUE(stored.has_value());
  extend->setExtendType(ExtendType::script);
  ASSERT_TRUE(test::spinUntil([&] { return extend->scriptRows().size() == 1; }, 5000));
  extend->chooseScript(stored->id);
  ASSERT_TRUE(test::spinUntil([&] { return program.profile(id)->scriptId == std::optional<qint64>(stored->id); }));
  EXPECT_EQ(program.profile(id)->extendType, ExtendType::script);
  // "Apply now" sets the running profile up again while the page is open.
  test::runSync(extend->applyNow());
  const QStringList scripted = program.builtRules(id);
  EXPECT_TRUE(scripted.contains(QStringLiteral("MATCH,Renamed"))) << scripted.join(" | ").toStdString();
  EXPECT_FALSE(scripted.contains(QStringLiteral("DOMAIN-SUFFIX,first.test,DIRECT"))) << "the added rules are standard mode's";
  EXPECT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("Renamed")); }, 20000));
  EXPECT_FALSE(program.coreHasGroup(QStringLiteral("Sub6")));

  // The preview: the same compiled result, read-only.
  page->runMenu(*program.profile(id), ProfileMenuAction::runtimeConfig);
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.app.get());
    return p && p->view() && p->view()->controller() && p->view()->controller()->text().contains("Renamed");
  }, 10000));
  EditorPage* preview = newestOf<EditorPage>(program.app.get());
  EXPECT_TRUE(preview->readOnly());
  EXPECT_FALSE(preview->view()->controller()->text().contains("name: Sub6"));
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_preview"), preview), 8);
}

// Sharing: a link too long for a symbol shows the Part's text in place of one; the symbol of a
// link as a PNG file, written where the save dialog points, decodes to the link; a profile
// exported through its menu is its stored file, byte for byte.
TEST(ProfilesProgram, ATooLongLinkShowsItsTextAPngDecodesAndAnExportIsTheStoredFile) {
  EditorProgram program;
  PickerOverride picker;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  test::runSync(addNamedUrls(*program.c, {NamedUrl{.url = program.subUrl(1)}}));
  ASSERT_TRUE(test::spinUntil([&] { return program.profileWithUrl(program.subUrl(1)).has_value(); }, 20000));
  const Profile sub = *program.profileWithUrl(program.subUrl(1));
  Profile longOne = Profile::normal(QStringLiteral("Long"), program.subUrl(2) + QStringLiteral("?token=") + QString(2400, u'a'));
  program.c->notifier(state::profilesProvider).put(longOne);
  ASSERT_TRUE(test::spinUntil([&] { return page->grid()->itemFor(longOne.id) != nullptr; }, 5000));

  page->runMenu(longOne, ProfileMenuAction::qrcode);
  ASSERT_TRUE(test::spinUntil([&] { return program.app->findChild<QLabel*>(QStringLiteral("qr-dialog-too-long")) != nullptr; }, 5000));
  EXPECT_EQ(program.app->findChild<QLabel*>(QStringLiteral("qr-dialog-too-long"))->text(), programEn.qrcodeTooLongTip());
  EXPECT_EQ(newestOf<manager::QrCodeView>(program.app.get()), nullptr) << "no symbol";
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_qr_too_long"), shownAlert(program.app.get())), 4);
  ASSERT_TRUE(pressAlert(shownAlert(program.app.get()), programEn.close()));
  ASSERT_TRUE(test::spinUntil([&] { return shownAlert(program.app.get()) == nullptr; }, 5000));

  // The link's symbol saved as a PNG file.
  const QString pngPath = picker.folder.filePath(QStringLiteral("link.png"));
  picker.dialogs->saves.push_back(QUrl::fromLocalFile(pngPath));
  const auto png = test::runSync(manager::QrCodeView::pngBytes(sub.url));
  ASSERT_TRUE(png.has_value());
  ASSERT_TRUE(test::runSync(manager::Picker::instance().saveFile(QStringLiteral("link.png"), *png)).has_value());
  QImage image;
  ASSERT_TRUE(image.load(pngPath, "PNG"));
  EXPECT_EQ(zxingText(image), sub.url);

  // Export: the stored file, written where the dialog points.
  const QString exportPath = picker.folder.filePath(QStringLiteral("export.yaml"));
  picker.dialogs->saves.push_back(QUrl::fromLocalFile(exportPath));
  page->runMenu(sub, ProfileMenuAction::exportFile);
  ASSERT_TRUE(test::spinUntil([&] { return QFileInfo::exists(exportPath); }, 10000)) << program.rig->banners.join("; ").toStdString();
  EXPECT_EQ(readFile(exportPath), readFile(test::runSync(profileFilePath(sub.id, *program.rig->paths))));
  const QStringList left = QDir(picker.folder.path()).entryList(QDir::Files);
  EXPECT_EQ(left, (QStringList{"export.yaml", "link.png"})) << "no temporary file is left beside them";
}

// The external resources list of the running profile on a test host: a remote proxy provider is
// updated from its server (the core counts the new proxies), a file provider takes an uploaded
// file (the core reads it and the file on disk is replaced), and the preview shows its text.
TEST(ProfilesProgram, ExternalResourcesUpdateUploadAndPreviewAProvider) {
  EditorProgram program;
  PickerOverride picker;
  test::LocalServer plain;
  std::atomic<int> served{0};
  plain.on().Get("/nodes.yaml", [&](const httplib::Request&, httplib::Response& res) {
    const int n = ++served;
    std::string body = "proxies:\n";
    for (int i = 0; i <= n; ++i)
      body += "  - {name: n" + std::to_string(i) + ", type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n";
    res.set_content(body, "application/yaml");
  });
  plain.start();
  // The file provider's path is confined to the profile's providers folder; it starts missing.
  const QByteArray profileYaml = QStringLiteral(
      "proxy-providers:\n"
      "  remote: {type: http, url: '%1', path: ./providers/remote.yaml, interval: 3600}\n"
      "  local: {type: file, path: ./providers/local.yaml}\n"
      "proxy-groups:\n"
      "  - {name: Pool, type: select, proxies: [DIRECT], use: [remote, local]}\n"
      "rules:\n"
      "  - MATCH,Pool\n")
                                     .arg(plain.url(QStringLiteral("/nodes.yaml")))
                                     .toUtf8();
  picker.dialogs->opens.push_back(picker.write(QStringLiteral("providers.yaml"), profileYaml));
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  addProfileMenuItems(*program.c, page->addButton())[1]->onSelected();
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::profilesProvider).size() == 1; }, 20000))
      << program.rig->banners.join("; ").toStdString();
  EXPECT_TRUE(test::runSync(program.c->notifier(actions::setupActionProvider).applyProfile(true)))
      << program.rig->banners.join("; ").toStdString();
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::providersProvider).size() == 2; }, 20000))
      << program.rig->banners.join("; ").toStdString();
  auto providerNamed = [&](const QString& name) -> std::optional<ExternalProvider> {
    for (const ExternalProvider& p : program.c->read(state::providersProvider))
      if (p.name == name) return p;
    return std::nullopt;
  };

  ExternalProvidersList* list = nullptr;
  state::Container* c = program.c.get();
  // Hosted as the profile detail sheet hosts it: an entry of a scrolling column.
  (void)orvia::showSheet([&](QWidget* parent) -> QWidget* {
    auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = 16, .bottom = 16, .sides = 16}, parent);
    list = new ExternalProvidersList(*c, c->read(state::providersProvider));
    column->add(list);
    return column;
  }, program.home);
  ASSERT_TRUE(test::spinUntil([&] { return list && list->isVisible() && list->items().size() == 2; }, 5000));
  program.waitStill(list);
  auto itemNamed = [&](const QString& name) -> ProviderItem* {
    for (ProviderItem* item : list->items())
      if (item->provider().name == name) return item;
    return nullptr;
  };
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_providers"), list), 8);

  // Update: the core fetches the remote provider again and counts what the server now serves
  // (one proxy more with every fetch).
  auto refresh = [&] {
    test::runSync(program.c->notifier(state::providersProvider).syncProviders([&] { return program.service->getExternalProviders(); }));
  };
  const int servedBefore = served;
  test::runSync(itemNamed("remote")->sync());
  EXPECT_EQ(served.load(), servedBefore + 1);
  ASSERT_TRUE(test::spinUntil([&] {
    refresh();
    return providerNamed("remote")->count == served.load() + 1;
  }, 10000)) << served.load() << " " << providerNamed("remote")->toString().toStdString() << " "
             << program.rig->banners.join("; ").toStdString();

  // Upload: a new file for the local provider; the core reads it, the file on disk is it.
  const QByteArray replacement =
      "proxies:\n"
      "  - {name: u0, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n"
      "  - {name: u1, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n"
      "  - {name: u2, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n";
  picker.dialogs->opens.push_back(picker.write(QStringLiteral("upload.yaml"), replacement));
  ASSERT_TRUE(providerNamed("local")->path.has_value());
  test::runSync(itemNamed("local")->upload());
  EXPECT_EQ(readFile(*providerNamed("local")->path), replacement);
  ASSERT_TRUE(test::spinUntil([&] {
    refresh();
    return providerNamed("local")->count == 3;
  }, 10000));

  // Preview: the provider's text, read-only.
  ProviderItem* local = itemNamed("local");
  ASSERT_NE(local, nullptr);
  test::spinUntil([&] { return local->fileKind() == ProviderFileKind::text; }, 5000);
  local->preview();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.app.get());
    return p && p->view() && p->view()->controller() && p->view()->controller()->text().contains("u2");
  }, 10000));
  EditorPage* preview = newestOf<EditorPage>(program.app.get());
  EXPECT_TRUE(preview->readOnly());
  EXPECT_EQ(preview->titleText(), QStringLiteral("local"));
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_provider_preview"), preview), 4);
}

}  // namespace veldra
