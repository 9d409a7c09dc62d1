// The profile screens as a user meets them in the program's window over the development core:
// profiles added from a file and from a QR code image through the program's own pickers; the
// edit page's URL, interval, editor and upload; sharing a link too long for a symbol, the
// symbol as a PNG file and the profile exported.
#include "components/profile_program_window.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <ZXing/ReadBarcode.h>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <deque>

#include "actions/setup_action.h"
#include "base/completion.h"
#include "base/local_config_encryption.h"
#include "components/named_url_form.h"
#include "manager/qr_code_view.h"
#include "net/profile_file.h"
#include "orvia_ui/codeedit/code_edit_controller.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/textinput/text_field.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "state/collections/profiles.h"
#include "state/collections/rules.h"
#include "support/test_support.h"
#include "views/profiles/add_profile_menu.h"
#include "views/profiles/profiles_view.h"
#include "views/profiles/edit_profile_view.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra {
namespace {

QString zxingText(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result read = ZXing::ReadBarcode(view, hints);
  return read.isValid() ? QString::fromStdWString(read.text()) : QString();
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
  ASSERT_EQ(program.c->read(state::coreStatusProvider), CoreStatus::connected) << program.banners().join("; ").toStdString();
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
      << program.banners().join("; ").toStdString();
  const Profile file = [&] {
    for (const Profile& p : program.c->read(state::profilesProvider))
      if (p.label == "office.yaml") return p;
    return Profile();
  }();
  EXPECT_EQ(file.type, ProfileType::file);
  EXPECT_EQ(readFile(test::runSync(profileFilePath(file.id, program.paths()))), kOfficeFile) << "stored as picked";

  // A QR code image of a subscription link.
  const QString link = program.subUrl(7);
  const auto png = manager::QrCodeView::pngBytesNow(link);
  ASSERT_TRUE(png.has_value());
  picker.dialogs->opens.push_back(picker.write(QStringLiteral("code.png"), *png));
  items[0]->onSelected();
  ASSERT_TRUE(test::spinUntil([&] { return cardOf([&](const Profile& p) { return p.url == link; }) != nullptr; }, 20000))
      << program.banners().join("; ").toStdString();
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
  const qsizetype bannersBefore = program.banners().size();
  items[0]->onSelected();
  ASSERT_TRUE(test::spinUntil([&] { return program.banners().size() > bannersBefore; }, 10000));
  EXPECT_TRUE(program.banners().back().contains(programEn.pleaseUploadValidQrcode())) << program.banners().back().toStdString();
  EXPECT_EQ(program.c->read(state::profilesProvider).size(), 2);
  EXPECT_GT(program.shootEveryLook(QStringLiteral("profiles_program_file_and_qr")), 12);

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
      auto* e = newestOf<EditProfileView>(program.window());
      return e && e->isVisible();
    }, 5000);
    EditProfileView* edit = newestOf<EditProfileView>(program.window());
    if (edit) program.waitStill(edit);
    return edit;
  };
  auto closed = [&] { return test::spinUntil([&] { return newestOf<EditProfileView>(program.window()) == nullptr; }, 10000); };

  // URL and interval.
  EditProfileView* edit = openEdit();
  ASSERT_NE(edit, nullptr);
  edit->urlField()->setActiveSelection(0, int(edit->urlField()->text().size()));
  program.type(edit->urlField()->activeEditor(), {program.subUrl(5)});
  edit->intervalField()->setActiveSelection(0, int(edit->intervalField()->text().size()));
  program.type(edit->intervalField()->activeEditor(), {QStringLiteral("90")});
  EXPECT_EQ(edit->urlField()->text(), program.subUrl(5));
  EXPECT_EQ(edit->intervalField()->text(), "90");
  EXPECT_GT(program.shootEveryLook(QStringLiteral("profiles_program_edit"), edit), 8);
  test::runSync(edit->confirm());
  ASSERT_TRUE(closed());
  ASSERT_TRUE(test::spinUntil([&] {
    const auto p = program.profile(id);
    return p && p->url == program.subUrl(5) && p->lastUpdateDate && readFile(test::runSync(profileFilePath(id, program.paths()))).contains("Sub5");
  }, 20000)) << "the new URL is downloaded";
  EXPECT_EQ(program.profile(id)->autoUpdateDuration, std::chrono::minutes(90));
  EXPECT_TRUE(program.builtRules(id).contains(QStringLiteral("MATCH,Sub5")));

  // The file in the editor: invalid YAML first, left with its question.
  edit = openEdit();
  ASSERT_NE(edit, nullptr);
  edit->editFile();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<EditorPage>(program.window());
    return e && e->view() && e->view()->controller() && e->view()->controller()->text().contains("Sub5");
  }, 10000));
  EditorPage* editor = newestOf<EditorPage>(program.window());
  program.waitStill(editor);
  editor->view()->controller()->selectAll();
  editor->view()->controller()->insertText(QStringLiteral("proxies: [\n"));
  program.settle();
  ASSERT_TRUE(editor->isDirty());
  auto leaving = editor->handlePop();
  ASSERT_TRUE(test::spinUntil([&] { return shownAlert(program.window()) != nullptr; }, 5000));
  EXPECT_TRUE(alertText(shownAlert(program.window())).contains(programEn.hasCacheChange()));
  QPointer<orvia::AlertDialog> question = shownAlert(program.window());
  ASSERT_TRUE(pressAlert(question, programEn.confirm())) << alertText(question).toStdString();
  // The core's verdict, then the editor stays with the text.
  ASSERT_TRUE(test::spinUntil([&] {
    auto* alert = shownAlert(program.window());
    return alert && alert != question.data() && alert->title() == programEn.tip();
  }, 10000)) << alertText(shownAlert(program.window())).toStdString();
  EXPECT_GT(program.shootEveryLook(QStringLiteral("profiles_program_editor_invalid")), 8);
  pressAlert(shownAlert(program.window()), programEn.confirm());
  ASSERT_TRUE(test::spinUntil([&] { return leaving.isDone() && shownAlert(program.window()) == nullptr; }, 5000));
  EXPECT_FALSE(leaving.value()) << "the editor stays open";
  EXPECT_EQ(newestOf<EditorPage>(program.window()), editor);
  EXPECT_EQ(editor->view()->controller()->text(), QStringLiteral("proxies: [\n"));

  // Fixed and saved: the page holds the file, its save stores it and the core runs it. The
  // set-up tells a new file only by the profile's update time, stored in whole seconds, so
  // each save here comes at least a second after the last change of the file.
  program.wait(1100);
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
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditorPage>(program.window()) == nullptr; }, 10000))
      << alertText(shownAlert(program.window())).toStdString();
  ASSERT_TRUE(test::spinUntil([&] { return edit->pendingFile().has_value(); }, 5000));
  auto saving = Completion<>::from(edit->confirm());
  // A subscription with auto update asks whether to turn it off; keeping it on.
  ASSERT_TRUE(test::spinUntil([&] { return shownAlert(program.window()) != nullptr; }, 5000));
  EXPECT_TRUE(alertText(shownAlert(program.window())).contains(programEn.profileHasUpdate()));
  ASSERT_TRUE(pressAlert(shownAlert(program.window()), programEn.cancel()));
  ASSERT_TRUE(test::spinUntil([&] { return saving.isDone(); }, 20000));
  ASSERT_TRUE(closed()) << program.banners().join("; ").toStdString();
  EXPECT_EQ(readFile(test::runSync(profileFilePath(id, program.paths()))), edited);
  EXPECT_TRUE(program.profile(id)->autoUpdate);
  EXPECT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("Edited")); }, 20000))
      << "the running configuration follows the saved file";
  EXPECT_EQ(program.builtRules(id).mid(0, 2), (QStringList{"DOMAIN,edited.test,DIRECT", "MATCH,Edited"}));

  // Another file uploaded and saved, auto update turned off on the way, a second later.
  program.wait(1100);
  edit = openEdit();
  ASSERT_NE(edit, nullptr);
  picker.dialogs->opens.push_back(picker.write(QStringLiteral("other.yaml"), kOfficeFile));
  test::runSync(edit->uploadFile());
  ASSERT_TRUE(edit->pendingFile().has_value());
  EXPECT_EQ(*edit->pendingFile(), kOfficeFile);
  saving = Completion<>::from(edit->confirm());
  ASSERT_TRUE(test::spinUntil([&] { return shownAlert(program.window()) != nullptr; }, 5000));
  ASSERT_TRUE(pressAlert(shownAlert(program.window()), programEn.confirm()));
  ASSERT_TRUE(test::spinUntil([&] { return saving.isDone(); }, 20000));
  ASSERT_TRUE(closed());
  EXPECT_EQ(readFile(test::runSync(profileFilePath(id, program.paths()))), kOfficeFile);
  EXPECT_FALSE(program.profile(id)->autoUpdate);
  EXPECT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("FileGroup")); }, 20000));
}

