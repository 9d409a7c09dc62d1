#pragma once
// The application's one full-screen text editor. The page never reads or writes files: the
// caller hands in a text or a document loader and gets the edited content through its save and
// leave callbacks, which also decide whether the page closes.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "editor/yaml_schema.h"
#include "enum/language.h"
#include "kelvo_api/kelvo_editor.h"
#include "orvia_ui/codeedit/text_store.h"
#include "orvia_ui/navigation/route_future.h"
#include "lifetime/lifetime.h"
#include "state/container/provider.h"

namespace orvia {
class PopGuard;
class TextField;
class UndoHistory;
}  // namespace orvia

namespace veldra {

class EditorView;
class Scaffold;

// The edited content as the callbacks read it; valid while the page exists.
class EditorContent {
 public:
  explicit EditorContent(std::function<QString()> text) : text_(std::move(text)) {}
  QString readText() const { return text_(); }
  QByteArray readBytes() const { return text_().toUtf8(); }

 private:
  std::function<QString()> text_;
};

using EditorDocumentLoader = std::function<QCoro::Task<std::shared_ptr<orvia::TextStore>>()>;

struct EditorPageConfig {
  QString title;
  std::optional<QString> text;
  // Takes precedence over `text`; a loader that yields nothing closes the page.
  EditorDocumentLoader loadDocument;
  Language language = Language::yaml;
  EditorSchema schema = EditorSchema::config;
  bool titleEditable = false;
  // Applied once to the loaded text, as one undoable edit.
  std::function<QString(const QString&)> edit;
  std::function<QCoro::Task<void>(QWidget* context, QString title, EditorContent content)> onSave;
  // Asked when the user leaves a dirty page; true lets it close.
  std::function<QCoro::Task<bool>(QWidget* context, QString title, EditorContent content)> onPop;
  // None: read-only exactly when there is no `onSave`.
  std::optional<bool> readOnly;
};

struct EditorBarState {
  bool canRedo = false;
  bool canUndo = false;
  bool dirty = false;
  bool operator==(const EditorBarState&) const = default;
};

// A document of a text: the native rope when the library is loaded, else plain lines.
std::shared_ptr<orvia::TextStore> makeTextDocument(const QString& text);
// A document over a native rope.
std::shared_ptr<orvia::TextStore> makeRopeDocument(kelvo::RopeBridge rope);
// A document of a file's bytes, decoded off the UI thread; bytes that are not UTF-8 fail the
// open (the page then shows the failure instead of a document).
QCoro::Task<std::shared_ptr<orvia::TextStore>> textDocumentFromBytes(QByteArray bytes);

class EditorPage : public QWidget {
 public:
  EditorPage(state::Container& container, EditorPageConfig config, QWidget* parent = nullptr);
  ~EditorPage() override;

  bool readOnly() const { return readOnly_; }
  bool isDirty() const;
  EditorBarState barState() const { return bar_; }
  bool saving() const { return saving_; }
  bool hasSaveAction() const { return bool(config_.onSave); }
  QString titleText() const { return title_; }
  void setTitleText(const QString& title);
  EditorView* view() const { return view_; }
  Scaffold* scaffold() const { return scaffold_; }

  void save();
  void search(bool replace);
  // The pop guard's question: may the page close now?
  orvia::RouteFuture<bool> handlePop();
  // Called once the routes carrying the page have finished their transitions.
  void didSettleRoute();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<void> open(EditorDocumentLoader loader);
  QCoro::Task<void> runSave();
  QCoro::Task<void> askPop(orvia::RouteFuture<bool> answer);
  void show(std::shared_ptr<orvia::TextStore> document);
  void handleReady();
  void syncBarState();
  void rebuildBar();
  void closeSelf();
  EditorContent content();

  state::Container& container_;
  EditorPageConfig config_;
  bool readOnly_ = false;
  QString title_;
  orvia::UndoHistory* history_;
  EditorView* view_;
  Scaffold* scaffold_ = nullptr;
  orvia::PopGuard* guard_ = nullptr;
  QPointer<orvia::TextField> titleField_;
  std::shared_ptr<orvia::TextStore> pending_;
  int openGeneration_ = 0;
  bool saving_ = false;
  bool settled_ = false;
  // A load that failed before the page's route settled closes the page then.
  bool closePending_ = false;
  bool started_ = false;
  EditorBarState bar_;
  Subscription settings_;
  Lifetime lifetime_;
};

}  // namespace veldra
