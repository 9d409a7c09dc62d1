#pragma once
// The page that edits a file or url profile: name, URL, age secret key, automatic update and
// its interval, and the profile's file (edited in the code editor or replaced by an upload).
// Validated on save; a changed URL or key downloads again after the page closed; a pending file
// is checked by the core before it replaces the stored one.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "models/file_info.h"
#include "models/profile.h"
#include "state/container/provider.h"

namespace orvia {
class Switch;
class TextField;
}  // namespace orvia

namespace veldra {

class AppLocalizations;
class ErrorBanner;
class FormRow;
class FormRowSecretTextField;
class Scaffold;

// The longest profile name.
inline constexpr int kProfileNameMaxLength = 64;

// "Please enter the profile name" for a missing or empty text; blanks pass.
std::optional<QString> validateProfileName(const AppLocalizations& l10n, const std::optional<QString>& text);

enum class ProfileField { label, url, ageSecretKey, autoUpdateInterval };
struct ProfileFormIssue {
  ProfileField field;
  QString message;
  bool operator==(const ProfileFormIssue&) const = default;
};

struct ProfileFormValues {
  QString label;
  QString url;
  QString ageSecretKey;
  bool autoUpdate = true;
  QString intervalMinutes;
};

// The first issue of the typed values for a profile of that type, or none.
std::optional<ProfileFormIssue> profileFormIssue(ProfileType type, const ProfileFormValues& values,
                                                 const AppLocalizations& l10n);
// The base record with the form's values (the interval only when it is a whole number ≥ 1).
Profile editedProfile(const Profile& base, const ProfileFormValues& values);
// The interval of a profile in whole minutes, as the form shows it.
QString intervalMinutesText(const Profile& profile);

// Asks for a new name and stores it; nothing when cancelled or unchanged.
QCoro::Task<void> renameProfile(QWidget* context, state::Container& container, Profile profile, bool selectAll = false);

class EditProfileView : public QWidget {
 public:
  EditProfileView(state::Container& container, Profile profile, QWidget* parent = nullptr);
  ~EditProfileView() override;

  const ProfileFormValues& values() const { return values_; }
  std::optional<ProfileFormIssue> issue() const;
  bool showsIssues() const { return showIssues_; }
  const std::optional<QByteArray>& pendingFile() const { return pending_; }
  const std::optional<FileInfo>& fileInfo() const { return fileInfo_; }
  Scaffold* scaffold() const { return scaffold_; }
  ErrorBanner* banner() const { return banner_; }
  orvia::TextField* labelField() const { return labelField_; }
  orvia::TextField* urlField() const { return urlField_; }
  orvia::TextField* intervalField() const { return intervalField_; }
  FormRowSecretTextField* ageKeyField() const { return ageKey_; }
  orvia::Switch* autoUpdateSwitch() const { return autoSwitch_; }
  QWidget* fileRow() const { return fileRow_; }
  FormRow* rowOf(ProfileField field) const;

  void setAutoUpdate(bool on);
  // The save action; completes when the page closed or stayed open.
  QCoro::Task<void> confirm();
  // Leaving: asks first while a file is pending; true when the page may close.
  QCoro::Task<bool> handleBack();
  // The file row's actions.
  void editFile();
  QCoro::Task<void> uploadFile();
  // Takes new content as the pending file (the editor's result or an upload).
  void setPendingFile(QByteArray bytes, bool fromEditor);
  // The editor's save: the core's verdict, then the bytes come back here.
  QCoro::Task<bool> saveEdit(QByteArray bytes);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void refreshIssues();
  QWidget* buildFileRow();
  void close();
  QCoro::Task<void> loadFileInfo();

  state::Container& container_;
  Profile profile_;
  ProfileFormValues values_;
  bool showIssues_ = false;
  std::optional<FileInfo> fileInfo_;
  std::optional<QByteArray> lastEdited_;
  std::optional<QByteArray> pending_;
  Scaffold* scaffold_ = nullptr;
  ErrorBanner* banner_ = nullptr;
  orvia::TextField* labelField_ = nullptr;
  orvia::TextField* urlField_ = nullptr;
  orvia::TextField* intervalField_ = nullptr;
  FormRowSecretTextField* ageKey_ = nullptr;
  orvia::Switch* autoSwitch_ = nullptr;
  FormRow* labelRow_ = nullptr;
  FormRow* urlRow_ = nullptr;
  FormRow* intervalRow_ = nullptr;
  FormRow* ageRow_ = nullptr;
  QPointer<QWidget> fileRow_;
  QPointer<QWidget> fileSlot_;
  QPointer<QWidget> autoSection_;
  Lifetime lifetime_;
};

}  // namespace veldra