// Sharing: a link too long for a symbol shows its refusal text in place of one; the symbol of a
// link as a PNG file, written where the save dialog points, decodes to the link; a profile
// exported through its menu is its stored file, byte for byte, a sealed one still sealed.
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
  ASSERT_TRUE(test::spinUntil([&] { return program.window()->findChild<QLabel*>(QStringLiteral("qr-dialog-too-long")) != nullptr; }, 5000));
  EXPECT_EQ(program.window()->findChild<QLabel*>(QStringLiteral("qr-dialog-too-long"))->text(), programEn.qrcodeTooLongTip());
  EXPECT_EQ(newestOf<manager::QrCodeView>(program.window()), nullptr) << "no symbol";
  EXPECT_GT(program.shootEveryLook(QStringLiteral("profiles_program_qr_too_long"), shownAlert(program.window())), 4);
  ASSERT_TRUE(pressAlert(shownAlert(program.window()), programEn.close()));
  ASSERT_TRUE(test::spinUntil([&] { return shownAlert(program.window()) == nullptr; }, 5000));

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
  ASSERT_TRUE(test::spinUntil([&] { return QFileInfo::exists(exportPath); }, 10000)) << program.banners().join("; ").toStdString();
  EXPECT_EQ(readFile(exportPath), readFile(test::runSync(profileFilePath(sub.id, program.paths()))));

  // A sealed file, as the panel keeps its managed subscription, goes out as it is stored: still
  // sealed, never opened with the local key and never carrying it.
  Profile managed = Profile::normal(QStringLiteral("Managed"), program.subUrl(3));
  program.c->notifier(state::profilesProvider).put(managed);
  const QByteArray plain =
      "proxies:\n  - {name: node, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: panel-secret}\n";
  const QByteArray sealed = test::runSync(program.encryption()->seal(plain));
  ASSERT_TRUE(LocalConfigEncryption::isEncrypted(sealed));
  {
    const QString managedFile = test::runSync(profileFilePath(managed.id, program.paths()));
    QDir().mkpath(QFileInfo(managedFile).path());
    QFile f(managedFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sealed);
  }
  ASSERT_TRUE(test::spinUntil([&] { return page->grid()->itemFor(managed.id) != nullptr; }, 5000));
  const QString sealedPath = picker.folder.filePath(QStringLiteral("managed.yaml"));
  picker.dialogs->saves.push_back(QUrl::fromLocalFile(sealedPath));
  page->runMenu(managed, ProfileMenuAction::exportFile);
  ASSERT_TRUE(test::spinUntil([&] { return QFileInfo::exists(sealedPath); }, 10000)) << program.banners().join("; ").toStdString();
  const QByteArray exported = readFile(sealedPath);
  EXPECT_EQ(exported, sealed);
  EXPECT_FALSE(exported.contains("panel-secret"));
  EXPECT_FALSE(exported.contains(QByteArray(32, '\x21'))) << "the window's local key";
  const QStringList left = QDir(picker.folder.path()).entryList(QDir::Files);
  EXPECT_EQ(left, (QStringList{"export.yaml", "link.png", "managed.yaml"})) << "no temporary file is left beside them";
}

}  // namespace veldra
