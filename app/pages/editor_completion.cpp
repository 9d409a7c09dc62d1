// The landed completion sources behind the code editor's completion hook.
#include "pages/rope_text_store.h"
#include "editor/completion_matcher.h"
#include "kelvo_api/kelvo_lib.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"

namespace veldra {

namespace {
// The editor's lines as completion reads them.
class StoreLines final : public DocumentLines {
 public:
  // Keeps a reference only, so the store must outlive this reader.
  explicit StoreLines(const orvia::TextStore& store) : store_(store) {}
  int lineCount() const override { return store_.lineCount(); }
  QString line(int index) const override { return store_.line(index); }

 private:
  const orvia::TextStore& store_;
};
}  // namespace

// Chooses the store by whether the kelvo library is initialized at the time of the call: a rope
// document if so, otherwise a plain line store.
std::shared_ptr<orvia::TextStore> makeTextDocument(const QString& text) {
  if (kelvo::isKelvoLibInitialized()) return makeRopeDocument(kelvo::RopeBridge::create(text));
  return std::make_shared<orvia::LineTextStore>(text);
}

std::shared_ptr<orvia::TextStore> makeRopeDocument(kelvo::RopeBridge rope) {
  return std::make_shared<RopeTextStore>(std::move(rope));
}

// Gives an empty function when the language and schema have no source. Otherwise the returned
// function holds its own copy of the source and builds a fresh request from the caret on every
// call.
orvia::CodeCompletionSource editorCodeCompletion(Language language, EditorSchema schema) {
  const std::optional<CompletionSource> source = editorCompletionSource(language, schema);
  if (!source) return {};
  return [source = *source](const orvia::CodeEditController& editor) -> std::optional<orvia::CodeCompletion> {
    const orvia::TextPos caret = editor.selection().caret;
    std::optional<Completion> completion;
    if (const auto* rope = dynamic_cast<const RopeTextStore*>(&editor.store())) {
      // The rope document remembers its edits, so sources re-read only changed lines.
      completion = source(rope->document().request(caret.line, caret.column));
    } else {
      const StoreLines lines(editor.store());
      // A plain store has no edit record, so the edit lookup answers nullopt for every revision.
      // `lines` lives on the stack, so the request is good only during this call.
      completion = source(CompletionRequest{lines, editor.revision(), [](qint64) { return std::optional<LineEdit>(); },
                                            caret.line, editor.line(caret.line), caret.column, {}});
    }
    if (!completion) return std::nullopt;
    orvia::CodeCompletion out{completion->prefix, {}};
    // A suggestion without a detail gets an empty string.
    for (const Suggestion& s : completion->suggestions) out.suggestions.push_back({s.label, s.detail.value_or(QString()), s.snippet});
    return out;
  };
}

}  // namespace veldra
