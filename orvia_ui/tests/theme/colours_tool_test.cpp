// The tool veldra-colours: every role of a seeded scheme as ARGB hex, and HCT of a colour.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "orvia_ui/hct/hct.h"
#include "orvia_ui/theme/seeded_color_scheme.h"

namespace orvia {
namespace {

// Runs the built command line program as a child process and compares what it prints with values
// computed in this process by the same library. The helper turns a run into an exit code and the
// bytes of standard output, which the tests parse as JSON or compare as text. Exit code 0 means
// success and 2 means rejected arguments.
struct ToolRun {
  int exitCode;
  QByteArray out;
};

// A program that fails to start or runs past 30 seconds gives -1, which matches neither expected
// code, so the test fails instead of hanging.
ToolRun runTool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(VELDRA_OUT_DIR "/veldra-colours"), args);
  if (!p.waitForFinished(30000)) return {-1, {}};
  return {p.exitCode(), p.readAllStandardOutput()};
}

TEST(ColoursTool, PrintsEveryRoleAsArgbHex) {
  for (const QString style : {"vivid", "tinted", "soft", "monochrome"})
    for (bool dark : {false, true}) {
      QStringList args{"0xFF6750A4", "--style", style, "--json"};
      if (dark) args << "--dark";
      const ToolRun run = runTool(args);
      ASSERT_EQ(run.exitCode, 0) << style.toStdString();
      const QJsonObject o = QJsonDocument::fromJson(run.out).object();
      EXPECT_EQ(o.value("seed").toString(), "0xFF6750A4");
      EXPECT_EQ(o.value("style").toString(), style);
      EXPECT_EQ(o.value("brightness").toString(), dark ? "dark" : "light");
      const QJsonObject roles = o.value("roles").toObject();
      ASSERT_EQ(roles.size(), 46);
      const ColorScheme s = seededColorScheme(dark ? Brightness::dark : Brightness::light,
                                              Color::fromArgb(0xFF6750A4), *colorStyleFromName(style));
      // Eight zero-padded digits are upper-cased together with the prefix, which is then put back:
      // 0xff6750a4, 0XFF6750A4, 0xFF6750A4.
      for (const auto& role : ColorScheme::roles())
        EXPECT_EQ(roles.value(QString::fromLatin1(role.name)).toString(),
                  QStringLiteral("0x%1").arg((s.*role.field).toArgb(), 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"))
            << role.name;
      // The scheme's field order.
      EXPECT_LT(run.out.indexOf("\"primary\""), run.out.indexOf("\"onPrimary\""));
      // Order is looked up in the raw bytes because QJsonObject sorts its keys and would lose it.
      EXPECT_LT(run.out.indexOf("\"inversePrimary\""), run.out.indexOf("\"surfaceTint\""));
    }
  // Without a style the light primary is the seed itself, whose tone of about 40 lies inside the
  // light band of 35 to 60.
  const ToolRun vivid = runTool({"#6750A4", "--json"});
  EXPECT_EQ(QJsonDocument::fromJson(vivid.out).object().value("roles").toObject().value("primary").toString(),
            "0xFF6750A4");
}

TEST(ColoursTool, PrintsHueChromaTone) {
  const ToolRun run = runTool({"--hct", "0xFF0000FF", "--json"});
  ASSERT_EQ(run.exitCode, 0);
  const QJsonObject o = QJsonDocument::fromJson(run.out).object();
  EXPECT_NEAR(o.value("hue").toDouble(), 282.79, 0.005);
  EXPECT_NEAR(o.value("chroma").toDouble(), 87.231, 0.0005);
  EXPECT_NEAR(o.value("tone").toDouble(), 32.303, 0.0005);
  // Here the colour has no prefix, and the plain output has four decimals. Trimming removes the
  // line end.
  const ToolRun plain = runTool({"--hct", "FFFF0000"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.out.trimmed(), "hue 27.4082 chroma 113.3579 tone 53.2329");
}

// Covers no arguments, a colour that is not hex, an unknown style and a colour of five digits.
TEST(ColoursTool, RejectsBadInput) {
  EXPECT_EQ(runTool({}).exitCode, 2);
  EXPECT_EQ(runTool({"nothex", "--json"}).exitCode, 2);
  EXPECT_EQ(runTool({"6750A4", "--style", "loud"}).exitCode, 2);
  EXPECT_EQ(runTool({"--hct", "12345"}).exitCode, 2);
}

}  // namespace
}  // namespace orvia
