// Code editor: YAML and JavaScript with highlighting, line numbers, a selection, find matches
// and word wrap, in the Atom One colours of the look's brightness; the long YAML document has
// the floating scrollbar, held so that its pill names the top line.
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "orvia_ui/codeedit/code_editor.h"
#include "orvia_ui/codeedit/code_scrollbar.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Shows two code editors side by side, each built from an undo history, a text controller and a
// find controller. The constructor makes both panes through one helper, sets a selection on the
// left and a search on the right, and then applies the colours. Every resize scrolls the YAML pane
// deep into its text and presses the scrollbar thumb without letting go. Colours come from the
// current look and are pushed again when it changes.
const char* kYaml =
    "# Profile\n"
    "mixed-port: 7890\n"
    "allow-lan: true\n"
    "mode: rule\n"
    "log-level: info\n"
    "dns:\n"
    "  enable: true\n"
    "  nameserver:\n"
    "    - 223.5.5.5\n"
    "    - \"https://dns.example/dns-query\"\n"
    "proxies: &list\n"
    "  - {name: a, type: ss, port: 443}\n"
    "rules:\n"
    "  - DOMAIN-SUFFIX,example.com,DIRECT\n"
    "  - MATCH,PROXY # the rest\n"
    "script: |\n"
    "  const x = 1\n";

const char* kScript =
    "// Rewrites the profile before the core runs it.\n"
    "const main = (config) => {\n"
    "  const groups = config['proxy-groups'] ?? [];\n"
    "  for (const group of groups) {\n"
    "    if (/auto/i.test(group.name)) group.interval = 300;\n"
    "  }\n"
    "  /* a comment over\n"
    "     two lines */\n"
    "  console.log(`groups: ${groups.length}`);\n"
    "  return config;\n"
    "}\n";

class CodeEditorPage : public LookedWidget {
 public:
  explicit CodeEditorPage(QWidget* parent) : LookedWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 72, 16, 16);
    row->setSpacing(16);
    // The 17 sample lines, this heading and 600 generated entries make 618 lines, enough to scroll
    // far. kYaml has to end in a line break, or the heading would join its last line. Numbers are
    // padded with zeros to three digits, so 7 gives group-007.
    QString yaml = QString::fromLatin1(kYaml) + QStringLiteral("proxy-groups:\n");
    for (int i = 1; i <= 600; ++i)
      yaml += QStringLiteral("  - {name: group-%1, type: select, proxies: [a]}\n").arg(i, 3, 10, QChar(u'0'));
    yaml_ = addEditor(row, yaml, CodeLanguage::yaml, false);
    scrollbar_ = new CodeScrollbar(yaml_.editor);
    script_ = addEditor(row, QString::fromLatin1(kScript), CodeLanguage::javaScript, true);
    // A selection on the left, find matches on the right.
    yaml_.controller->setSelection({{5, 0}, {7, 5}});
    script_.find->show(false);
    script_.find->setQuery(QStringLiteral("groups"));
    script_.controller->setCaret({4, 12});
    script_.editor->scrollToLine(0);
    // Called by hand because the base constructor cannot reach this override. It dereferences both
    // editors and the scrollbar, so it has to come after they are made.
    lookChanged();
  }

 protected:
  void lookChanged() override {
    const GalleryLook look = this->look();
    for (Pane* pane : {&yaml_, &script_}) {
      pane->editor->setTheme(look.scheme().isDark() ? atomOneDarkTheme() : atomOneLightTheme());
      pane->editor->setSelectionColours(look.primary(), QColor(look.primary().red(), look.primary().green(), look.primary().blue(), 70));
    }
    scrollbar_->bar()->setColours(look.dark ? look.scheme().surfaceContainerHighest.toQColor() : look.surface(), look.onSurface(),
                                  look.onSurfaceVariant(), look.scheme().shadow.toQColor());
    scrollbar_->bar()->scrollbar().setDark(look.dark);
  }
  // Runs again at each new size, since the place of the thumb depends on the height. Qt lets the
  // layout place the editors before this handler is called, so the scroll works on the new
  // geometry.
  void resizeEvent(QResizeEvent* event) override {
    LookedWidget::resizeEvent(event);
    // A place deep in the document, with the thumb held so that the pill shows.
    yaml_.editor->scrollToLine(200);
    Scrollbar& bar = scrollbar_->bar()->scrollbar();
    bar.setAlwaysShowThumb(true);
    // Four pixels in from the right edge, at the middle of the thumb, which is read after the
    // scroll has moved it. No release follows, so the thumb stays held.
    bar.pressAt(QPointF(scrollbar_->bar()->width() - 4, bar.thumb().center()));
    // The cast gives null on a live clock, so frames are pumped by hand just for the fake one.
    if (auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(this))) {
      for (int i = 0; i < 12; ++i) fake->pump();
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Code editor"),
                    QStringLiteral("YAML with a selection and the floating scrollbar · JavaScript with word wrap and find matches"));
  }

 private:
  // Plain pointers to objects parented to the page, which deletes them; copying a Pane copies none
  // of them.
  struct Pane {
    UndoHistory* history = nullptr;
    CodeEditController* controller = nullptr;
    FindController* find = nullptr;
    CodeEditor* editor = nullptr;
  };
  Pane addEditor(QHBoxLayout* row, const QString& text, CodeLanguage language, bool wrap) {
    Pane pane;
    pane.history = new UndoHistory(this);
    pane.controller = new CodeEditController(this);
    // The history is attached before the text is loaded, and the editor comes last because it is
    // built from the two controllers.
    pane.controller->setUndoHistory(pane.history);
    pane.controller->load(std::make_shared<LineTextStore>(text));
    pane.find = new FindController(pane.controller, this);
    pane.editor = new CodeEditor(pane.controller, pane.find, this);
    pane.editor->setLanguage(language);
    pane.editor->setWordWrap(wrap);
    pane.editor->setInnerPadding(QMarginsF(0, 8, 16, 8));
    // Equal stretch shares the row: 1000 px less two margins and a gap of 16 each leaves 476 px
    // for each pane.
    row->addWidget(pane.editor, 1);
    return pane;
  }
  Pane yaml_;
  Pane script_;
  CodeScrollbar* scrollbar_ = nullptr;
};

}  // namespace

ORVIA_GALLERY_PAGE(codeeditor, "Code editor", "Text input", QSize(1000, 480),
                   [](QWidget* parent) { return new CodeEditorPage(parent); });

}  // namespace orvia::gallery
