#pragma once
// The forms kit's page for picking one option out of sections: a title, a search once there
// are ten options or more, a check mark on the current choice, which is scrolled into view on
// opening. The page does not close itself: it calls `onSelected` and the caller decides.
#include <QRectF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/search.h"

namespace orvia {
class ArrivalHold;
class WidgetListView;
template <typename K>
class EntryTransitions;
}

namespace veldra {

class Scaffold;

struct SelectionSection {
  std::optional<QString> title;
  std::vector<QString> items;
  std::function<std::optional<QString>(const QString&)> subtitleOf;
};

struct SelectionSheetConfig {
  QString title;
  std::vector<SelectionSection> sections;
  std::function<QString(const QString&)> labelOf;  // none: the value itself
  std::function<std::optional<QString>()> selected;
  std::function<void(const QString&)> onSelected;
  std::optional<QString> emptyText;
  // Replaces an option's label, given the default one.
  std::function<QWidget*(const QString& value, QWidget* label)> titleBuilder;
  // Shown instead of the options while given (the options still loading); the sheet owns it.
  QWidget* status = nullptr;
  // Pick-to-remove: each picked option folds away so that several can be picked in turn; the
  // sheet closes itself when nothing would remain.
  bool removePicked = false;
};

// The sections left after the search: options whose label (and subtitle) hold every term;
// sections without options are dropped, and so are options in `removed`.
std::vector<SelectionSection> matchingSections(const std::vector<SelectionSection>& sections, const SearchQuery& query,
                                               const std::function<QString(const QString&)>& labelOf,
                                               const QSet<QString>& removed = {});

class SelectionSheet : public QWidget {
 public:
  explicit SelectionSheet(SelectionSheetConfig config, QWidget* parent = nullptr);
  ~SelectionSheet() override;
  void handleSearch(const QString& text);
  // Calls `onSelected`; in pick-to-remove mode the option then folds away, or the sheet closes.
  void handleSelected(const QString& value);
  // An option whose fold has ended: it leaves the sections.
  void handleLeft(const QString& value);
  bool isLeaving(const QString& value) const;
  const QSet<QString>& removed() const { return removed_; }
  bool offersSearch() const;
  // A new status, or none to show the options; the sheet owns it.
  void setStatus(QWidget* status);
  QWidget* status() const { return config_.status; }
  // New sections in place: the search and the rows in view stay where they can.
  void setSections(std::vector<SelectionSection> sections);
  // The current choice read again: the check mark moves, the list stays where it is.
  void refresh();
  // Whether the current choice has been scrolled to (once per sheet).
  bool revealed() const { return revealed_; }
  // The list of headers and options (none while a status or an empty status shows). Only the
  // rows near its view exist; each is built as it comes near and dropped once it leaves.
  orvia::WidgetListView* list() const;
  Scaffold* scaffold() const { return scaffold_; }
  // The option rows built now, in order (each row's accessible name is its label).
  std::vector<QWidget*> rows() const;
  QSize sizeHint() const override { return QSize(440, 560); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Shown;
  QWidget* buildBody();
  void rebuild();
  QWidget* buildRow(const SelectionSection& section, std::size_t index);
  // Row `slot` of the list now: a section's header or one of its options.
  QWidget* buildSlot(const Shown& shown, std::size_t slot);
  // `waited`: called again once the list is shown with a size.
  void reveal(std::size_t slot, bool waited = false);
  // Moves the list so that row `slot` stands where `shift` (given the row's place in the view,
  // the change of offset it wants) puts it, measuring the rows around it on the way.
  void moveTo(std::size_t slot, const std::function<double(const QRectF&)>& shift);
  SelectionSheetConfig config_;
  SearchQuery query_;
  Scaffold* scaffold_ = nullptr;
  std::shared_ptr<const Shown> shown_;  // what the list shows now
  std::optional<QString> current_;
  bool revealed_ = false;
  std::unique_ptr<orvia::EntryTransitions<QString>> transitions_;
  std::vector<QString> leaveOrder_;
  QSet<QString> removed_;
  orvia::ArrivalHold* arrival_ = nullptr;
};

}  // namespace veldra
