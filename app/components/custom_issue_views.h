#pragma once
// Custom-profile issues shown to the user: a banner, an info button on a row, the alert that
// refuses a save; the debounced group-filter check (only the newest answer counts); the stored
// filter text; the save and quick-edit actions of the editor's form pages.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "components/form_kit.h"
#include "models/clash_config.h"
#include "orvia_ui/frame/app_bar.h"
#include "state/container/provider.h"

namespace veldra {

// An error banner with the issues' text; without issues it takes no height.
class CustomIssuesBanner : public ErrorBanner {
 public:
  explicit CustomIssuesBanner(const QList<CustomIssue>& issues, QWidget* parent = nullptr);
  void setIssues(const QList<CustomIssue>& issues);
};

// A scrolling page whose issues banner is pinned at its top: the banner sits under the bar, 16
// from either side, and the page's entries scroll under it; without issues it takes no space.
class SliverCustomIssuesBanner : public QWidget {
 public:
  explicit SliverCustomIssuesBanner(const QList<CustomIssue>& issues, QWidget* parent = nullptr);
  void setIssues(const QList<CustomIssue>& issues);
  // The page's entries go here (after the room kept for the banner).
  orvia::ScrollColumn* column() const { return column_; }
  CustomIssuesBanner* banner() const { return banner_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void place();
  orvia::ScrollColumn* column_;
  QWidget* room_;
  CustomIssuesBanner* banner_;
};

// The info button of a row whose item has issues.
InfoMessageButton* customIssueButton(const QList<CustomIssue>& issues, QWidget* parent = nullptr);

// "Can't save" with the message; completes when closed.
QCoro::Task<void> showSaveBlocked(QString message);

// The stored filter: the parts joined by "`", none for no parts.
std::optional<QString> joinFilterParts(const QStringList& parts);

// One line, ellipsised, monospace footnote in the tertiary colour.
QWidget* filterRegexText(const QString& text, QWidget* parent = nullptr);

orvia::IconButtonData customSaveAction(std::function<void()> onPressed);
orvia::IconButtonData customQuickEditAction(std::function<void()> onPressed);

// Checks group filters as the user types: the core is asked once the typing rests, and an
// answer that a newer request superseded is dropped.
class FilterCheck {
 public:
  using Check = std::function<QCoro::Task<std::optional<QMap<int, QString>>>(QStringList)>;
  FilterCheck(Check check, std::function<void(std::optional<QMap<int, QString>>)> onResult, int delayMs = 300);
  ~FilterCheck();
  void request(QStringList filters);
  int generation() const { return *generation_; }

 private:
  void run();
  Check check_;
  std::function<void(std::optional<QMap<int, QString>>)> onResult_;
  QStringList pending_;
  QTimer timer_;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace veldra
