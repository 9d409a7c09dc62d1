#pragma once
// The custom profile editor: the overview of a custom profile's sections (rules, providers,
// DNS and the rest behind "More"), its proxy groups (custom_proxy_groups.h), and the bar's import, runtime-config
// preview and rename. The screen owns no data: it reads the state and writes through the
// collections and the profile actions. Closing deletes a new profile the user left untouched,
// and marks a changed one as updated and asks for it to be applied again.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "models/clash_config.h"
#include "models/profile.h"
#include "models/proxy_group.h"
#include "models/rule.h"
#include "state/collections/proxy_groups.h"
#include "state/container/provider.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/custom_profile_sheet.h"

namespace orvia {
class NullStatusSwitcher;
class ScrollColumn;
}  // namespace orvia

namespace veldra {

class AppLocalizations;
class CustomProxyGroupsSection;
class ErrorBanner;
class Scaffold;

// ---- The screen's rules, open for tests ----

struct CustomSectionStatus {
  bool dns = false;
  bool ntp = false;
  bool sniffer = false;
  int tunSettings = 0;
  bool operator==(const CustomSectionStatus&) const = default;
};
// From the profile's overrides (the defaults when the profile is absent).
CustomSectionStatus customSectionStatus(const std::optional<Profile>& profile);

struct CustomIssueCounts {
  int dialers = 0, dns = 0, ntp = 0, proxyGroups = 0, rules = 0;
  int total() const { return dialers + dns + ntp + proxyGroups + rules; }
  bool operator==(const CustomIssueCounts&) const = default;
};
// Items with at least one issue (dialers, groups, rules) and the DNS and NTP issue lists' sizes.
CustomIssueCounts customIssueCounts(const CustomProfileIssues& issues);

// Dialer links of the local proxies the groups use as members; 0 without data.
int customDialerCount(const std::optional<CustomProfileData>& data);
// Referenced provider names that the application does not have; 0 without data.
int customMissingProviders(const std::optional<CustomProfileData>& data, const state::CustomReferencedProviders& referenced);

// The trailing text of a counted row: "issues / count" with issues, the count alone without,
// empty for no count.
QString customCountText(std::optional<int> count, int issues);
// How many of the "More" sections are in effect, and the row's text for it.
int customSectionsInEffect(int dialerCount, const CustomSectionStatus& status);
QString customMoreText(int inEffect, const AppLocalizations& l10n);

// Whether a new profile is still as it was created (label, overrides, no groups, no rules).
bool customProfileUntouched(bool loaded, const std::optional<Profile>& profile, const QString& initialLabel,
                            const std::optional<state::ProxyGroupList>& groups, const std::optional<QList<Rule>>& rules);
// Whether an import would replace nothing (the label does not count).
bool customProfileEmpty(const std::optional<Profile>& profile, const std::optional<state::ProxyGroupList>& groups,
                        const std::optional<QList<Rule>>& rules, const std::optional<state::DialerMap>& dialers);

// Only http and https addresses with a host are imported.
bool isImportUrl(const QString& text);

// Largest file or download the import reads; bigger ones are refused before parsing.
inline constexpr qint64 kCustomImportMaxBytes = 16LL * 1024 * 1024;
// The import's download: the body of an http(s) address, inflated when it is gzip or zlib
// data without a label; a body or an inflated text past the limit fails with the import's
// message.
QCoro::Task<QByteArray> downloadCustomImport(QString address);

// What the editor compares to know whether anything changed while it was open.
struct CustomEditorInputs {
  std::optional<Profile> profile;
  std::optional<CustomProfileData> data;
  std::optional<QList<Rule>> rules;
  bool operator==(const CustomEditorInputs&) const = default;
};

// ---- Widgets ----

// The overview: the issue banner, then Rules, Providers, DNS and More.
class CustomProfileOverview : public QWidget {
 public:
  struct Figures {
    std::optional<int> ruleCount;
    CustomIssueCounts issues;
    int dialerCount = 0;
    CustomSectionStatus status;
    int referencedProviders = 0;
    int missingProviders = 0;
    bool operator==(const Figures&) const = default;
  };
  CustomProfileOverview(state::Container& container, qint64 profileId, QWidget* parent = nullptr);
  ~CustomProfileOverview() override;
  const Figures& figures() const { return figures_; }
  ErrorBanner* banner() const { return banner_; }
  // The trailing texts of the four rows, in order.
  QStringList trailingTexts() const;
  Figures read() const;

