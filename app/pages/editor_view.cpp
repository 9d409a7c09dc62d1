/*
 * Draws and drives the text editor area: colours for code, a find and replace bar, a suggestion
 * list and the view that ties them to the kit's code editor. The view builds its controllers and
 * editor when the first document arrives; settings or theme changes before then are stored or
 * skipped and applied at that point. The editor calls back into the view's builders to create the
 * find panel and the suggestion popup. The find panel keeps no search state: its controls write to
 * the find controller, and the controller's change signal refreshes them.
 */
#include "pages/editor_view.h"

#include "orvia_ui/codeedit/code_scrollbar.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/lists/scrollbar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QWheelEvent>

#include "kelvo_api/kelvo_editor.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/theme/theme.h"

namespace veldra {

namespace {
AppLocalizations texts() { return AppLocalizations(); }

orvia::ColorScheme schemeOf(QWidget* widget) { return orvia::colorSchemeOf(orvia::WidgetThemeContext(widget)); }

}  // namespace

// Starts from the Atom One theme for the scheme's brightness and fills in names by copying styles
// the theme already has under another name. The background is the scheme's surface colour, the
// same one EditorView::paintEvent fills with, so the editor shows no edge against the view.
orvia::HighlightTheme editorHighlightTheme(const orvia::ColorScheme& scheme, Language language) {
  orvia::HighlightTheme theme = scheme.isDark() ? orvia::atomOneDarkTheme() : orvia::atomOneLightTheme();
  auto& s = theme.styles;
  const auto copy = [&s](const char* to, const char* from) { s.insert(QString::fromLatin1(to), s.value(QString::fromLatin1(from))); };
  copy("attr", "name");
  copy("property", "name");
  copy("title.function", "title");
  copy("title.class", "title.class_");
  copy("title.class.inherited", "title.class_");
  copy("variable.language", "built_in");
  // For JSON alone, keywords take the style of literals; in other languages the keyword style
  // stays as the theme has it.
  if (language == Language::json) copy("keyword", "literal");
  s.insert(QStringLiteral("root"), {scheme.onSurface.toQColor()});
  theme.background = scheme.surface.toQColor();
  return theme;
}

// The switch has no default, so a compiler that checks enum switches can report a language added
// later. The return after it covers values outside the enumerators with plain text.
orvia::CodeLanguage codeLanguageOf(Language language) {
  switch (language) {
    case Language::yaml: return orvia::CodeLanguage::yaml;
    case Language::javaScript: return orvia::CodeLanguage::javaScript;
    case Language::json: return orvia::CodeLanguage::json;
    case Language::ini: return orvia::CodeLanguage::ini;
    case Language::xml: return orvia::CodeLanguage::xml;
    case Language::text: return orvia::CodeLanguage::plain;
  }
  return orvia::CodeLanguage::plain;
}

// ---- Find panel ----

FindPanel::FindPanel(orvia::FindController* find, bool readOnly, double topInset, QWidget* parent)
    : QWidget(parent), find_(find), readOnly_(readOnly), topInset_(topInset) {
  const auto t = texts();
  setObjectName(QStringLiteral("findPanel"));
  orvia::TextFieldConfig findConfig;
  findConfig.decoration = orvia::InputDecoration{.hintText = t.search()};
  findConfig.onChanged = [this](const QString& text) { find_->setQuery(text); };
  findConfig.onSubmitted = [this](const QString&) {
    find_->next();
    findField_->activeEditor()->setFocus();
  };
  findField_ = new orvia::TextField(findConfig, this);
  findField_->setText(find_->query());
  // The line edit submits on Shift+Enter too; going back has to be taken before it.
  findField_->editor()->installEventFilter(this);
  orvia::TextFieldConfig replaceConfig;
  replaceConfig.decoration = orvia::InputDecoration{.hintText = t.replace()};
  replaceConfig.onChanged = [this](const QString& text) { find_->setReplacement(text); };
  replaceConfig.onSubmitted = [this](const QString&) {
    // Enter reaches this without going through the replace button, which sync() disables when
    // nothing matches, so the empty case is tested here again.
    if (!find_->matches().empty()) find_->replaceCurrent();
    replaceField_->activeEditor()->setFocus();
  };
  replaceField_ = new orvia::TextField(replaceConfig, this);
  // An empty widget that only reserves a place: relayout() positions it and paintEvent() draws the
  // count inside its geometry.
  counter_ = new QWidget(this);
  caseButton_ = button(QStringLiteral("Aa"), t.matchCase(), [this] { find_->toggleCaseSensitive(); });
  regexButton_ = button(QStringLiteral(".*"), t.regex(), [this] { find_->toggleRegex(); });
  previous_ = button(QStringLiteral("\u2191"), t.previousMatch(), [this] { find_->previous(); });
  next_ = button(QStringLiteral("\u2193"), t.nextMatch(), [this] { find_->next(); });
  // Created only when the text can be edited. In a read-only panel the pointer stays null, so
  // sync(), relayout() and paintEvent() test it before use.
  if (!readOnly_) replaceMode_ = button(t.replace(), t.replace(), [this] { find_->toggleReplaceMode(); });
  close_ = button(QStringLiteral("\u2715"), t.close(), [this] { find_->hide(); });
  replaceOne_ = button(t.replace(), t.replace(), [this] { find_->replaceCurrent(); });
  replaceAll_ = button(t.replaceAll(), t.replaceAll(), [this] { find_->replaceAll(); });
  // Connected after the widgets exist, because sync() touches the fields and buttons without null
  // checks, apart from the mode button. The direct call that follows sets the first state, since
  // no change signal has come yet.
  connect(find_, &orvia::FindController::changed, this, [this] { sync(); });
  sync();
}

orvia::LabelButton* FindPanel::button(const QString& label, const QString& tooltip, std::function<void()> onPressed) {
  auto* b = orvia::makeTextButton(orvia::LabelButtonConfig{.label = label, .onPressed = std::move(onPressed)}, this);
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  return b;
}

// Empty without a query, the "none" text without matches, else position and total. The current
// index counts from zero: index 2 of 12 matches gives "3/12", and no current match is shown as the
// first, "1/12".
QString FindPanel::counterText() const {
  if (find_->query().isEmpty()) return {};
  if (find_->matches().empty()) return texts().none();
  return QStringLiteral("%1/%2").arg(find_->current().value_or(0) + 1).arg(find_->matches().size());
}

bool FindPanel::showsReplaceRow() const { return find_->replaceMode() && !readOnly_; }

// Brings the controls in line with the controller. Replace mode adds a row, so the children are
// placed again and updateGeometry() announces the new size hint.
void FindPanel::sync() {
  // Written only when the texts differ, so a refresh caused by the user's own typing does not
  // reset the field under the cursor.
  if (findField_->text() != find_->query()) findField_->setText(find_->query());
  const bool any = !find_->matches().empty();
  for (orvia::LabelButton* b : {previous_, next_, replaceOne_, replaceAll_}) b->setEnabled(any);
  const auto mark = [](orvia::LabelButton* b, bool on) {
    b->setProperty("selected", on);
    b->setAccessibleDescription(on ? QStringLiteral("on") : QStringLiteral("off"));
  };
  mark(caseButton_, find_->options().caseSensitive);
  mark(regexButton_, find_->options().regex);
  if (replaceMode_) mark(replaceMode_, find_->replaceMode());
  replaceField_->setVisible(showsReplaceRow());
  replaceOne_->setVisible(showsReplaceRow());
  replaceAll_->setVisible(showsReplaceRow());
  relayout();
  update();
  updateGeometry();
}

// The height must agree with relayout(): rows of 44 with gaps of 8, plus 8 above and below. A
// narrow panel in replace mode has three rows, 16 + 132 + 16 = 164 plus the top inset. A panel
// without a width yet is measured as wide.
QSize FindPanel::sizeHint() const {
  const int row = 44;
  const bool wide = width() <= 0 || width() >= wideFrom();
  int rows = wide ? (showsReplaceRow() ? 2 : 1) : (showsReplaceRow() ? 3 : 2);
  return QSize(400, static_cast<int>(topInset_) + 16 + rows * row + (rows - 1) * 8);
}

// Places the children by hand. A wide panel has field and buttons on one row, with replace below;
// a narrow one moves the buttons to their own second row and replace to a third. The replace row
// is placed only when shown, so sync() has to call this after the mode changes.
void FindPanel::relayout() {
  const int w = width();
  wide_ = w >= wideFrom();
  const int top = static_cast<int>(topInset_) + 8;
  const int left = 16, right = w - 16;
  const int row = 44;
  const int buttonW = 40;
  int x = right;
  // Places the buttons from the right edge inwards and leaves x at the left edge of the group,
  // which the wide layout uses to end the find field. With width 500 and no mode button, right is
  // 484, x ends at 356 and the field stops at 348.
  const auto placeBar = [&](int y) {
    x = right;
    close_->setGeometry(x - buttonW, y + 2, buttonW, row - 4);
    x -= buttonW + 8;
    if (replaceMode_) {
      const int rw = std::max(72, replaceMode_->sizeHint().width());
      replaceMode_->setGeometry(x - rw, y + 2, rw, row - 4);
      x -= rw + 8;
    }
    next_->setGeometry(x - buttonW, y + 2, buttonW, row - 4);
    x -= buttonW;
    previous_->setGeometry(x - buttonW, y + 2, buttonW, row - 4);
    x -= buttonW;
  };
  const int toggles = 2 * 36 + 2 + 56;  // two toggles and the counter
  if (wide_) {
    placeBar(top);
    const int fieldRight = x - 8;
    findField_->setGeometry(left, top, std::max(80, fieldRight - left), row);
    // The toggles and the counter lie over the right end of the find field. Counting back from
    // fieldRight: regex 36, a gap of 2, case 36, then the counter's 56, which makes the 130 in
    // toggles.
    regexButton_->setGeometry(fieldRight - 36, top + 4, 36, row - 8);
    caseButton_->setGeometry(fieldRight - 74, top + 4, 36, row - 8);
    counter_->setGeometry(fieldRight - toggles, top, 56, row);
    if (showsReplaceRow()) {
      const int y = top + row + 8;
      const int aw = std::max(80, replaceAll_->sizeHint().width()), ow = std::max(72, replaceOne_->sizeHint().width());
      replaceAll_->setGeometry(right - aw, y + 2, aw, row - 4);
      replaceOne_->setGeometry(right - aw - 8 - ow, y + 2, ow, row - 4);
      replaceField_->setGeometry(left, y, std::max(80, fieldRight - left), row);
    }
  } else {
    findField_->setGeometry(left, top, right - left, row);
    regexButton_->setGeometry(right - 40, top + 4, 36, row - 8);
    caseButton_->setGeometry(right - 78, top + 4, 36, row - 8);
    counter_->setGeometry(right - toggles - 4, top, 56, row);
    placeBar(top + row + 8);
    if (showsReplaceRow()) {
      const int y = top + 2 * (row + 8);
      const int aw = std::max(80, replaceAll_->sizeHint().width()), ow = std::max(72, replaceOne_->sizeHint().width());
      replaceAll_->setGeometry(right - aw, y + 2, aw, row - 4);
      replaceOne_->setGeometry(right - aw - 8 - ow, y + 2, ow, row - 4);
      // The 16 is two gaps of 8, between field, single replace and replace all. At width 400 with
      // buttons of 80 and 72 the field gets 384 - 80 - 72 - 16 - 16 = 200 and ends at 216, 8
      // before the next button at 224.
      replaceField_->setGeometry(left, y, std::max(60, right - aw - ow - 16 - left), row);
    }
  }
  // These overlap the find field, so they have to stay above it in the stacking order to be seen
  // and clicked.
  for (QWidget* wdg : {static_cast<QWidget*>(caseButton_), static_cast<QWidget*>(regexButton_), counter_}) wdg->raise();
}

// Larger text needs the room in proportion: the table from 440 × the text scale.
double FindPanel::wideFrom() const { return 440 * orvia::textScaleOf(this); }

void FindPanel::resizeEvent(QResizeEvent*) { relayout(); }

void FindPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const orvia::ColorScheme scheme = schemeOf(this);
  p.fillRect(rect(), orvia::colorOf(orvia::SurfaceLevel::page, scheme).toQColor());
  // The raised surface behind the rows.
  const QRectF rows = QRectF(8, topInset_ + 4, width() - 16, height() - topInset_ - 8);
  QPainterPath path;
  path.addRoundedRect(rows, 14, 14);
  p.fillPath(path, orvia::colorOf(orvia::SurfaceLevel::card, scheme).toQColor());
  // The counter and the toggles' "on" marks.
  const QString counter = counterText();
  if (!counter.isEmpty()) {
    QFont f = font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(scheme.onSurfaceVariant.toQColor());
    p.drawText(counter_->geometry(), Qt::AlignVCenter | Qt::AlignRight, counter);
  }
  for (orvia::LabelButton* b : {caseButton_, regexButton_, replaceMode_}) {
    if (!b || !b->property("selected").toBool() || !b->isVisible()) continue;
    QPainterPath mark;
    mark.addRoundedRect(QRectF(b->geometry()).adjusted(2, 2, -2, -2), 8, 8);
    p.fillPath(mark, scheme.primaryContainer.toQColor());
  }
}

