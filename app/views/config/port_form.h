#pragma once
// The form of the five inbound ports (mixed, HTTP, SOCKS, redirect, transparent proxy):
// every keystroke checks all five, each field shows its own error and the first one stands
// in the banner; saving writes all five to the patch at once, "Reset" restores the defaults.
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "l10n/app_localizations.h"
#include "models/patch_clash_config.h"
#include "state/container/provider.h"

namespace orvia {
class TextField;
}

namespace veldra {

class FormPage;
class FormRow;

inline constexpr int kPortFieldCount = 5;
inline constexpr qint64 kMinPort = 1024;
inline constexpr qint64 kMaxPort = 49151;

// The fields in row order: mixed, HTTP ("Port"), SOCKS, redirect, transparent proxy.
enum class PortFieldId { mixed, http, socks, redir, tproxy };
using PortTexts = std::array<QString, kPortFieldCount>;
using PortIssues = std::array<std::optional<QString>, kPortFieldCount>;

QString portFieldLabel(PortFieldId field, const AppLocalizations& l10n);
bool portFieldAllowsZero(PortFieldId field);
// The texts of the patch's ports, in field order.
PortTexts portTextsOf(const PatchClashConfig& patch);
// The error of one field given all five texts, or none.
std::optional<QString> validatePort(PortFieldId field, const PortTexts& texts, const AppLocalizations& l10n);
PortIssues portFormIssues(const PortTexts& texts, const AppLocalizations& l10n);
// The first issue in field order.
std::optional<QString> firstPortIssue(const PortIssues& issues);
// The patch with the five (valid) texts as its ports; every other field kept.
PatchClashConfig withPorts(PatchClashConfig patch, const PortTexts& texts);
// Mixed port 7890, the other four off.
PatchClashConfig withDefaultPorts(PatchClashConfig patch);

struct PortFormHooks {
  // The destructive "Reset" question; true to reset. Default: the message dialog.
  std::function<QCoro::Task<std::optional<bool>>(QWidget* context)> confirmReset;
};

class PortForm : public QWidget {
 public:
  explicit PortForm(state::Container& container, PortFormHooks hooks = {}, QWidget* parent = nullptr);
  ~PortForm() override;

  orvia::TextField* field(PortFieldId id) const { return fields_[std::size_t(id)]; }
  FormRow* row(PortFieldId id) const { return rows_[std::size_t(id)]; }
  FormPage* page() const { return page_; }
  PortTexts texts() const;
  const PortIssues& issues() const { return issues_; }
  // Saves when nothing is wrong (then closes); false when it did not save.
  bool handleUpdate();
  void handleReset();
  // Set once the form has written and asked to close.
  bool closed() const { return closed_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void close();

  state::Container& container_;
  PortFormHooks hooks_;
  std::array<orvia::TextField*, kPortFieldCount> fields_{};
  std::array<FormRow*, kPortFieldCount> rows_{};
  PortIssues issues_;
  FormPage* page_ = nullptr;
  bool closed_ = false;
  Lifetime lifetime_;
};

// Opens the form in a form sheet and returns once it is closed.
QCoro::Task<void> showPortForm(state::Container& container, QWidget* context);

}  // namespace veldra
