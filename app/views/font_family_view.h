#pragma once
// The font family picker (the system's families, or the default font; each name drawn in its
// own font, at most one new family revealed per frame and none while the list scrolls) and
// the interface language row.
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "state/container/provider.h"

class QLabel;

namespace veldra {

class Scaffold;
class SelectionSheet;
struct SelectionSection;

// The process-wide reveal queue of font labels: a family is loaded (drawn in its own font) at
// most once per frame, never while the list around the label scrolls.
class FontReveal {
 public:
  static FontReveal& instance();
  // Shows `label` in `family` now if revealed before, else queues it.
  void request(QLabel* label, const QString& family);
  bool shown(const QString& family) const { return shown_.contains(family); }
  int waiting() const;
  // One step: reveals the first waiting family (dropping gone labels); answers whether one was.
  bool showNext();

 private:
  void schedule();
  // Takes the labels gone meanwhile off the front of the queue.
  void dropGone();
  // After a frame: waits out route motions and scrolling, else reveals one family.
  void step();
  QSet<QString> shown_;
  struct Waiting;
  std::vector<Waiting>* queue();
  bool scheduled_ = false;
};

class FontFamilyView : public QWidget {
 public:
  explicit FontFamilyView(state::Container& container, QWidget* parent = nullptr);
  ~FontFamilyView() override;
  // Names as loaded (none until loaded).
  const std::optional<QStringList>& families() const { return families_; }
  Scaffold* scaffold() const;
  SelectionSheet* sheet() const { return sheet_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<SelectionSection> sections() const;
  state::Container& container_;
  std::optional<QStringList> families_;
  SelectionSheet* sheet_ = nullptr;
  Lifetime lifetime_;
};

// The language options (none first = the system's language) and their labels.
const QStringList& languageTags();
QString languageLabel(const std::optional<QString>& tag);
// The stored locale shown as an option: the parsed tag, none when unset or unparsable.
std::optional<QString> shownLanguage(const std::optional<QString>& stored);

QWidget* SettingsLanguageItem(state::Container& container, QWidget* parent = nullptr);

}  // namespace veldra
