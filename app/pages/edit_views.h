#pragma once
// The list and map editors of the settings screens: a page that works on a private copy of the
// entries (texts, or key/value pairs) and hands the result back only on save. Entries are added
// and edited through the entry dialog (lists) or the key/value form (maps), selected and
// deleted, reordered by dragging, reset, and saved; back with changes asks to save.
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "state/container/provider.h"

namespace orvia {
class OrviaReorderableListView;
class NullStatusSwitcher;
class BackLayerScope;
class PopGuard;
class WidgetThemeContext;
}  // namespace orvia

namespace veldra {

class AppLocalizations;
class Scaffold;
class FormPage;
class FormRow;
struct SelectableRowLook;

using ItemValidator = std::function<std::optional<QString>(const QString&)>;

// One entry: the list's text (key only), or a map pair. `serial` tells pairs that went
// through the form apart from the ones the page opened with, even with equal texts.
struct EditEntry {
  QString key;
  QString value;
  int serial = 0;
  bool operator==(const EditEntry&) const = default;
};

// The entry dialog's check of a list text: too long, empty, more than one value, taken by
// another entry, then the editor's own validator.
std::optional<QString> listEntryIssue(const QString& text, const QStringList& entries, const std::optional<QString>& editing,
                                      std::optional<int> itemMaxLength, const ItemValidator& validator, const QString& label,
                                      const AppLocalizations& l10n);
// The single value the dialog returns (spaces and quotes removed).
QString listEntryValue(const QString& text, std::optional<int> itemMaxLength);

enum class MapEntryField { key, value };
struct MapEntryIssue {
  MapEntryField field;
  QString message;
  bool operator==(const MapEntryIssue&) const = default;
};
// Empty key, taken key (another entry's; in lower case with `ignoreKeyCase`), empty value.
std::optional<MapEntryIssue> mapEntryIssue(const QString& key, const QString& value, const QSet<QString>& existingKeys,
                                           const std::optional<QString>& editingKey, bool ignoreKeyCase,
                                           const AppLocalizations& l10n);

// The editors' shared working copy.
class EditEntries {
 public:
  explicit EditEntries(std::vector<EditEntry> initial) : entries_(initial), initial_(std::move(initial)) {}
  const std::vector<EditEntry>& entries() const { return entries_; }
  const std::vector<EditEntry>& initial() const { return initial_; }
  bool changed() const { return entries_ != initial_; }
  void append(EditEntry entry);
  // Every entry with that key becomes `entry`, in place.
  void replace(const QString& key, EditEntry entry);
  void removeKeys(const QSet<QString>& keys);
  void reorder(std::size_t from, std::size_t to);
  void reset() { entries_ = initial_; }
  void setAll(std::vector<EditEntry> entries) { entries_ = std::move(entries); }
  QStringList keys() const;

