#pragma once
// The one process-wide holder of the state container and the start-up facts, with the
// guarded runners through which screens and actions run jobs with uniform error reporting.

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "contract/contract.h"
#include "enum/loading_tag.h"
#include "models/updating_message.h"
#include "state/container/provider.h"

namespace veldra::state {

// Where reports go; the interface installs its banner host and alerts. Until then, texts are
// only logged.
struct Dialogs {
  std::function<void(const QString& text, bool error)> showBanner;
  std::function<void(const QString& title, const QString& text)> showAlert;
  std::function<void(const QList<UpdatingMessage>& failures)> showFailures;
};

struct PackageInfo {
  QString appName;
  QString version;
};

struct AppliedCounts {
  qint64 groups = 0;
  qint64 proxies = 0;
  qint64 rules = 0;
  bool operator==(const AppliedCounts&) const = default;
};

// A field set once during start-up; reading it before is a programming error.
template <typename T>
class SetOnce {
 public:
  void set(T value) {
    contract::expects(!value_.has_value(), "value already set");
    value_ = std::move(value);
  }
  const T& get() const {
    contract::expects(value_.has_value(), "value read before it was set");
    return *value_;
  }
  bool isSet() const { return value_.has_value(); }

 private:
  std::optional<T> value_;
};

class GlobalState {
 public:
  static GlobalState& instance();

  SetOnce<QString> appEnv;
  SetOnce<PackageInfo> packageInfo;
  bool startPending = true;
  std::optional<QString> appliedConfigMd5;
  std::optional<AppliedCounts> appliedCounts;
  bool attached = false;

  Container& container() const {
    contract::expects(container_ != nullptr, "state container read before it was set");
    return *container_;
  }
  void setContainer(std::shared_ptr<Container> container);
  bool isContainerSet() const { return container_ != nullptr; }
  void setDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }

  // The runners' bodies are in state/guarded_run.h, which every caller includes.
  // Runs `job`; its failure is logged and shown (banner when silence, else an alert) and
  // gives none. Only a failure of the reporting itself reaches the caller.
  template <typename T>
  QCoro::Task<std::optional<T>> safeRun(std::function<QCoro::Task<T>()> job, std::optional<QString> title = {},
                                        std::function<void()> onStart = {}, std::function<void()> onEnd = {},
                                        bool silence = true);
  template <typename T>
  QCoro::Task<std::optional<T>> loadingRun(std::function<QCoro::Task<T>()> job, std::optional<LoadingTag> tag,
                                           bool silence = false, std::optional<QString> title = {});
  // Runs every item (at most four at once); failures are collected and shown once.
  template <typename Item>
  QCoro::Task<void> batchRun(QList<Item> items, std::function<QCoro::Task<void>(Item)> run,
                             std::function<QString(const Item&)> label, std::optional<LoadingTag> tag);

  // The user agent of the application's own requests.
  QString ua() const;

  void report(std::exception_ptr error, const std::optional<QString>& title, bool silence);
  QString userMessage(std::exception_ptr error) const;
  void showFailures(const QList<UpdatingMessage>& failures);
  // A banner through the installed dialogs; empty text shows nothing.
  void showBanner(const QString& text, bool error);
  void startLoading(LoadingTag tag);
  void stopLoading(LoadingTag tag);

 private:
  std::shared_ptr<Container> container_;
  Dialogs dialogs_;
};

}  // namespace veldra::state
