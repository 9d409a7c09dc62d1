#pragma once
// The IP quality sheet: what public reputation services say about an address (level, type,
// flags, organization, ASN, the service that answered, or which services failed and why) and
// the switch that hides IP addresses on screen; `IpQualityText` shows an address, masked
// while the switch is on and coloured by its level.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "lifetime/lifetime.h"
#include "enum/ip_quality_level.h"
#include "enum/ip_quality_source.h"
#include "enum/ip_quality_source_status.h"
#include "enum/ip_type.h"
#include "orvia_ui/runtime/typography.h"
#include "state/container/provider.h"

namespace orvia {
class EmojiText;
class ScrollColumn;
}  // namespace orvia

namespace veldra {

class Scaffold;

QString ipQualityLevelLabel(IpQualityLevel level);
QString ipTypeLabel(IpType type);
QString ipQualitySourceStatusLabel(IpQualitySourceStatus status);
// The text an address shows: itself, or "*****" while hidden.
QString ipShownText(const QString& ip, bool hidden);

class IpQualityText : public QWidget {
 public:
  IpQualityText(state::Container& container, QString ip, std::optional<orvia::TextStyle> style = std::nullopt,
                QWidget* parent = nullptr);
  QString shownText() const;
  // The theme's text style it takes when no style was given (subheadline unless set).
  void setThemeStyle(orvia::AppTextStyle style);
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Built before it joins the page: the theme is read again once it is shown there.
  void showEvent(QShowEvent* event) override;
  // The text inside asks for a new size (a new text scale): this one asks too.
  bool event(QEvent* event) override;

 private:
  void refresh();
  state::Container& container_;
  QString ip_;
  std::optional<orvia::TextStyle> style_;
  orvia::AppTextStyle themeStyle_ = orvia::AppTextStyle::subheadline;
  orvia::EmojiText* text_;
  Subscription settings_;
  Subscription quality_;
};

class IpQualitySheet : public QWidget {
 public:
  IpQualitySheet(state::Container& container, QString ip, QWidget* parent = nullptr);
  Scaffold* scaffold() const { return scaffold_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  state::Container& container_;
  QString ip_;
  Scaffold* scaffold_;
  QWidget* body_ = nullptr;
  QPointer<orvia::ScrollColumn> column_;
  Subscription quality_;
  Subscription settings_;
};

void showIpQualitySheet(QWidget* context, state::Container& container, const QString& ip);

}  // namespace veldra