 private:
  std::vector<EditEntry> entries_;
  std::vector<EditEntry> initial_;
};

// The key/value form of one map entry, in a form sheet.
class MapEntryForm : public QWidget {
 public:
  MapEntryForm(std::optional<QPair<QString, QString>> entry, QSet<QString> existingKeys, int keyMaxLength, int valueMaxLength,
               bool ignoreKeyCase, std::function<void(QPair<QString, QString>)> onSaved, QWidget* parent = nullptr);
  void setKey(const QString& text);
  void setValue(const QString& text);
  void submit();
  FormPage* page() const { return page_; }
  FormRow* keyRow() const { return keyRow_; }
  FormRow* valueRow() const { return valueRow_; }
  QSize sizeHint() const override { return QSize(440, 360); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  std::optional<QPair<QString, QString>> entry_;
  QSet<QString> existing_;
  bool ignoreKeyCase_;
  std::function<void(QPair<QString, QString>)> onSaved_;
  QString key_, value_;
  bool submitted_ = false;
  FormPage* page_ = nullptr;
  FormRow* keyRow_ = nullptr;
  FormRow* valueRow_ = nullptr;
};

QCoro::Task<std::optional<QString>> showListEntryDialog(QWidget* context, QStringList entries, std::optional<QString> entry,
                                                        std::optional<int> itemMaxLength = std::nullopt,
                                                        ItemValidator itemValidator = {},
                                                        std::optional<QString> valueLabel = std::nullopt);
QCoro::Task<std::optional<QPair<QString, QString>>> showMapEntryForm(QWidget* context, std::optional<QPair<QString, QString>> entry,
                                                                     QSet<QString> existingKeys, int keyMaxLength,
                                                                     int valueMaxLength, bool ignoreKeyCase = false);

struct EditViewConfig {
  QString title;
  std::optional<QString> footer;
  bool isMap = false;
  std::vector<EditEntry> initial;
  std::optional<int> itemMaxLength;  // lists
  ItemValidator itemValidator;       // lists
  int keyMaxLength = 512;            // maps
  int valueMaxLength = 2048;         // maps
  std::function<std::optional<QString>(const EditEntry&)> subtitleOf;  // maps
  // Called with the saved entries; the page then closes.
  std::function<void(const std::vector<EditEntry>&)> onSaved;
};

class EditView : public QWidget {
 public:
  EditView(state::Container& container, EditViewConfig config, QWidget* parent = nullptr);
  ~EditView() override;

  const EditEntries& entries() const { return entries_; }
  QSet<QString> selection() const;
  bool selecting() const { return !selection().isEmpty(); }
  Scaffold* scaffold() const { return scaffold_; }
  orvia::OrviaReorderableListView* list() const { return list_; }
  const QString& pageKey() const { return pageKey_; }

  void handleAdd();
  void handleEdit(const QString& key);
  void handleSelected(const QString& key);
  void handleSelectAll();
  void handleDelete();
  void handleReorder(std::size_t from, std::size_t to);
  void handleReset();
  void handleSave();
  void handleBack();
  // The entries as text in the editor; a valid text left there becomes the entries.
  void handleQuickEdit();
  // The steps after a confirmation, for the dialogs' callers and tests.
  void deleteSelected();
  void applyAdded(EditEntry entry);
  void applyEdited(const QString& key, EditEntry entry);
  void applyReset();
  // A quick edit's result: entries equal to current ones keep them, the rest are new.
  void applyQuickEdit(const std::vector<std::pair<QString, QString>>& pairs);
  void handleRowTap(std::size_t index, QPointF point);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void setSelection(QSet<QString> keys);
  void rebuild();
  state::Container& container_;
  EditViewConfig config_;
  EditEntries entries_;
  QString pageKey_;
  int serial_ = 1;
  Scaffold* scaffold_ = nullptr;
  orvia::NullStatusSwitcher* switcher_ = nullptr;
  orvia::OrviaReorderableListView* list_ = nullptr;
  std::unique_ptr<SelectableRowLook> look_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
  std::unique_ptr<orvia::BackLayerScope> backLayer_;
  std::unique_ptr<orvia::PopGuard> guard_;
  std::optional<QPointF> pressAt_;
  Subscription selectionSub_;
  Lifetime lifetime_;
};

// The list editor's page: `initialItems` as entries; `onSaved` gets the new list.
EditView* ListEditView(state::Container& container, QString title, std::optional<QString> footer, QStringList initialItems,
                       std::optional<int> itemMaxLength, ItemValidator itemValidator,
                       std::function<void(const QStringList&)> onSaved, QWidget* parent = nullptr);
// The map editor's page: pairs in map order; `onSaved` gets the pairs (a later key overwrites).
EditView* MapEditView(state::Container& container, QString title, std::optional<QString> footer,
                      QList<QPair<QString, QString>> initialMap, std::function<void(const QList<QPair<QString, QString>>&)> onSaved,
                      std::function<std::optional<QString>(const EditEntry&)> subtitleOf = {}, QWidget* parent = nullptr);

}  // namespace veldra
