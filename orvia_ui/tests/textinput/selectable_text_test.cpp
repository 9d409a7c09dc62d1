// Selectable text shows plain or rich text: runs in their own styles over the ambient default
// style, its alignment, and which changes keep the user's selection.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/field_text_edit.h"
#include "orvia_ui/textinput/text_fields.h"
#include "textinput_test_support.h"

namespace orvia {
namespace {

using textinput_test::TextInputRig;

// Checks SelectableText by reading back the document, selection and painted pixels of the text
// field inside it. Two helpers build spans, one reads the merged character format at an index, and
// this one shows the rig's host and lays the text out at a fixed width. It sets the geometry twice
// with events between, because the height hint can change once the first layout has applied the
// width. Every test makes its own rig and parents the text to the rig's host or to a child of it,
// which is where ambient styles are provided.
void showSelectable(TextInputRig& rig, SelectableText& text, int width = 300) {
  rig.host.show();
  text.setGeometry(0, 0, width, text.sizeHint().height());
  QCoreApplication::processEvents();
  text.setGeometry(0, 0, width, text.sizeHint().height());
  QCoreApplication::processEvents();
}

// The character format the document holds for the character at `position`.
QTextCharFormat selectableFormatAt(const SelectableText& text, int position) {
  // Index 5 puts the cursor at 6 and so reads the "1" of "1.19". The index must be below the
  // text's length: Qt leaves a cursor where it was when asked for a position past the end.
  QTextCursor c(text.field()->multiLineEditor()->document());
  c.setPosition(position + 1);  // the format of the character before the cursor
  return c.charFormat();
}

// The parent has neither text nor style of its own, so whatever shows comes from the children or
// from the styles around the span.
TextSpan runSpan(std::initializer_list<TextSpan> children) { return TextSpan{{}, std::nullopt, children}; }

// Passes the pixel test below (red over 150, green and blue under 80), while the ambient blue
// fails it.
const QColor kRunRed(220, 0, 0);

// The runs start at 0, 5 and 9 of a 17-character text. Index 10 is the "s" of "started", just past
// the red run's leading space. Each styled run sets one property only, so that the rest must be
// inherited.
TextSpan boldAndRedSpan() {
  return runSpan({{"Core ", std::nullopt, {}},
                  {"1.19", TextStyle{.fontWeight = 700}, {}},
                  {" started", TextStyle{.color = kRunRed}, {}}});
}

TEST(SelectableSpan, RunsShowInTheirStylesOverTheAmbientStyle) {
  TextInputRig rig;
  QWidget card(&rig.host);
  DefaultTextStyle::provide(&card, TextStyle{.fontSize = 20, .color = QColor(0, 0, 200)});
  SelectableText text({.textSpan = boldAndRedSpan(), .style = TextStyle{.fontWeight = 300}}, &card);
  showSelectable(rig, text);
  EXPECT_EQ(text.field()->text(), "Core 1.19 started");

  const QTextCharFormat plain = selectableFormatAt(text, 0);
  EXPECT_EQ(plain.font().pixelSize(), 20);  // from the ambient style
  EXPECT_EQ(plain.fontWeight(), 300);    // the own style merged over it
  EXPECT_EQ(plain.foreground().color(), QColor(0, 0, 200));
  const QTextCharFormat bold = selectableFormatAt(text, 5);
  EXPECT_EQ(bold.fontWeight(), 700);
  EXPECT_EQ(bold.font().pixelSize(), 20);
  EXPECT_EQ(bold.foreground().color(), QColor(0, 0, 200));
  const QTextCharFormat red = selectableFormatAt(text, 10);
  // The red run gives no weight, so the 300 of the widget's own style must survive beneath its
  // colour.
  EXPECT_EQ(red.fontWeight(), 300);
  EXPECT_EQ(red.foreground().color(), kRunRed);

  // The red run really paints red, only from " started" on, also while it is selected.
  const double redFrom = text.field()->multiLineEditor()->document()->firstBlock().layout()->lineAt(0).cursorToX(9);
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "unselected");
    // 17 is the end of the text: 0 to 17 selects everything, 17 to 17 is a bare caret.
    text.field()->setActiveSelection(selected ? 0 : 17, 17);
    const QImage shot = text.field()->multiLineEditor()->viewport()->grab().toImage();
    int redPixels = 0, redLeft = shot.width();
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const QColor p = shot.pixelColor(x, y);
        // Glyph edges are blended with the background, so a range is accepted instead of the exact
        // colour.
        if (p.red() > 150 && p.green() < 80 && p.blue() < 80) {
          ++redPixels;
          redLeft = std::min(redLeft, x);
        }
      }
    }
    EXPECT_GT(redPixels, 20);
    // The run's edge is fractional; truncating it admits the pixel column the edge falls in.
    EXPECT_GE(redLeft, int(redFrom));
  }

  // A new ambient style restyles the runs; the span's own styles stay on top.
  Scope<TextStyle>::provide(&card, TextStyle{.fontSize = 14, .color = QColor(0, 120, 0)});
  // Read straight after the provide call with no events processed, so the restyling has to be
  // immediate.
  EXPECT_EQ(selectableFormatAt(text, 0).font().pixelSize(), 14);
  EXPECT_EQ(selectableFormatAt(text, 0).foreground().color(), QColor(0, 120, 0));
  EXPECT_EQ(selectableFormatAt(text, 5).fontWeight(), 700);
  EXPECT_EQ(selectableFormatAt(text, 10).foreground().color(), kRunRed);
}