// Installed on the find field's line edit only. Returning true swallows Shift+Enter, so the
// field's submit handler does not also run and step forward again.
bool FindPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)) {
      find_->previous();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Receives keys that the focused child did not accept, so Escape closes the search from the
// panel's fields or buttons as long as they pass it on.
void FindPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    find_->hide();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ShiftModifier)) {
    find_->previous();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- Completion popup ----

namespace {

// Suggestion texts laid out once: each keystroke opens a new popup over mostly the same
// labels, and shaping them again on every paint made typing with the popup open slow.
struct ShapedText {
  double advance = 0;
  QStaticText text;
};

// The returned reference points into the hash and holds only until the next call that adds an
// entry, since adding can move or clear the contents. Use it before asking for another text. The
// cache is static and has no lock, so it belongs to one thread.
const ShapedText& shapedText(const QString& text, const QFont& font) {
  static QHash<QString, ShapedText> cache;
  // The separator keeps font key and text apart, so two different pairs do not run together into
  // the same key.
  const QString key = font.key() + QChar(0x1f) + text;
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  // Empties the whole cache instead of tracking age; texts still in use are shaped again on their
  // next lookup.
  if (cache.size() > 2048) cache.clear();
  ShapedText shaped;
  shaped.advance = QFontMetricsF(font).horizontalAdvance(text);
  shaped.text.setText(text);
  shaped.text.setTextFormat(Qt::PlainText);
  shaped.text.setPerformanceHint(QStaticText::AggressiveCaching);
  // Lays the text out ahead of drawing. The work is reused only if the painter later has the same
  // font and a matching transform; otherwise QStaticText does the layout again.
  shaped.text.prepare(QTransform(), font);
  return *cache.insert(key, std::move(shaped));
}

// Draws `text` in `box`, cut with an ellipsis when wider, at the box's left or right.
void drawRowText(QPainter& p, const QRectF& box, const QString& text, const QFont& font, bool right) {
  const ShapedText& whole = shapedText(text, font);
  QStaticText cut;
  const QStaticText* shown = &whole.text;
  // The small tolerance keeps rounding in the width from cutting a text that just fits.
  if (whole.advance > box.width() + 0.01) {
    cut.setText(QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
    cut.setTextFormat(Qt::PlainText);
    cut.prepare(QTransform(), font);
    shown = &cut;
  }
  const QSizeF size = shown->size();
  const double x = right ? box.right() - size.width() : box.left();
  p.drawStaticText(QPointF(x, box.center().y() - size.height() / 2), *shown);
}

}  // namespace

EditorCompletionPopup::EditorCompletionPopup(orvia::SuggestionDetails details, QFont font, QWidget* parent)
    : QWidget(parent), details_(std::move(details)), font_(std::move(font)) {
  setObjectName(QStringLiteral("editorCompletionPopup"));
  detailFont_ = font_;
  detailFont_.setPixelSize(static_cast<int>(std::round(0.85 * (font_.pixelSize() > 0 ? font_.pixelSize() : 14))));
  setCursor(Qt::PointingHandCursor);
}

// Twice the font size plus 4, with 14 standing in when the font has no pixel size: 14 px gives
// rows of 32. Size hint, scrolling, painting and hit testing share this value and have to keep
// doing so.
int EditorCompletionPopup::rowExtent() const { return 2 * (font_.pixelSize() > 0 ? font_.pixelSize() : 14) + 4; }

QSize EditorCompletionPopup::sizeHint() const {
  // Measured: the widest label and detail with their gaps, clamped by the caret layout.
  double widest = 0;
  for (const orvia::CodeSuggestion& s : details_.suggestions) {
    double w = std::ceil(shapedText(s.label, font_).advance);
    if (!s.detail.isEmpty()) w += 16 + std::ceil(shapedText(s.detail, detailFont_).advance);
    widest = std::max(widest, w);
  }
  // The 36 is the row's inset of 8 plus the text's inset of 10, on both sides; paintEvent()
  // subtracts the same amount. Label 80 and detail 50 give 80 + 16 + 50 + 36 = 182, which leaves
  // the detail exactly 50 when painted.
  const int width = std::max(160, static_cast<int>(widest) + 36);
  const int height = static_cast<int>(details_.suggestions.size()) * rowExtent() + 12;
  return QSize(width, height);
}

void EditorCompletionPopup::resizeEvent(QResizeEvent*) { reveal(); }

// Scrolls by the least amount that shows the selected row. With rows of 32, height 172, ten rows
// and offset 0, selecting index 7 gives 224 + 32 + 12 - 172 = 96, which puts the row's end 6 above
// the bottom edge. Without a selection the offset is left alone.
void EditorCompletionPopup::reveal() {
  if (!details_.selected) return;
  const int extent = rowExtent();
  const int rowTop = *details_.selected * extent;
  const int target = std::max(std::min(rowTop, offset_), rowTop + extent + 12 - height());
  const int maxOffset = std::max(0, static_cast<int>(details_.suggestions.size()) * extent + 12 - height());
  offset_ = std::clamp(target, 0, maxOffset);
}

void EditorCompletionPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const orvia::ColorScheme scheme = schemeOf(this);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 16, 16);
  p.fillPath(shape, orvia::colorOf(scheme.isDark() ? orvia::SurfaceLevel::block : orvia::SurfaceLevel::card, scheme).toQColor());
  p.setPen(QPen(scheme.outlineVariant.toQColor(), 1));
  p.drawPath(shape);
  // Rows stand 8 px inside the sides, so a band 3 px in from the top and bottom keeps them
  // inside the rounded corners; a rectangle clip keeps the text off the slow path-clip route.
  p.setClipRect(QRectF(0, 3, width(), height() - 6));
  const int extent = rowExtent();
  const double room = std::max(0, width() - 36);
  for (int i = 0; i < static_cast<int>(details_.suggestions.size()); ++i) {
    const double top = 6 + i * extent - offset_;
    if (top + extent < 0 || top > height()) continue;
    const orvia::CodeSuggestion& s = details_.suggestions[static_cast<size_t>(i)];
    const bool selected = details_.selected == i;
    const QRectF row(8, top + 2, width() - 16, extent - 4);
    if (selected) {
      QPainterPath r;
      r.addRoundedRect(row, 8, 8);
      p.fillPath(r, scheme.primaryContainer.toQColor());
    }
    const double labelWidth = std::min(std::ceil(shapedText(s.label, font_).advance), room);
    p.setFont(font_);
    p.setPen((selected ? scheme.onPrimaryContainer : scheme.onSurface).toQColor());
    drawRowText(p, QRectF(row.left() + 10, row.top(), labelWidth, row.height()), s.label, font_, false);
    // The label has priority: the detail gets what is left after a gap of 16 and is dropped when
    // nothing remains. In a popup 200 wide the room is 164, so a label of 150 leaves no space for
    // it.
    if (!s.detail.isEmpty() && room - labelWidth > 16) {
      const double w = room - labelWidth - 16;
      p.setFont(detailFont_);
      p.setPen((selected ? scheme.onPrimaryContainer : scheme.onSurfaceVariant).toQColor());
      drawRowText(p, QRectF(row.right() - 10 - w, row.top(), w, row.height()), s.detail, detailFont_, true);
    }
  }
}