 private:
  void refresh();
  void rebuildRows();
  state::Container& container_;
  qint64 profileId_;
  Figures figures_;
  bool built_ = false;
  ErrorBanner* banner_ = nullptr;
  QWidget* rowsSlot_ = nullptr;
  QWidget* rows_ = nullptr;
  QStringList trailing_;
  Lifetime lifetime_;
};

// The page behind "More": dialer proxies, NTP, sniffer and TUN.
class CustomMoreSectionsView : public QWidget {
 public:
  CustomMoreSectionsView(state::Container& container, qint64 profileId, QWidget* parent = nullptr);
  ~CustomMoreSectionsView() override;
  QStringList trailingTexts() const { return trailing_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  state::Container& container_;
  qint64 profileId_;
  Scaffold* scaffold_ = nullptr;
  orvia::ScrollColumn* column_ = nullptr;
  QWidget* group_ = nullptr;
  QStringList trailing_;
  Lifetime lifetime_;
};

class CustomProfileView : public QWidget {
 public:
  CustomProfileView(state::Container& container, qint64 profileId, bool isNew, QWidget* parent = nullptr);
  ~CustomProfileView() override;

  qint64 profileId() const { return profileId_; }
  bool isNew() const { return isNew_; }
  bool loaded() const { return loaded_; }
  bool importing() const { return importing_; }
  bool groupsShown() const { return groups_ != nullptr; }
  Scaffold* scaffold() const { return scaffold_; }
  orvia::NullStatusSwitcher* switcher() const { return switcher_; }
  CustomProfileOverview* overview() const { return overview_; }
  CustomProxyGroupsSection* groups() const { return groups_; }
  bool isUntouched() const;
  bool isEmpty() const;
  CustomEditorInputs inputs() const;

  // The bar's actions.
  QCoro::Task<void> handleImportFromFile();
  QCoro::Task<void> handleImportFromUrl();
  // The common import: `read` yields the bytes.
  QCoro::Task<void> importBytes(std::function<QCoro::Task<QByteArray>()> read);
  void handlePreview();
  QCoro::Task<void> handleRename();
  // The leave question of a new profile: asks for a name when it has content but its first
  // label; always lets the page close.
  QCoro::Task<bool> nameBeforeLeaving();
  // After the page was left: deletes a new, untouched profile (once).
  void discardIfUntouched();
  // Opens a section page inside the sheet when the editor is in one, else as a page.
  static void push(QWidget* context, std::function<QWidget*(QWidget* parent)> page);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void applyBar();
  void showGroupsNextFrame();
  state::Container& container_;
  qint64 profileId_;
  bool isNew_;
  std::optional<Profile> initialProfile_;
  bool loaded_ = false;
  bool groupsScheduled_ = false;
  bool importing_ = false;
  bool discarded_ = false;
  std::optional<CustomEditorInputs> snapshot_;
  Scaffold* scaffold_ = nullptr;
  orvia::NullStatusSwitcher* switcher_ = nullptr;
  orvia::ScrollColumn* column_ = nullptr;
  CustomProfileOverview* overview_ = nullptr;
  CustomProxyGroupsSection* groups_ = nullptr;
  QString shownTitle_;
  std::optional<std::tuple<QString, bool, bool>> barShown_;
  std::unique_ptr<QObject> guard_;
  Lifetime lifetime_;
};

}  // namespace veldra
