// Rich text with pictures: the height a layout is told for a width is the height the text has
// once laid out at that width, pictures fitted to it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QVBoxLayout>

#include "orvia_ui/widgets/rich_text.h"

namespace orvia {
namespace {

QImage picture(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::magenta);
  return image;
}

// A picture set while the text was narrow (built before its layout gave it a width) is measured
// at the width a layout asks for, not at the narrow one: it was cut off at the bottom.
TEST(RichTextPictures, HeightForAWidthFitsThePicturesToThatWidth) {
  RichText text({RichTextRun{.text = QStringLiteral("Before")}, RichTextRun{.kind = RichTextRun::Kind::lineBreak},
                 RichTextRun{.kind = RichTextRun::Kind::image, .text = QStringLiteral("chart"), .imageKey = QStringLiteral("c")}});
  text.resize(80, 20);
  text.setImage(QStringLiteral("c"), picture(160, 90));
  const int narrow = text.heightForWidth(80);  // the picture at 80 × 45
  const int wide = text.heightForWidth(400);   // at its own 160 × 90
  EXPECT_GE(wide - narrow, 40) << narrow << " " << wide;
  EXPECT_GE(wide, 90);
  // Capped by the width: at 120 it is 120 × 67.
  EXPECT_NEAR(text.heightForWidth(120) - narrow, 67 - 45, 2);
  // In a layout, the widget gets that height and keeps the picture whole.
  QWidget host;
  auto* column = new QVBoxLayout(&host);
  column->setContentsMargins(0, 0, 0, 0);
  auto* inLayout = new RichText(text.runs());
  inLayout->resize(80, 20);
  inLayout->setImage(QStringLiteral("c"), picture(160, 90));
  column->addWidget(inLayout);
  column->addStretch(1);
  host.resize(400, 600);
  host.show();
  EXPECT_EQ(inLayout->width(), 400);
  EXPECT_EQ(inLayout->height(), inLayout->heightForWidth(400));
  EXPECT_GE(inLayout->height(), 90);
}

// Measuring and showing at other widths fits the pictures of the one shown document again: the
// height a layout asks for built a second document per width. Text and selection stay.
TEST(RichTextPictures, OtherWidthsRefitTheShownDocumentWithoutBuildingAgain) {
  RichText text({RichTextRun{.text = QStringLiteral("Before")}, RichTextRun{.kind = RichTextRun::Kind::lineBreak},
                 RichTextRun{.kind = RichTextRun::Kind::image, .text = QStringLiteral("chart"), .imageKey = QStringLiteral("c")},
                 RichTextRun{.kind = RichTextRun::Kind::image, .text = QStringLiteral("chart"), .imageKey = QStringLiteral("c")}});
  text.resize(80, 20);
  text.setImage(QStringLiteral("c"), picture(160, 90));
  const int builds = text.documentBuilds();
  text.selectAll();
  const QString selected = text.selectedText();
  struct Case {
    int width;
    int minHeight, maxHeight;  // two pictures of 160 × 90 stacked when narrow, capped by the width
  };
  for (const Case c : {Case{80, 45 + 45, 45 + 45 + 40}, Case{400, 90, 90 + 40}, Case{120, 67 + 67, 67 + 67 + 40}, Case{80, 90, 130}}) {
    SCOPED_TRACE(c.width);
    const int h = text.heightForWidth(c.width);
    EXPECT_GE(h, c.minHeight);
    EXPECT_LE(h, c.maxHeight);
    text.resize(c.width, h);
    QImage shown(text.size(), QImage::Format_ARGB32);
    text.render(&shown);
  }
  (void)text.sizeHint();
  EXPECT_EQ(text.documentBuilds(), builds) << "widths fit the shown document";
  EXPECT_EQ(text.selectedText(), selected);
  EXPECT_EQ(text.shownImages(), std::vector<QString>({QStringLiteral("c"), QStringLiteral("c")}));
}

// A text no layout has sized yet reports its minimum at its ideal width: at the toolkit's
// default width of 100 a long text was laid out line by line when it was first shown.
TEST(RichTextLayout, AnUnsizedTextIsNotLaidOutAtTheDefaultWidth) {
  RichText text({RichTextRun{.text = QStringLiteral("word ").repeated(400)}});
  const QSize ideal = text.sizeHint();
  EXPECT_EQ(ideal.width(), 560);
  EXPECT_EQ(text.minimumSizeHint().height(), ideal.height());
  EXPECT_LT(text.minimumSizeHint().height(), text.heightForWidth(100) / 2);
  // Once sized, its minimum follows its width.
  text.resize(200, 10);
  EXPECT_EQ(text.minimumSizeHint().height(), text.heightForWidth(200));
}

// Heights read from the text's unwrapped measure (widths at least its own) are the heights a
// layout gives; narrower widths still wrap it.
TEST(RichTextLayout, HeightsAtWidthsPastTheTextsOwnAreItsLaidOutHeights) {
  const std::vector<RichTextRun> runs{RichTextRun{.text = QStringLiteral("| r1 | x |\n| r2 | wide cell |\n| r3 | y |")},
                                      RichTextRun{.kind = RichTextRun::Kind::lineBreak},
                                      RichTextRun{.text = QStringLiteral("last line"), .italic = true}};
  RichText measured(runs);
  const QSize ideal = measured.sizeHint();
  for (const int width : {ideal.width(), ideal.width() + 1, ideal.width() + 300, ideal.width() / 2, 20}) {
    SCOPED_TRACE(width);
    RichText fresh(runs);  // never measured unwrapped: laid out at the width
    EXPECT_EQ(measured.heightForWidth(width), fresh.heightForWidth(width));
  }
  EXPECT_GT(measured.heightForWidth(20), ideal.height());
}

// A paragraph of many runs (a notice of alternating emphasis) is built in time linear in its
// runs: each insert laid the whole block out again to place the cursor, and 20,000 runs took
// over a minute. The figure belongs to the notices benchmark; this bound only catches the
// quadratic build. The text and its styles stay run by run.
TEST(RichTextRuns, ManyRunsInOneParagraphAreBuiltInLinearTime) {
  std::vector<RichTextRun> runs;
  QString expected;
  for (int i = 0; i < 20000; ++i) {
    const QString word = QStringLiteral("w%1 ").arg(i);
    runs.push_back(RichTextRun{.text = word, .italic = i % 2 == 0});
    expected += word;
  }
  QElapsedTimer clock;
  clock.start();
  RichText text(runs);
  text.resize(520, text.heightForWidth(520));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(text.plainText(), expected);
  EXPECT_GT(text.height(), 100);
}

}  // namespace
}  // namespace orvia
