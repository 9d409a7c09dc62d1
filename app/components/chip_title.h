#pragma once
// A profile's or provider's identity line: the title with an optional count chip and an expiry
// chip shown only when it fits (`ChipTitle`), and the expiry chip itself (`ExpireChip`), in the
// error colour once the date has passed.
#include <QDateTime>
#include <QFont>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class TonalChip;
}

namespace veldra {

// The date of a time as "yyyy-MM-dd" in local time.
QString expireDateText(const QDateTime& time);

class ExpireChip : public QWidget {
 public:
  // `now`: the time the expiry is compared with (the clock's now when absent).
  explicit ExpireChip(QDateTime time, std::optional<QDateTime> now = std::nullopt, QWidget* parent = nullptr);
  // The width of the date text in the chip's style plus 16.
  static double widthOf(const QWidget* context, const QDateTime& time);
  bool expired() const { return expired_; }
  QString text() const { return expireDateText(time_); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QDateTime time_;
  bool expired_;
  // The chip drawn once at its size and pixel ratio: cards repaint it on every scrolled frame.
  QPixmap picture_;
  orvia::WidgetThemeContext theme_;
};

struct ChipTitleConfig {
  QString title;
  std::optional<QString> chip;
  std::optional<QDateTime> expire;
  orvia::AppTextStyle style = orvia::AppTextStyle::headline;
  std::optional<QDateTime> now;  // for the expiry colour in tests
};

class ChipTitle : public QWidget {
 public:
  explicit ChipTitle(ChipTitleConfig config, QWidget* parent = nullptr);
  // Whether the expiry chip fits a row of `width` beside a title of `titleWidth` and chips
  // taking `chipsWidth` (count chip plus 8, plus the expiry chip).
  static bool fitsExpire(double width, double titleWidth, double chipsWidth);
  const ChipTitleConfig& config() const { return config_; }
  ExpireChip* expireChip() const { return expire_; }
  orvia::TonalChip* countChip() const { return chip_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  orvia::TextStyle titleStyle() const;
  double titleWidth() const;
  void place();

  ChipTitleConfig config_;
  orvia::TonalChip* chip_ = nullptr;
  ExpireChip* expire_ = nullptr;
  double titleRight_ = 0;
  // The title as last laid out (elided to the room it had, shaped once): cards repaint it on
  // every scrolled frame.
  QStaticText shown_;
  std::optional<std::pair<double, QFont>> shownFor_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace veldra
