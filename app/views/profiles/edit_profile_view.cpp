/*
 * Edits one profile: its name, age key and file, and for a URL profile also the address and the
 * automatic update. Input callbacks copy the text into values_, which profileFormIssue judges, and
 * problems are shown only once a save has been refused. A file from the editor or the picker waits
 * in pending_ until confirm() saves it, and leaving before that asks first. Without a pending
 * file, confirm() hands a changed URL or key to updateProfile and other edits to putProfile. The
 * page can be destroyed while a coroutine waits, so page state is touched afterwards only behind a
 * LifeWatch or QPointer check. renameProfile is a separate dialog that shares only the name rule.
 */
#include "views/profiles/edit_profile_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

#include "actions/action_env.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "base/file_utils.h"
#include "base/async.h"
#include "base/clock.h"
#include "base/text_utils.h"
#include "components/active_polling.h"
#include "components/app_glyphs.h"
#include "components/form_kit.h"
#include "components/themed_text.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "manager/text_input_limits.h"
#include "models/number_format.h"
#include "net/profile_file.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/textinput/text_field.h"
#include "pages/editor_page.h"
#include "state/collections/profiles.h"
#include "state/guarded_run.h"

namespace veldra {

// Shared by the form and the rename dialog, so both accept the same names. A null text is refused
// just like an empty one.
std::optional<QString> validateProfileName(const AppLocalizations& l10n, const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return l10n.profileNameNullValidationDesc();
  return std::nullopt;
}

namespace {
// Accepts whole numbers from 1 upwards: "15" gives 15, while "0", "-5", "1.5", an empty text and a
// number too large for qint64 give no value.
std::optional<qint64> wholeMinutes(const QString& text) {
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  if (!ok || n < 1) return std::nullopt;
  return n;
}
}  // namespace

// Returns only the first problem found, so the order of the checks decides which field is marked.
// URL and interval are checked for URL profiles alone, since other types have no rows in which to
// correct them.
std::optional<ProfileFormIssue> profileFormIssue(ProfileType type, const ProfileFormValues& v, const AppLocalizations& l10n) {
  if (auto m = validateProfileName(l10n, v.label)) return ProfileFormIssue{ProfileField::label, *m};
  if (type == ProfileType::url) {
    if (v.url.isEmpty()) return ProfileFormIssue{ProfileField::url, l10n.profileUrlNullValidationDesc()};
    if (!isUrl(v.url)) return ProfileFormIssue{ProfileField::url, l10n.profileUrlInvalidValidationDesc()};
  }
  // A key the core cannot read would only fail at the next download.
  if (!v.ageSecretKey.trimmed().isEmpty() && !isAgeSecretKey(v.ageSecretKey))
    return ProfileFormIssue{ProfileField::ageSecretKey, l10n.ageSecretKeyInvalidTip()};
  // With automatic update off the interval row is hidden, so a bad interval must not block the
  // save.
  if (type != ProfileType::url || !v.autoUpdate) return std::nullopt;
  // An empty interval is told apart from an unusable one because each has its own message: "" asks
  // for a value, "0" is reported as invalid.
  if (v.intervalMinutes.isEmpty())
    return ProfileFormIssue{ProfileField::autoUpdateInterval, l10n.profileAutoUpdateIntervalNullValidationDesc()};
  if (!wholeMinutes(v.intervalMinutes))
    return ProfileFormIssue{ProfileField::autoUpdateInterval, l10n.profileAutoUpdateIntervalInvalidValidationDesc()};
  return std::nullopt;
}

// Lays the form values over a copy of base. Whatever the form does not cover keeps the value it
// has in base, so the caller should pass the most recent profile.
Profile editedProfile(const Profile& base, const ProfileFormValues& v) {
  Profile next = base;
  next.label = v.label;
  // A file profile has no URL field: its URL stays as stored.
  if (base.type == ProfileType::url) next.url = v.url;
  // Matches the check in profileFormIssue, which passes a key of only spaces as empty. Trimming
  // stores it as empty too.
  next.ageSecretKey = v.ageSecretKey.trimmed();
  next.autoUpdate = v.autoUpdate;
  // An interval that cannot be read keeps the one from base. This happens when automatic update is
  // off and the field was cleared: the form passes, and the old interval remains for the next time
  // it is switched on.
  if (auto minutes = wholeMinutes(v.intervalMinutes)) next.autoUpdateDuration = std::chrono::minutes(*minutes);
  return next;
}

// The cast drops any part below a minute, so a duration of 90 seconds is shown as "1".
QString intervalMinutesText(const Profile& profile) {
  return QString::number(std::chrono::duration_cast<std::chrono::minutes>(profile.autoUpdateDuration).count());
}

// The profile is taken by value because it is used again after the dialog closes. The container is
// only a reference and must outlive the dialog.
QCoro::Task<void> renameProfile(QWidget* context, state::Container& container, Profile profile, bool selectAll) {
  const AppLocalizations t;
  orvia::InputDialogConfig config;
  config.title = t.rename();
  config.labelText = t.name();
  config.value = profile.label;
  config.selectAll = selectAll;
  config.maxLength = kProfileNameMaxLength;
  config.keyboardType = Qt::ImhNone;
  config.validator = [t](const QString& text) { return validateProfileName(t, text); };
  const QVariant result = co_await manager::dialogs().showCommonDialog(
      [config](QWidget* parent) -> QWidget* {
        // The callback needs the dialog it closes, but is created before the dialog exists. The
        // shared pointer is therefore filled after construction, and as a QPointer it reads null
        // once the dialog is gone.
        auto box = std::make_shared<QPointer<QWidget>>();
        auto* input = new orvia::InputDialog(
            config, [box](std::optional<QString> text) { manager::closeDialogOf(*box, text ? QVariant(*text) : QVariant()); },
            parent);
        *box = input;
        return input;
      },
      context);
  // An invalid QVariant means the dialog ended without a text. A confirmed text is a valid
  // variant, whatever it contains.
  if (!result.isValid()) co_return;
  const QString label = result.toString();
  // An unchanged name ends here, so the profile is not written again for nothing.
  if (label == profile.label) co_return;
  profile.label = label;
  container.notifier(actions::profilesActionProvider).putProfile(profile);
}

EditProfileView::EditProfileView(state::Container& container, Profile profile, QWidget* parent)
    : QWidget(parent), container_(container), profile_(std::move(profile)) {
  setObjectName(QStringLiteral("editProfileView"));
  values_ = ProfileFormValues{.label = profile_.label,
                              .url = profile_.url,
                              .ageSecretKey = profile_.ageSecretKey,
                              .autoUpdate = profile_.autoUpdate,
                              .intervalMinutes = intervalMinutesText(profile_)};
  const AppLocalizations t;
  // The callbacks below capture this pointer instead of `this`. It becomes null when the page is
  // destroyed, and a callback arriving later then does nothing.
  QPointer<EditProfileView> self = this;
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = std::nullopt, .bottom = 16, .sides = 16});
  banner_ = new ErrorBanner();
  column->add(banner_);

  labelField_ = formRowTextField(FormFieldConfig{.text = values_.label,
                                                 .hint = t.required(),
                                                 .maxLength = kProfileNameMaxLength,
                                                 .onChanged = [self](const QString& text) {
                                                   if (!self) return;
                                                   self->values_.label = text;
                                                   self->refreshIssues();
                                                 }});
  labelField_->setObjectName(QStringLiteral("profileNameField"));
  labelRow_ = new FormRow(FormRowConfig{.title = t.name(), .trailing = labelField_});
  std::vector<QWidget*> first{labelRow_};
  // The URL and interval rows exist only for URL profiles. Code that reaches them later, such as
  // refreshIssues() and setAutoUpdate(), has to test for null.
  if (profile_.type == ProfileType::url) {
    urlField_ = formRowTextField(FormFieldConfig{.text = values_.url,
                                                 .hint = t.required(),
                                                 .maxLength = 2048,
                                                 .inputHints = Qt::ImhUrlCharactersOnly,
                                                 .autocorrect = false,
                                                 .onChanged = [self](const QString& text) {
                                                   if (!self) return;
                                                   self->values_.url = text;
                                                   self->refreshIssues();
                                                 }});
    urlField_->setObjectName(QStringLiteral("profileUrlField"));
    urlRow_ = new FormRow(FormRowConfig{.title = t.url(), .trailing = urlField_});
    first.push_back(urlRow_);
  }
  // The key is a secret: masked, shown only on request.
  ageKey_ = new FormRowSecretTextField(FormFieldConfig{.text = values_.ageSecretKey,
                                                       .hint = t.optional(),
                                                       .autocorrect = false,
                                                       .enableSuggestions = false,
                                                       .onChanged = [self](const QString& text) {
                                                         if (!self) return;
                                                         self->values_.ageSecretKey = text;
                                                         self->refreshIssues();
                                                       }});
  ageKey_->setObjectName(QStringLiteral("profileAgeKeyField"));
  ageRow_ = new FormRow(FormRowConfig{.title = t.ageSecretKey(), .trailing = ageKey_});
  first.push_back(ageRow_);
  column->add(orvia::generateSection(first), 16);

  if (profile_.type == ProfileType::url) {
    auto* autoRow = ListItem::toggle(ListItemParts{.title = t.autoUpdate()}, values_.autoUpdate, [self](bool on) {
      if (self) self->setAutoUpdate(on);
    });
    autoSwitch_ = autoRow->switchControl();
    intervalField_ = formRowTextField(FormFieldConfig{.text = values_.intervalMinutes,
                                                      .hint = t.required(),
                                                      .maxLength = 10,
                                                      .inputHints = Qt::ImhDigitsOnly,
                                                      .onChanged = [self](const QString& text) {
                                                        if (!self) return;
                                                        self->values_.intervalMinutes = text;
                                                        self->refreshIssues();
                                                      }});
    intervalField_->setObjectName(QStringLiteral("profileIntervalField"));
    auto config = intervalField_->config();
    config.inputFormatters = TextInputLimits::digitsOnly(10);
    if (config.decoration) config.decoration->suffixText = t.minutes();
    intervalField_->setDecoration(config.decoration);
    intervalRow_ = new FormRow(FormRowConfig{.title = t.autoUpdateInterval(), .trailing = intervalField_});
    intervalRow_->setVisible(values_.autoUpdate);
    autoSection_ = orvia::generateSection({autoRow, intervalRow_});
    column->add(autoSection_, 16);
  }

  // The file's details arrive asynchronously, so an empty holder keeps the place in the section.
  // rebuild() puts the row in once loadFileInfo() has finished and swaps it whenever the file
  // changes.
  auto* fileHolder = new QWidget;
  auto* fileLayout = new QVBoxLayout(fileHolder);
  fileLayout->setContentsMargins(0, 0, 0, 0);
  fileSlot_ = fileHolder;
  column->add(orvia::generateSection({fileHolder}));
  rebuild();

  scaffold_ = new Scaffold(ScaffoldConfig{.body = column,
                                          .title = t.edit(),
                                          .confirmAction = orvia::IconButtonData{.glyph = orvia::Glyphs::check(),
                                                                                 .onPressed = [self] {
                                                                                   if (self) (void)self->confirm();
                                                                                 },
                                                                                 .tooltip = t.save()}},
                           this);
  // While a file is pending, leaving asks first.
  new orvia::PopGuard(this, [self]() -> orvia::RouteFuture<bool> {
    // With no pending file, or with the page already gone, leaving is allowed at once and no
    // dialog appears.
    if (!self || !self->pending_) return orvia::RouteFuture<bool>::ready(true);
    orvia::RouteFuture<bool> answer;
    // The lambda captures nothing on purpose: a coroutine lambda's captures die with the closure
    // when this callback returns, whereas parameters are copied into the coroutine and survive the
    // wait.
    auto ask = [](QPointer<EditProfileView> page, orvia::RouteFuture<bool> out) -> QCoro::Task<void> {
      const bool leave = page ? co_await page->handleBack() : true;
      out.complete(leave);
    };
    (void)ask(self, answer);
    return answer;
  });
  (void)loadFileInfo();
}