void EditorCompletionPopup::mousePressEvent(QMouseEvent* event) {
  // Inverse of the row position in paintEvent(). With rows of 32 and no scrolling, y = 80 gives 74
  // / 32, index 2. The cast truncates towards zero, so a press in the 6 px above the first row
  // still picks it.
  const int index = static_cast<int>((event->position().y() - 6 + offset_) / rowExtent());
  if (index >= 0 && index < static_cast<int>(details_.suggestions.size()) && details_.select) details_.select(index);
}

void EditorCompletionPopup::wheelEvent(QWheelEvent* event) {
  const int maxOffset = std::max(0, static_cast<int>(details_.suggestions.size()) * rowExtent() + 12 - height());
  // A usual wheel notch reports 120, which scrolls 30 px; a positive delta moves back towards the
  // first row.
  offset_ = std::clamp(offset_ - event->angleDelta().y() / 4, 0, maxOffset);
  update();
}

// ---- Editor view ----

EditorView::EditorView(Language language, EditorSchema schema, bool readOnly, orvia::UndoHistory* history, QWidget* parent)
    : QWidget(parent), language_(language), schema_(schema), readOnly_(readOnly), history_(history) {
  setObjectName(QStringLiteral("editorView"));
  // Asked once, at construction. While this is set, setDocument() ignores documents and
  // paintEvent() shows the message instead.
  unavailable_ = !kelvo::editorNativeReady();
}

