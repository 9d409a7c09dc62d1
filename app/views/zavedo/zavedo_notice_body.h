#pragma once
// One notice's content drawn as native text: block elements become paragraphs, headings,
// lists, quotes, code and tables; everything inline becomes styled runs of selectable rich
// text. Only https links and pictures are live: a link opens after the external-link
// confirmation, a picture is read through the icon cache with its size limits, and nothing
// else in a notice is ever fetched. Scripts, styles, frames and objects show nothing.
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/rich_text.h"
#include "views/zavedo/zavedo_notice_markup.h"

namespace veldra {

// A kit card around `content` with `padding`, as tall as the content needs at its width.
QWidget* zavedoFittedCard(QWidget* content, double padding, double gapBelow = 0, QWidget* parent = nullptr);

class ZAvedoNoticeBody : public QWidget {
 public:
  struct Hooks {
    // Opens a link (after asking); empty: the dialogs service's confirmation.
    std::function<void(const QString& url)> openUrl;
    // Reads a picture's bytes; empty: the icon cache. Called with https addresses only.
    std::function<Subscription(const QString& url, std::function<void(const QByteArray&)> onBytes)> loadImage;
  };
  explicit ZAvedoNoticeBody(QString content, QWidget* parent = nullptr, Hooks hooks = {});
  ~ZAvedoNoticeBody() override;

  // Parses again only when the text differs. A long content is parsed on a worker and the
  // body is empty until it arrives; any body is built in slices that each leave the event
  // loop free again soon.
  void setContent(const QString& content);
  const QString& content() const { return content_; }
  const NoticeNodes& nodes() const { return nodes_; }
  // The parsed nodes arrived and every block is built.
  bool built() const { return parsed_ && pending_.empty(); }
  // How many times a content was parsed.
  int parses() const { return parses_; }
  // The rich texts shown, in order.
  std::vector<orvia::RichText*> texts() const;
  // Every link key shown.
  std::vector<QString> links() const;
  // How many pictures were asked for.
  int imageLoads() const { return imageLoads_; }

 private:
  // One entry of the top-level column, built when its turn comes.
  struct Piece {
    std::vector<const NoticeNode*> run;  // an inline run
    const NoticeNode* block = nullptr;   // a block or a plain piece
    bool mark = false;                   // the content was cut here
  };
  void parse();
  QCoro::Task<> parseAway(QString content, int generation);
  void show(NoticeContent content);
  void rebuild();
  void buildSome();
  QWidget* build(const Piece& piece, QWidget* parent);
  QWidget* blocks(const NoticeNodes& nodes, QWidget* parent);
  QWidget* block(const NoticeNode& element, QWidget* parent);
  orvia::RichText* richText(const std::vector<const NoticeNode*>& nodes, orvia::TextStyle style, QWidget* parent);
  void spans(const NoticeNode& node, const orvia::TextStyle& style, bool italic, bool strike,
             const std::optional<QString>& link, std::vector<orvia::RichTextRun>& out) const;
  orvia::TextStyle styleOf(orvia::AppTextStyle style, bool emphasized = false) const;
  void openLink(const QString& url);
  // A new width: the column places its pieces by their estimates and those in view are
  // measured at once; this measures the others not yet measured at their width for a slice of
  // time, the rest in the next turns.
  void measureSome();
  void scheduleMeasure();

  QString content_;
  NoticeNodes nodes_;
  bool cut_ = false;
  bool parsed_ = false;
  int parses_ = 0;
  int generation_ = 0;  // of the content; a late parse or slice of an older one is dropped
  int builds_ = 0;      // of the column
  bool measureScheduled_ = false;
  std::deque<Piece> pending_;
  Hooks hooks_;
  QWidget* root_ = nullptr;
  int imageLoads_ = 0;
  std::vector<Subscription> images_;
  orvia::WidgetThemeContext theme_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra
