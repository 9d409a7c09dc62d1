// Text fields in their states: hint only, text with a counter, over the limit, with an error
// text, disabled, in the filled look; the search field empty and with text; the secret field,
// obscured and revealed over three lines; a hint wrapped over the field's lines; selectable
// text with a bold and a coloured run and a selection; a selection area over a label; the
// input dialog with a long address.
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include "orvia_ui/textinput/selection_area.h"
#include "orvia_ui/textinput/text_fields.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Lays out text inputs in a grid of two columns, each under a caption, with the input dialog
// across both at the bottom. The constructor creates and fills the widgets, and row moves on by
// two after each pair, one line for captions and one for widgets. Colours that the page sets
// itself come from restyle(), which runs once at the end of construction and again whenever the
// watched look changes. It therefore needs the members that point to the filled host, the note and
// the selectable text to be set first.
class TextInputPage : public QWidget {
 public:
  explicit TextInputPage(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    int row = 0;
    auto add = [&](int column, const char* caption, QWidget* w) {
      auto* label = new QLabel(QString::fromLatin1(caption), this);
      // restyle() finds the captions by this name, which keeps it off the other labels on the
      // page.
      label->setObjectName(QStringLiteral("caption"));
      grid->addWidget(label, row, column);
      // Fields of one row line up by their tops, whatever subtext each shows below.
      grid->addWidget(w, row + 1, column, Qt::AlignTop);
    };
    auto field = [this](std::optional<int> maxLength, const QString& text, std::function<void(InputDecoration&)> tweak,
                        std::optional<bool> enabled = std::nullopt) {
      TextFieldConfig c;
      c.decoration = InputDecoration{};
      c.decoration->hintText = QStringLiteral("Profile name");
      c.maxLength = maxLength;
      c.enabled = enabled;
      // Callers with nothing to change pass nullptr, which makes an empty function; calling that
      // would throw.
      if (tweak) tweak(*c.decoration);
      auto* f = new TextField(c, this);
      f->setText(text);
      return f;
    };
    add(0, "Hint", field(std::nullopt, QString(), nullptr));
    // The literal holds UTF-8 bytes, so it needs fromUtf8; fromLatin1 would turn each byte into a
    // character of its own.
    add(1, "Counter", field(20, QString::fromUtf8("Home \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA e\xCC\x81"), nullptr));
    row += 2;
    // The text has 15 characters against a limit of 5.
    add(0, "Over the limit", field(5, QStringLiteral("Too long a name"), nullptr));
    add(1, "Error text", field(std::nullopt, QStringLiteral("http//"), [](InputDecoration& d) {
          d.errorText = QStringLiteral("Enter a full address");
          d.suffixText = QStringLiteral(".yaml");
        }));
    row += 2;
    add(0, "Disabled", field(std::nullopt, QStringLiteral("Read only here"), nullptr, false));
    auto* filledHost = new QWidget(this);
    filledHost_ = filledHost;
    auto* filledLayout = new QGridLayout(filledHost);
    filledLayout->setContentsMargins(0, 0, 0, 0);
    TextFieldConfig fc;
    fc.decoration = InputDecoration{};
    fc.decoration->hintText = QStringLiteral("Filled");
    // A child of the host and not of the page, because restyle() sets the filled decoration theme
    // on the host alone; the other fields keep their own look.
    auto* filled = new TextField(fc, filledHost);
    filled->setText(QStringLiteral("Filled look"));
    filledLayout->addWidget(filled);
    add(1, "Filled", filledHost);
    row += 2;
    add(0, "Search", new SearchField({}, this));
    auto* search = new SearchField({}, this);
    search->field()->setText(QStringLiteral("proxy"));
    add(1, "Search with text", search);
    row += 2;
    SecretFieldConfig sc;
    sc.decoration.hintText = QStringLiteral("Secret");
    auto* secret = new SecretTextFormField(sc, this);
    secret->field()->setText(QStringLiteral("hunter2"));
    add(0, "Secret", secret);
    SecretFieldConfig keyConfig;
    keyConfig.decoration.hintText = QStringLiteral("Private key");
    keyConfig.maxLines = 3;
    auto* key = new SecretTextFormField(keyConfig, this);
    key->field()->setText(QStringLiteral("AAAAC3NzaC1lZDI1NTE5AAAAIKk7XnN0aW5rZXJzIGFyZSBub3QgZnVubnkgYXQgYWxsIGZvciBub2JvZHk"
                                         "AAAAC3NzaC1lZDI1NTE5AAAAIKk7XnN0aW5rZXJzIGFyZSBub3QgZnVubnkgYXQgYWxsIGZvciBub2JvZHk"));
    // Reveals the text from the start, so this field shows the state opposite to the secret field
    // beside it.
    key->setObscured(false);
    add(1, "Secret revealed, three lines", key);
    row += 2;
    TextFieldConfig hc;
    hc.decoration = InputDecoration{};
    hc.decoration->hintText = QStringLiteral("Rules, one a line: a domain, a keyword or an address range, then the policy");
    hc.maxLines = 3;
    add(0, "Hint over three lines", new TextField(hc, this));
    TextFieldConfig ec;
    ec.decoration = InputDecoration{};
    ec.decoration->hintText = QStringLiteral("Notes");
    ec.expands = true;
    auto* expands = new TextField(ec, this);
    // An expanding field takes its height from outside. The cell is aligned to the top, so the
    // layout would otherwise go by the size hint.
    expands->setFixedHeight(112);
    expands->setText(QStringLiteral("Fills the height it is given"));
    add(1, "Expands", expands);
    row += 2;
    selectable_ = new SelectableText(SelectableTextConfig{}, this);
    // Built without an accent for now; restyle() sets the same text again with the scheme's
    // colour.
    selectable_->setTextSpan(selectableSpan(std::nullopt));
    // Position 11 is the start of the word "text", after ten letters and a space.
    selectable_->field()->setActiveSelection(11, 15);
    add(0, "Selectable", selectable_);
    auto* note = new QLabel(QStringLiteral("Core 1.19 started on port 7890; the rule set was updated."));
    note->setWordWrap(true);
    auto* area = new SelectionArea(note, this);
    // QLabel takes a start and a length, so this covers the first eight characters.
    note->setSelection(0, 8);
    selectionNote_ = note;
    add(1, "Selection area", area);
    row += 2;
    auto* dialog = new InputDialog(
        {.title = QStringLiteral("Add profile"),
         .value = QStringLiteral("https://subscriptions.example.com/api/v1/client/subscribe?flag=meta&token=0f9c2a7d41b6e83a5c"),
         .labelText = QStringLiteral("URL"), .resetValue = QStringLiteral("https://example.com/sub")},
        {}, this);
    // The dialog is placed in the grid like any other child and spans both columns. By now row is
    // 14, after seven pairs.
    grid->addWidget(dialog, row, 0, 1, 2);
    // The empty line below the dialog takes up spare height, so the lines above are not pulled
    // apart.
    grid->setRowStretch(row + 1, 1);
    lookSub_ = Scope<GalleryLook>::watch(this, [this](const GalleryLook*, AspectMask) { restyle(); });
    // The watch above serves later changes; this call does the first styling, once all the widgets
    // exist.
    restyle();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), GalleryLook::of(this).background());
  }

 private:
  // A bold run and a run in the scheme's primary colour.
  static TextSpan selectableSpan(std::optional<QColor> accent) {
    // The accent changes only the colour of one run. The characters stay the same, so selection
    // positions remain valid when the span is replaced.
    return TextSpan{{}, std::nullopt,
                    {{QStringLiteral("Selectable text, "), std::nullopt, {}},
                     {QStringLiteral("part selected"), TextStyle{.fontWeight = 700}, {}},
                     {QStringLiteral("; it wraps over as many lines as it takes and "), std::nullopt, {}},
                     {QStringLiteral("never scrolls"), TextStyle{.color = accent}, {}},
                     {QStringLiteral("."), std::nullopt, {}}}};
  }

  void restyle() {
    const GalleryLook look = GalleryLook::of(this);
    selectable_->setTextSpan(selectableSpan(look.scheme().primary.toQColor()));  // the selection stays
    setInputDecorationThemeOf(filledHost_, filledInputTheme(look.scheme(), look.scheme().surfaceContainerHighest));
    // Asks every widget inside the host to repaint, so that the new decoration theme shows in the
    // nested ones too.
    for (QWidget* w : filledHost_->findChildren<QWidget*>()) w->update();
    // Works on a copy of the present palette, so roles not named here keep their colours.
    QPalette notePal = selectionNote_->palette();
    notePal.setColor(QPalette::WindowText, look.scheme().onSurface.toQColor());
    notePal.setColor(QPalette::HighlightedText, look.scheme().onSurface.toQColor());
    selectionNote_->setPalette(notePal);
    selectionNote_->setFont(look.style(AppTextStyle::body, false).toFont());
    for (QLabel* l : findChildren<QLabel*>(QStringLiteral("caption"))) {
      QPalette pal = l->palette();
      pal.setColor(QPalette::WindowText, look.scheme().onSurfaceVariant.toQColor());
      l->setPalette(pal);
    }
  }
  // Kept as a member so that the watch, whose callback captures this page, is held for as long as
  // the page lives.
  Subscription lookSub_;
  QWidget* filledHost_ = nullptr;
  QLabel* selectionNote_ = nullptr;
  SelectableText* selectable_ = nullptr;
};

}  // namespace

ORVIA_GALLERY_PAGE(textinput, "Text fields", "Controls", QSize(760, 1080),
                   [](QWidget* parent) { return new TextInputPage(parent); });

}  // namespace orvia::gallery