// The editor holds raw pointers to both controllers. Left to QWidget it would be deleted as a
// child only after the members were gone, so it is deleted here first.
EditorView::~EditorView() {
  // The find controller goes before the editing controller it is bound to.
  delete editor_;
  find_.reset();
  controller_.reset();
}

void EditorView::setDocument(std::shared_ptr<orvia::TextStore> store) {
  if (unavailable_ || !store) return;
  // A later document goes into the existing controller, so editor, find controller and callbacks
  // stay as they are. The undo history is cleared, or undo could reach back into the previous
  // text. onReady_ is not called on this path.
  if (controller_) {
    controller_->load(std::move(store));
    if (history_) history_->clear();
    return;
  }
  controller_ = std::make_unique<orvia::CodeEditController>();
  controller_->setIndentWidth(2);
  controller_->setUndoHistory(history_);
  controller_->load(std::move(store));
  find_ = std::make_unique<orvia::FindController>(controller_.get());
  editor_ = new orvia::CodeEditor(controller_.get(), find_.get(), this);
  editor_->setObjectName(QStringLiteral("codeEditor"));
  editor_->setLanguage(codeLanguageOf(language_));
  editor_->setReadOnly(readOnly_);
  if (!readOnly_) editor_->setCompletionSource(editorCodeCompletion(language_, schema_));
  // The text starts under the bar; with the find panel open the panel takes the bar's inset.
  const auto pad = [this] {
    if (!editor_) return;
    const bool open = find_ && find_->isOpen();
    editor_->setInnerPadding(QMarginsF(0, open ? 8 : orvia::appBarInsetOf(this), 16, 8));
  };
  connect(find_.get(), &orvia::FindController::changed, this, pad);
  pad();
  const bool readOnly = readOnly_;
  // Captures the flag by value, so the builder does not depend on the view. The inset is read when
  // the panel is built.
  editor_->setFindPanelBuilder([readOnly](orvia::FindController* find, QWidget* parent) -> QWidget* {
    return new FindPanel(find, readOnly, orvia::appBarInsetOf(parent), parent);
  });
  // The font is read when a popup opens, so a changed text size applies to the next popup.
  editor_->setSuggestionPopupBuilder([this](QWidget* parent, const orvia::SuggestionDetails& details) -> QWidget* {
    return new EditorCompletionPopup(details, editor_->textFont(), parent);
  });
  // The kit's floating scrollbar in place of the editor's own, its pill naming the top line.
  scrollbar_ = new orvia::CodeScrollbar(editor_);
  controller_->onClipboardFailure = [self = QPointer<EditorView>(this)] {
    if (self) manager::dialogs().showBanner(texts().clipboardWriteFailed(), orvia::BannerLevel::error);
  };
  // Applies what was stored while no editor existed. This and applyTheme() come after the
  // scrollbar is made, because applyTheme() colours it too.
  setViewSettings(fontPixelSize_, wrap_);
  applyTheme();
  editor_->setGeometry(rect());
  editor_->show();
  editor_->setFocus();
  update();
  // Queued so that the callback runs from the event loop, after setDocument() has returned to its
  // caller. By then the view may be gone or the callback removed, so both are tested again.
  if (onReady_) {
    QPointer<EditorView> self(this);
    QMetaObject::invokeMethod(this, [self] {
      if (self && self->onReady_) self->onReady_();
    }, Qt::QueuedConnection);
  }
}