EditProfileView::~EditProfileView() {
  // Ends the watches before anything else, so a coroutine that resumes from here on finds the page
  // gone.
  lifetime_.end();
  // The setup applies the current profile again when its inputs changed.
  container_.notifier(actions::setupActionProvider).autoApplyProfile();
}

void EditProfileView::resizeEvent(QResizeEvent*) {
  if (scaffold_) scaffold_->setGeometry(rect());
}

// The result can be null: a profile that is not of the URL type has no URL or interval row.
FormRow* EditProfileView::rowOf(ProfileField field) const {
  switch (field) {
    case ProfileField::label: return labelRow_;
    case ProfileField::url: return urlRow_;
    case ProfileField::autoUpdateInterval: return intervalRow_;
    case ProfileField::ageSecretKey: return ageRow_;
  }
  return nullptr;
}

std::optional<ProfileFormIssue> EditProfileView::issue() const {
  return profileFormIssue(profile_.type, values_, AppLocalizations());
}

// Stays silent until confirm() has refused a save once; after that each edit updates the marks.
// With an empty name and a bad URL, the name row is marked first, and filling in the name moves
// the mark and the banner to the URL.
void EditProfileView::refreshIssues() {
  const auto current = showIssues_ ? issue() : std::nullopt;
  banner_->setMessage(current ? std::optional<QString>(current->message) : std::nullopt);
  // Visits the rows without a problem as well, because that clears a mark left from the previous
  // check.
  for (ProfileField f : {ProfileField::label, ProfileField::url, ProfileField::ageSecretKey, ProfileField::autoUpdateInterval})
    if (FormRow* row = rowOf(f)) row->setInvalid(current && current->field == f);
}