TEST(SelectableSpan, EmojiRunsTakeTheEmojiFamily) {
  TextInputRig rig;
  QWidget box(&rig.host);
  Scope<EmojiFont>::provide(&box, EmojiFont{"Twemoji", QRegularExpression(QStringLiteral("\\x{1F680}"))});
  // The rocket takes two UTF-16 units, 3 and 4. Index 0 is the "g" before it and 6 the "n" after
  // it, so both neighbouring runs are shown to keep their family.
  SelectableText text(QStringLiteral("go \U0001F680 now"), &box);
  EXPECT_NE(selectableFormatAt(text, 0).fontFamilies().toStringList().value(0), "Twemoji");
  EXPECT_EQ(selectableFormatAt(text, 3).fontFamilies().toStringList().value(0), "Twemoji");
  EXPECT_NE(selectableFormatAt(text, 6).fontFamilies().toStringList().value(0), "Twemoji");
}

// What decides is the text shown, not the span's structure: equal text keeps the selection however
// it is split or styled, and different text collapses it.
TEST(SelectableSpan, NewSpansKeepOrClearTheSelectionTable) {
  struct Case {
    const char* name;
    std::function<void(SelectableText&)> change;
    bool keeps;
  };
  const std::vector<Case> cases = {
      {"style only", [](SelectableText& t) {
         t.setTextSpan(runSpan({{"Core ", std::nullopt, {}},
                                {"1.19", TextStyle{.color = kRunRed}, {}},
                                {" started", std::nullopt, {}}}));
       }, true},
      {"same text split otherwise", [](SelectableText& t) { t.setTextSpan(TextSpan{"Core 1.19 started", std::nullopt, {}}); }, true},
      {"data while a span is shown", [](SelectableText& t) { t.setData("ignored"); }, true},
      {"new plain text", [](SelectableText& t) { t.setTextSpan(runSpan({{"Core 1.20 started", std::nullopt, {}}})); }, false},
      {"span dropped for other data", [](SelectableText& t) { t.setTextSpan(std::nullopt); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputRig rig;
    SelectableText text({.data = "other data", .textSpan = boldAndRedSpan()}, &rig.host);
    showSelectable(rig, text);
    // Covers "1.19", the very part that the "1.20" case replaces.
    text.field()->setActiveSelection(5, 9);
    c.change(text);
    if (c.keeps) {
      EXPECT_EQ(text.field()->activeSelection(), std::make_pair(5, 9));
      EXPECT_EQ(text.field()->text(), "Core 1.19 started");
    } else {
      const auto [anchor, position] = text.field()->activeSelection();
      // Only the collapse is required; where the caret lands is left open.
      EXPECT_EQ(anchor, position);
    }
  }
}

TEST(SelectableSpan, StyleOnlyChangeRepaintsTheRuns) {
  TextInputRig rig;
  SelectableText text({.textSpan = boldAndRedSpan()}, &rig.host);
  text.field()->setActiveSelection(0, 4);
  // The text is the same, but the second run now covers 5 to 16. Old formats have to be replaced
  // and not merged, or the bold at 5 and the red at 10 would remain.
  text.setTextSpan(runSpan({{"Core ", TextStyle{.color = kRunRed}, {}}, {"1.19 started", std::nullopt, {}}}));
  EXPECT_EQ(selectableFormatAt(text, 0).foreground().color(), kRunRed);
  EXPECT_EQ(selectableFormatAt(text, 5).fontWeight(), selectableFormatAt(text, 0).fontWeight());  // no longer bold
  EXPECT_NE(selectableFormatAt(text, 10).foreground().color(), kRunRed);
  EXPECT_EQ(text.field()->activeSelection(), std::make_pair(0, 4));

  // A new theme recolours the runs that take the theme's colour.
  const QColor lightText = selectableFormatAt(text, 5).foreground().color();
  rig.host.setData(ThemeData::create({.brightness = Brightness::dark}));
  EXPECT_NE(selectableFormatAt(text, 5).foreground().color(), lightText);
  EXPECT_EQ(selectableFormatAt(text, 5).foreground().color(), text.field()->textStyle().color);
  EXPECT_EQ(selectableFormatAt(text, 0).foreground().color(), kRunRed);
}

TEST(SelectableSpan, DataOrSpanAndWhatStaysOfThePlainText) {
  TextInputRig rig;
  SelectableText none(SelectableTextConfig{}, &rig.host);
  EXPECT_EQ(none.field()->text(), "");
  // The span wins when both are given, yet the data is retained and returns once the span is
  // dropped.
  SelectableText both({.data = "plain", .textSpan = TextSpan{"rich", std::nullopt, {}}}, &rig.host);
  EXPECT_EQ(both.field()->text(), "rich");
  both.setTextSpan(std::nullopt);
  EXPECT_EQ(both.field()->text(), "plain");
  // Still read-only, never scrolled, out of Tab traversal and without a decorator.
  EXPECT_TRUE(both.field()->multiLineEditor()->isReadOnly());
  EXPECT_TRUE(both.field()->multiLineEditor()->neverScrolls());
  EXPECT_EQ(both.field()->multiLineEditor()->focusPolicy(), Qt::ClickFocus);
  EXPECT_EQ(both.field()->decorator(), nullptr);
}

TEST(SelectableSpan, AlignmentPlacesTheLineTable) {
  struct Case {
    const char* name;
    Qt::Alignment align;
    double fraction;  // of the free room left of the line
  };
  const std::vector<Case> cases = {
      {"start", Qt::AlignLeading, 0.0},
      {"centre", Qt::AlignHCenter, 0.5},
      {"end", Qt::AlignTrailing, 1.0},
      {"right", Qt::AlignRight | Qt::AlignAbsolute, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputRig rig;
    SelectableText text({.data = "short", .textAlign = c.align}, &rig.host);
    showSelectable(rig, text);
    FieldTextEdit* core = text.field()->multiLineEditor();
    const QTextLine line = core->document()->firstBlock().layout()->lineAt(0);
    // With 200 pixels free, for example, a centred line starts at 100 and a trailing one at 200.
    const double room = core->viewport()->width() - line.naturalTextWidth();
    // More than 100 free pixels put the expected positions over 50 apart, so the tolerance of 2
    // cannot confuse two alignments.
    ASSERT_GT(room, 100);
    EXPECT_NEAR(line.naturalTextRect().left(), c.fraction * room, 2.0);
  }
  TextInputRig rig;
  SelectableText text("short", &rig.host);
  text.setTextAlign(Qt::AlignHCenter);
  EXPECT_EQ(text.field()->multiLineEditor()->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
}

}  // namespace
}  // namespace orvia