void EditorView::setSettled(bool settled) {
  settled_ = settled;
  update();
}

void EditorView::setViewSettings(int fontPixelSize, bool wrap) {
  // Stored before the editor check, so values set ahead of the first document are kept for
  // setDocument() to apply.
  fontPixelSize_ = fontPixelSize;
  wrap_ = wrap;
  if (!editor_) return;
  QFont font(QStringLiteral("JetBrains Mono"));
  font.setStyleHint(QFont::Monospace);
  // The first family draws the code; the emoji families are fallbacks for characters it lacks.
  font.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Twemoji"), QStringLiteral("Noto Color Emoji")});
  font.setPixelSize(fontPixelSize);
  editor_->setTextFont(font);
  QFont gutter = this->font();
  gutter.setPixelSize(12);
  editor_->setGutterFont(gutter);
  editor_->setWordWrap(wrap);
}

// Does nothing before the first document. A read-only view opens plain search even when replace is
// asked for. The panel is looked up after show(), and focus goes to the find field in both modes.
void EditorView::search(bool replace) {
  if (!find_) return;
  find_->show(replace && !readOnly_);
  if (editor_ && editor_->findPanel()) {
    if (auto* panel = dynamic_cast<FindPanel*>(editor_->findPanel())) panel->findField()->activeEditor()->setFocus();
  }
}

