#pragma once
// The body of the editor page: `EditorView` owns the editing and find controllers of one
// document and shows the code editor (or the unavailable state, or a loading cover);
// `FindPanel` is the find and replace bar above the text; `EditorCompletionPopup` lists the
// completion suggestions at the caret.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "editor/yaml_schema.h"
#include "enum/language.h"
#include "orvia_ui/codeedit/code_editor.h"
#include "orvia_ui/theme/color_scheme.h"

namespace orvia {
class CodeScrollbar;
class TextField;
class LabelButton;
}  // namespace orvia

namespace veldra {

// The Atom One table of the scheme's brightness with the editor's own scope choices.
orvia::HighlightTheme editorHighlightTheme(const orvia::ColorScheme& scheme, Language language);
orvia::CodeLanguage codeLanguageOf(Language language);
// The completion of the landed sources for a language and schema, over the editor's text.
orvia::CodeCompletionSource editorCodeCompletion(Language language, EditorSchema schema);

class FindPanel : public QWidget {
 public:
  FindPanel(orvia::FindController* find, bool readOnly, double topInset, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // "3/17", "None", or empty for an empty query.
  QString counterText() const;
  bool showsReplaceRow() const;
  bool wideLayout() const { return wide_; }
  orvia::TextField* findField() const { return findField_; }
  orvia::TextField* replaceField() const { return replaceField_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync();
  void relayout();
  double wideFrom() const;
  orvia::LabelButton* button(const QString& label, const QString& tooltip, std::function<void()> onPressed);

  orvia::FindController* find_;
  bool readOnly_;
  double topInset_;
  bool wide_ = true;
  orvia::TextField* findField_;
  orvia::TextField* replaceField_;
  QWidget* counter_;
  orvia::LabelButton* caseButton_;
  orvia::LabelButton* regexButton_;
  orvia::LabelButton* previous_;
  orvia::LabelButton* next_;
  orvia::LabelButton* replaceMode_ = nullptr;
  orvia::LabelButton* close_;
  orvia::LabelButton* replaceOne_;
  orvia::LabelButton* replaceAll_;
};

class EditorCompletionPopup : public QWidget {
 public:
  EditorCompletionPopup(orvia::SuggestionDetails details, QFont font, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  int rowExtent() const;
  int scrollOffset() const { return offset_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void reveal();
  orvia::SuggestionDetails details_;
  QFont font_;
  QFont detailFont_;
  int offset_ = 0;
};

class EditorView : public QWidget {
 public:
  EditorView(Language language, EditorSchema schema, bool readOnly, orvia::UndoHistory* history, QWidget* parent = nullptr);
  ~EditorView() override;

  // Shows a document: the first creates the controllers, later ones load into the same
  // controller and clear the history. `onReady` runs once per new controller.
  void setDocument(std::shared_ptr<orvia::TextStore> store);
  void setSettled(bool settled);
  void setOnReady(std::function<void()> onReady) { onReady_ = std::move(onReady); }
  void setViewSettings(int fontPixelSize, bool wrap);
  void search(bool replace);

  orvia::CodeEditController* controller() const { return controller_.get(); }
  orvia::FindController* findController() const { return find_.get(); }
  orvia::CodeEditor* codeEditor() const { return editor_; }
  bool unavailable() const { return unavailable_; }
  bool loading() const { return settled_ && !unavailable_ && !controller_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyTheme();

  Language language_;
  EditorSchema schema_;
  bool readOnly_;
  orvia::UndoHistory* history_;
  bool unavailable_ = false;
  bool settled_ = false;
  std::unique_ptr<orvia::CodeEditController> controller_;
  std::unique_ptr<orvia::FindController> find_;
  orvia::CodeEditor* editor_ = nullptr;
  orvia::CodeScrollbar* scrollbar_ = nullptr;  // a child of the editor
  std::function<void()> onReady_;
  int fontPixelSize_ = 14;
  bool wrap_ = false;
};

}  // namespace veldra