// The value is stored first because refreshIssues() judges values_. Switching off thus also
// removes a problem reported for the interval, whose row disappears.
void EditProfileView::setAutoUpdate(bool on) {
  values_.autoUpdate = on;
  if (autoSwitch_) {
    auto config = autoSwitch_->config();
    config.value = on;
    autoSwitch_->setConfig(config);
  }
  if (intervalRow_) intervalRow_->setVisible(on);
  refreshIssues();
}

// Returns null while the file's details are unknown. The new widget has no parent yet; rebuild()
// hands it to the holder's layout.
QWidget* EditProfileView::buildFileRow() {
  const AppLocalizations t;
  if (!fileInfo_) return nullptr;
  QPointer<EditProfileView> self = this;
  QString when = t.unknown();
  if (fileInfo_->lastModified) {
    // A temporary widget, created only to borrow its wording for the time and destroyed at the end
    // of the block.
    LastUpdateTimeText probe(LastUpdateTimeText::Config{.time = fileInfo_->lastModified});
    when = probe.text();
  }
  // Trailing: the size and a chevron onward.
  auto* trailing = new QWidget;
  auto* line = new QHBoxLayout(trailing);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  auto* size = new ThemedText(traffic(static_cast<double>(fileInfo_->size)).show(), orvia::AppTextStyle::subheadline, false,
                              [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
  size->setWordWrap(false);
  size->setObjectName(QStringLiteral("profileFileSize"));
  line->addWidget(size);
  line->addWidget(new orvia::DisclosureIndicator);
  auto* row = ListItem::plain(ListItemParts{.title = t.profile(), .subtitle = when, .trailing = trailing}, [self] {
    if (self) self->editFile();
  });
  row->setObjectName(QStringLiteral("profileFileRow"));
  // The only row of its section, built after the section into its holder: the section's
  // group never saw it, so it takes its card shape itself.
  orvia::DecorationListItemConfig look = row->config();
  look.position = orvia::ItemPosition::startAndEnd;
  row->setConfig(look);
  auto* region = new orvia::ContextMenuRegion(
      {orvia::PopupMenuItem::make({.label = t.edit(), .glyph = AppGlyphs::pencil(), .onSelected = [self] {
                                     if (self) self->editFile();
                                   }}),
       orvia::PopupMenuItem::make({.label = t.upload(), .glyph = AppGlyphs::arrowUp(), .onSelected = [self] {
                                     if (self) (void)self->uploadFile();
                                   }})},
      row);
  return region;
}

void EditProfileView::rebuild() {
  if (!fileSlot_) return;
  // Deleted later rather than at once, since a rebuild can stem from an action started on this
  // very row, whose handler may still be running.
  if (fileRow_) fileRow_->deleteLater();
  fileRow_ = buildFileRow();
  if (fileRow_) fileSlot_->layout()->addWidget(fileRow_);
}

QCoro::Task<void> EditProfileView::loadFileInfo() {
  // Taken before the first wait. Between the two waits only the local path is used, so a single
  // check after the second one is enough.
  const LifeWatch alive = lifetime_.watch();
  // The file of the container's own folders (a test window's are not the process's).
  const QString path = co_await profileFile(profile_.id, true, *container_.read(actions::actionEnvProvider)->paths);
  const std::optional<FileInfo> info = co_await getFileInfo(path);
  if (!alive) co_return;
  fileInfo_ = info;
  rebuild();
}

// Holds the bytes in memory only; the stored file stays untouched until confirm(). Editor text is
// also kept in lastEdited_, from which editFile() reopens.
void EditProfileView::setPendingFile(QByteArray bytes, bool fromEditor) {
  if (fromEditor) lastEdited_ = bytes;
  // Must come before the move below, which leaves `bytes` without its content and would make the
  // size wrong. The row then shows the new size and the current time, although nothing has been
  // written yet.
  if (fileInfo_) fileInfo_ = FileInfo{.size = bytes.size(), .lastModified = appClock().now().toLocalTime()};
  pending_ = std::move(bytes);
  rebuild();
}

// Returns true when the content was accepted, which tells the editor it may close. A failed check
// or a reported problem returns false, so the text stays open for correction.
QCoro::Task<bool> EditProfileView::saveEdit(QByteArray bytes) {
  const LifeWatch alive = lifetime_.watch();
  state::Container* c = &container_;
  const auto verdict = co_await state::GlobalState::instance().safeRun<std::optional<QString>>(
      [c, bytes]() { return c->notifier(actions::profilesActionProvider).validateConfigWithData(bytes); }, std::nullopt,
      {}, {}, false);
  // The result has two levels: an empty outer value means the validation itself failed to run, a
  // set inner value is the message to show, and an empty inner value means the content is valid.
  if (!verdict) co_return false;
  if (*verdict) {
    co_await manager::dialogs().showAlert(**verdict, AppLocalizations().tip());
    co_return false;
  }
  if (alive) setPendingFile(bytes, true);
  co_return true;
}

void EditProfileView::editFile() {
  orvia::Navigator* navigator = orvia::Navigator::of(this);
  if (!navigator) return;
  QPointer<EditProfileView> self = this;
  state::Container* c = &container_;
  // A name made only of spaces passes the name check, so the title falls back to the profile's id.
  const QString title = profile_.label.trimmed().isEmpty() ? QString::number(profile_.id) : profile_.label.trimmed();
  // These copies go into the route's callbacks, which run later and may find the page already
  // gone.
  const std::optional<QByteArray> last = lastEdited_;
  const qint64 id = profile_.id;
  AppPath* paths = container_.read(actions::actionEnvProvider)->paths;
  navigator->push(std::make_unique<orvia::FadePageRoute>([c, self, title, last, id, paths](QWidget* parent) -> QWidget* {
    EditorPageConfig config{.title = title, .language = Language::yaml, .schema = EditorSchema::config};
    config.loadDocument = [last, id, paths]() -> QCoro::Task<std::shared_ptr<orvia::TextStore>> {
      // An accepted edit is not on disk before confirm(), so reopening the editor starts from that
      // text. Reading the file here would show the user an older state.
      if (last) co_return co_await textDocumentFromBytes(*last);
      const QString path = co_await profileFile(id, true, *paths);
      co_return co_await textDocumentFromBytes(co_await readAsBytesOrEmpty(path));
    };
    config.onSave = [self](QWidget* page, QString, EditorContent content) -> QCoro::Task<void> {
      // The editor page can vanish while the save is waiting, so it is guarded separately from the
      // profile page.
      QPointer<QWidget> pageGuard(page);
      if (!self) co_return;
      const bool ok = co_await self->saveEdit(content.readBytes());
      if (ok && pageGuard)
        if (orvia::Navigator* n = orvia::Navigator::of(pageGuard)) n->pop();
    };
    // Returning true lets the editor close. Any answer other than yes, a dismissed dialog
    // included, leaves without keeping the change.
    config.onPop = [self](QWidget* page, QString editorTitle, EditorContent content) -> QCoro::Task<bool> {
      QPointer<QWidget> pageGuard(page);
      manager::MessageOptions options;
      options.title = editorTitle;
      const auto answer = co_await manager::dialogs().showMessage(AppLocalizations().hasCacheChange(), options);
      if (answer != true) co_return true;
      if (!self) co_return true;
      const bool ok = co_await self->saveEdit(content.readBytes());
      if (ok && pageGuard)
        if (orvia::Navigator* n = orvia::Navigator::of(pageGuard)) n->pop();
      // False in both outcomes: after a successful save the editor has already been popped and
      // must not be popped twice, and after a failed one it has to stay open.
      co_return false;
    };
    return new EditorPage(*c, std::move(config), parent);
  }));
}

QCoro::Task<void> EditProfileView::uploadFile() {
  const LifeWatch alive = lifetime_.watch();
  const auto bytes = co_await state::GlobalState::instance().safeRun<std::optional<QByteArray>>(
      []() -> QCoro::Task<std::optional<QByteArray>> {
        const auto picked = co_await manager::Picker::instance().pickerFile();
        if (!picked) co_return std::nullopt;
        co_return co_await runInWorker(picked->readBytes());
      });
  // Three ways to end without a file: the page is gone, the run failed, or the user picked
  // nothing, which is the empty inner value.
  if (!alive || !bytes || !*bytes) co_return;
  setPendingFile(**bytes, false);
}

// Clearing pending_ before the pop keeps the guard from asking about a file that has been dealt
// with. Call this only once the file is saved or there is none, because the bytes are dropped
// here.
void EditProfileView::close() {
  if (orvia::Navigator* navigator = orvia::Navigator::of(this)) {
    pending_.reset();  // nothing left to ask about
    (void)navigator->maybePop();
  }
}

QCoro::Task<void> EditProfileView::confirm() {
  const AppLocalizations t;
  if (issue()) {
    // From the first refused save on, problems stay visible and follow each edit.
    showIssues_ = true;
    refreshIssues();
    co_return;
  }
  const LifeWatch alive = lifetime_.watch();
  state::Container* c = &container_;
  // Starts from the profile as stored now, not from the copy the page opened with, so changes made
  // elsewhere to fields outside the form are not overwritten. The opening copy serves only when
  // the profile is no longer stored.
  const auto stored = getProfile(container_.read(state::profilesProvider), profile_.id);
  const Profile base = stored.value_or(profile_);
  Profile next = editedProfile(base, values_);
  // Only these two fields call for updateProfile. A new name or interval alone is stored directly
  // by putProfile.
  const bool changed = next.url != base.url || next.ageSecretKey != base.ageSecretKey;
  if (!pending_) {
    if (changed) {
      // The window outlives the closing page; the timer goes with the window (and the
      // container behind it).
      QWidget* host = window();
      close();
      // After the page's closing motion has started; not awaited by the page.
      QTimer::singleShot(300, host, [c, next] {
        (void)state::GlobalState::instance().safeRun<bool>([c, next]() -> QCoro::Task<bool> {
          co_await c->notifier(actions::profilesActionProvider).updateProfile(next);
          co_return true;
        });
      });
    } else {
      container_.notifier(actions::profilesActionProvider).putProfile(next);
      close();
    }
    co_return;
  }
  if (next.type == ProfileType::url && next.autoUpdate) {
    manager::MessageOptions options;
    options.title = t.tip();
    const auto answer = co_await manager::dialogs().showMessage(t.profileHasUpdate(), options);
    // Changes only the copy being saved. If the save then fails, the switch on the page still
    // shows the user's own setting.
    if (answer == true) next.autoUpdate = false;
    // Checked before pending_ is read, since the page may have been destroyed while the question
    // was open.
    if (!alive) co_return;
  }
  // A copy, so that pending_ is still there for another try if the save fails.
  const QByteArray bytes = *pending_;
  const auto saved = co_await state::GlobalState::instance().safeRun<Profile>(
      [c, next, bytes]() { return c->notifier(actions::profilesActionProvider).saveProfileBytes(next, bytes); });
  if (!saved || !alive) co_return;  // the failure is shown; the pending file stays
  // Stores the profile returned by the save rather than `next`, so whatever the save changed in it
  // is kept.
  container_.notifier(actions::profilesActionProvider).putProfile(*saved);
  close();
}

// The result answers the guard: true leaves and drops the pending file, false stays. Any answer
// other than yes counts as leaving.
QCoro::Task<bool> EditProfileView::handleBack() {
  const AppLocalizations t;
  const LifeWatch alive = lifetime_.watch();
  manager::MessageOptions options;
  options.title = t.tip();
  const auto answer = co_await manager::dialogs().showMessage(t.fileIsUpdate(), options);
  if (!alive) co_return true;
  if (answer != true) co_return true;
  // Saving goes through the same checks as the save button. If the form is refused or the save
  // fails, the page stays open with its pending file.
  co_await confirm();
  co_return false;  // a successful save closes the page itself
}

}  // namespace veldra