void EditorView::applyTheme() {
  if (!editor_) return;
  const orvia::ColorScheme scheme = schemeOf(this);
  editor_->setTheme(editorHighlightTheme(scheme, language_));
  editor_->setSelectionColours(scheme.primary.toQColor(), orvia::textSelectionColorOf(scheme));
  if (scrollbar_) {
    const bool dark = scheme.isDark();
    scrollbar_->bar()->setColours(dark ? scheme.surfaceContainerHighest.toQColor() : scheme.surface.toQColor(),
                                  scheme.onSurface.toQColor(), scheme.onSurfaceVariant.toQColor(), scheme.shadow.toQColor());
    scrollbar_->bar()->scrollbar().setDark(dark);
  }
}

// The colours are handed to the editor and scrollbar as fixed values, so they have to be set again
// when the palette or style changes.
void EditorView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyTheme();
  QWidget::changeEvent(event);
}

void EditorView::resizeEvent(QResizeEvent*) {
  if (editor_) editor_->setGeometry(rect());
}

void EditorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const orvia::ColorScheme scheme = schemeOf(this);
  p.fillRect(rect(), scheme.surface.toQColor());
  if (unavailable_) {
    const auto t = texts();
    p.setPen(scheme.onSurface.toQColor());
    QFont f = font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    // The two rectangles are shifted in opposite directions to stack the centred lines: in a view
    // 400 high the title centres at 188 and the detail at 216.
    p.drawText(rect().adjusted(16, 0, -16, -24), Qt::AlignCenter, t.editorUnavailable());
    f.setPixelSize(14);
    f.setBold(false);
    p.setFont(f);
    p.setPen(scheme.onSurfaceVariant.toQColor());
    p.drawText(rect().adjusted(16, 32, -16, 0), Qt::AlignCenter, QStringLiteral("Bad state: KelvoLib is not initialized"));
  }
}

}  // namespace veldra
