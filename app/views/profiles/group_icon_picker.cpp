/*
 * Builds the icon picker page from parts that can arrive at different times: the icon sets in the
 * container, the recent icon URLs read by a coroutine, and the name matches, which may come from a
 * worker. An arrival stores its part in a member and calls rebuild(), which merges the parts into
 * sources_ with the free functions below and replaces the scaffold's body as a whole. State that
 * must outlive a rebuild, such as the search text and the chosen tab, is therefore held by the
 * page and not by its widgets. A tap, a typed address and removal all end in handleSelect(), which
 * reports one URL and closes the page. Callbacks and coroutines hold a QPointer, as the page can
 * be gone when they run.
 */
#include "views/profiles/group_icon_picker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "actions/resource_action.h"
#include "base/async.h"
#include "base/common_print.h"
#include "base/text_utils.h"
#include "components/app_glyphs.h"
#include "components/form_kit.h"
#include "components/icon_cache.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "components/target_icon.h"
#include "components/themed_text.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/resources.h"

namespace veldra {

namespace {

// Shares the key space with the sets' ids, which are written as numbers, so the two can't collide.
// grid() calls also compare with it to decide whether tiles can be deleted.
const QString kRecommended = QStringLiteral("recommended");

// One icon: the picture on a raised square, its label under it.
class IconTile : public QWidget {
 public:
  // An empty onDelete is allowed: a right click or long press then deletes nothing.
  IconTile(const IconSetIcon& icon, QString label, bool selected, std::function<void()> onTap, std::function<void()> onDelete)
      : onTap_(std::move(onTap)), onDelete_(std::move(onDelete)) {
    setObjectName(QStringLiteral("iconTile"));
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* picture = new CommonTargetIcon(icon.url, std::nullopt);
    picture->setFixedSize(40, 40);
    auto* square = new orvia::Card(orvia::CardConfig{.selected = selected, .padding = QMarginsF(8, 8, 8, 8)}, picture);
    square->setFixedSize(56, 56);
    layout->addWidget(square, 0, Qt::AlignHCenter);
    if (selected) {
      // A 22 px check at the square's top-right corner, 4 px out of it (placed once laid out).
      badge_ = new orvia::SelectionBadge(22, orvia::Glyphs::check(), false, this);
      badge_->setObjectName(QStringLiteral("iconTileCheck"));
      badge_->setFixedSize(22, 22);
      square_ = square;
    }
    auto* text = new ThemedText(label, orvia::AppTextStyle::footnote, false, [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
    text->setWordWrap(false);
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(88);
    layout->addWidget(text);
    setFixedWidth(88);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (badge_ && square_) {
      const QRect s = square_->geometry();
      // QRect::right() is the last pixel inside the square, hence the + 1. With the 56 px square
      // at x 16 to 71 in the 88 px tile, the badge starts at 54 and ends 4 px past the square's
      // edge.
      badge_->move(s.right() + 1 + 4 - badge_->width(), s.top() - 4);
      badge_->raise();
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    longPressed_ = false;
    // Only the left button starts the long-press delay; a right click acts on release.
    if (e->button() != Qt::LeftButton) return;
    // A long press deletes, as a right click does.
    longPress_ = std::make_unique<orvia::FrameDelay>(orvia::FrameClock::of(this), orvia::milliseconds(500), [this] {
      // Set even when onDelete_ is empty, so holding for 500 ms and letting go doesn't count as a
      // tap.
      longPressed_ = true;
      longPress_.reset();
      if (onDelete_) onDelete_();
    });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    longPress_.reset();
    // After a long press the release is swallowed, so one gesture can't both delete and select. Qt
    // sends the release to the pressed tile wherever the pointer is, so leaving the tile before
    // letting go cancels.
    if (longPressed_ || !rect().contains(e->position().toPoint())) return;
    if (e->button() == Qt::RightButton) {
      if (onDelete_) onDelete_();
    } else if (e->button() == Qt::LeftButton && onTap_) {
      onTap_();
    }
  }

 private:
  std::function<void()> onTap_;
  std::function<void()> onDelete_;
  QWidget* square_ = nullptr;
  QWidget* badge_ = nullptr;
  std::unique_ptr<orvia::FrameDelay> longPress_;
  bool longPressed_ = false;
};

std::vector<IconMatch> matchSync(const std::vector<IconSetIcon>& icons, const QString& name) { return scoreFor(icons, name); }

}  // namespace

// ---- Rules ----

IconSetIcon recordIcon(const QString& url) {
  // There is no file name to take from a data: URL; the empty name makes iconLabelOf() fall back
  // to the local image text.
  if (url.startsWith(QStringLiteral("data:"))) return IconSetIcon(QString(), url);
  return IconSetIcon(urlFileName(url), url);
}

QString iconLabelOf(const IconSetIcon& icon, const AppLocalizations& t) { return icon.name.isEmpty() ? t.localImage() : icon.label(); }

// The set matches come in already scored, since that work may have run in a worker, while the
// recent icons are scored here on each call.
std::vector<IconSource> iconSourcesOf(const std::vector<IconSet>& sets, const QStringList& records,
                                      const std::vector<IconMatch>& setMatches, const QString& groupName,
                                      const AppLocalizations& t) {
  std::vector<IconSetIcon> recordIcons;
  for (const QString& url : records) recordIcons.push_back(recordIcon(url));
  std::vector<IconMatch> all = setMatches;
  for (IconMatch& m : scoreFor(recordIcons, groupName)) all.push_back(std::move(m));
  std::vector<IconSetIcon> suggested = rankIconMatches(all);
  QSet<QString> seen;
  for (const IconSetIcon& i : suggested) seen.insert(i.url);
  // Recent icons missing from the ranking still follow it, in the order of records. With records
  // a, b, b and only b ranked, the list becomes b, a: seen drops both the ranked URL and repeats.
  for (const IconSetIcon& i : recordIcons)
    if (!seen.contains(i.url)) {
      seen.insert(i.url);
      suggested.push_back(i);
    }
  std::vector<IconSource> out;
  if (!suggested.empty()) out.push_back(IconSource{kRecommended, t.recommendedIcons(), std::move(suggested)});
  // A set without icons gets no tab, so the result can be empty; initialIconSourceKey() then
  // returns no key.
  for (const IconSet& s : sets)
    if (!s.icons.empty()) out.push_back(IconSource{QString::number(s.id), s.name, s.icons});
  return out;
}

std::optional<QString> initialIconSourceKey(const std::vector<IconSource>& sources, const QString& current) {
  if (!current.isEmpty()) {
    for (const IconSource& s : sources) {
      // Suggestions repeat icons of the sets, so a hit there would hide the set an icon belongs
      // to. An icon found only among the recent ones falls through to the first source, which is
      // then the suggestions.
      if (s.key == kRecommended) continue;
      for (const IconSetIcon& i : s.icons)
        if (i.url == current) return s.key;
    }
  }
  if (sources.empty()) return std::nullopt;
  return sources.front().key;
}

std::vector<IconSource> searchIconSources(const std::vector<IconSource>& sources, const SearchQuery& query, const AppLocalizations& t) {
  std::vector<IconSource> out;
  // Shared by all sources, so the earliest one wins: a match listed under the suggestions and in
  // two sets shows only under the suggestions, and a set left with nothing is dropped.
  QSet<QString> seen;
  for (const IconSource& s : sources) {
    IconSource kept{s.key, s.label, {}};
    for (const IconSetIcon& i : s.icons) {
      if (seen.contains(i.url)) continue;
      if (!query.matches(QStringList{iconLabelOf(i, t)})) continue;
      // Marked only after a match, so a URL whose label fails here can still show in a later set
      // that names it differently.
      seen.insert(i.url);
      kept.icons.push_back(i);
    }
    if (!kept.icons.empty()) out.push_back(std::move(kept));
  }
  return out;
}

bool isIconAddress(const QString& text) {
  const QString t = text.trimmed();
  // Text with this prefix is decided here either way and doesn't reach the https test below.
  if (t.startsWith(QStringLiteral("data:image/"), Qt::CaseInsensitive)) return iconSourceKindOf(t) == IconSourceKind::dataUrl;
  const auto url = webUri(t);
  return url && url->scheme().toLower() == QStringLiteral("https");
}

std::pair<QString, std::optional<QString>> describeIcon(const QString& current, const std::vector<IconSet>& sets,
                                                        const AppLocalizations& t) {
  // Sets are asked first, so a data: icon that belongs to a set shows its name there and not the
  // local image text.
  for (const IconSet& s : sets)
    for (const IconSetIcon& i : s.icons)
      if (i.url == current) return {i.label(), s.name};
  if (current.startsWith(QStringLiteral("data:"))) return {t.localImage(), std::nullopt};
  QString title = urlFileName(current);
  const int dot = int(title.lastIndexOf(QLatin1Char('.')));
  // The test is > 0 so that a name starting with its only dot stays whole: "hk.png" becomes "hk",
  // "hk.v2.png" becomes "hk.v2", and ".png" is kept.
  if (dot > 0) title = title.left(dot);
  // An address without a file name shows in full, so the card has a title.
  if (title.isEmpty()) title = current;
  const QUrl url(current);
  std::optional<QString> host;
  if (url.isValid() && !url.host().isEmpty()) host = url.host();
  return {title, host};
}

// ---- The page ----

IconPickerView::IconPickerView(state::Container& container, QString current, QString groupName,
                               std::function<void(QString)> onPicked, QWidget* parent)
    : QWidget(parent), container_(container), current_(std::move(current)), groupName_(std::move(groupName)),
      onPicked_(std::move(onPicked)) {
  setObjectName(QStringLiteral("iconPickerView"));
  QPointer<IconPickerView> self = this;
  scaffold_ = new Scaffold(ScaffoldConfig{.title = AppLocalizations().icon(),
                                          .actions = {orvia::IconButtonData{.glyph = orvia::Glyphs::globe(), .onPressed = [self] {
                                                                              if (self) self->handleLink();
                                                                            },
                                                                            .tooltip = AppLocalizations().iconUrl()}},
                                          .searchState = AppBarSearchState{.onChanged = [self](const QString& text) {
                                            if (self) self->handleSearch(text);
                                          }}},
                           this);
  lifetime_ += container_.listen(state::iconSetsProvider, [self](const auto&, const auto&) {
    if (!self) return;
    // Matches go first, as rebuild() reads setMatches_. With many icons the older matches stay in
    // use until the worker's result causes another rebuild.
    self->refreshMatches();
    self->rebuild();
  }, false);
  // The page and container are parameters, not captures: the lambda object dies with this
  // constructor, while parameters are kept in the coroutine's frame across co_await.
  auto load = [](QPointer<IconPickerView> view, state::Container* c) -> QCoro::Task<void> {
    QStringList urls;
    try {
      urls = co_await c->notifier(actions::iconSetsActionProvider).recentIconUrls();
    } catch (const std::exception& e) {
      logWarning(QStringLiteral("Reading recent icons failed: ") + QString::fromUtf8(e.what()));
    }
    if (!view) co_return;
    // Stored after a failed read too, as an empty list: loaded() waits for records_ to hold a
    // value, and the tabs would otherwise not appear.
    view->records_ = urls;
    view->rebuild();
  };
  (void)load(self, &container_);
  refreshMatches();
  // Draws the page at once. While the records are still being read, loaded() is false and the body
  // holds at most the current-icon card.
  rebuild();
}

IconPickerView::~IconPickerView() {
  // Ends the listening before the members are destroyed, as a QPointer still sees the page as
  // alive during this destructor.
  lifetime_.end();
}

void IconPickerView::resizeEvent(QResizeEvent*) {
  scaffold_->setGeometry(rect());
  // Must stay the same sum as in rebuild(), which sets columns_; if they differed, resizing could
  // rebuild the page each time.
  const int columns = std::max(1, (width() - 32 + 8) / (88 + 8));
  if (columns != columns_) rebuild();
}

void IconPickerView::refreshMatches() {
  const auto listed = container_.read(state::iconSetsProvider).valueOrNull();
  std::vector<IconSet> sets;
  // Sets that have no value yet count as no sets, so the matching below then runs on an empty
  // list.
  if (listed) sets.assign(listed->begin(), listed->end());
  if (matchedSets_ == sets && setMatches_) return;
  // Stored before a worker starts, since the coroutine compares its own copy of the sets with this
  // one when it resumes.
  matchedSets_ = sets;
  std::vector<IconSetIcon> icons;
  for (const IconSet& s : sets) icons.insert(icons.end(), s.icons.begin(), s.icons.end());
  // 999 icons are matched right here, 1000 go to the worker.
  if (icons.size() < kIconMatchWorkerFrom) {
    setMatches_ = matchSync(icons, groupName_);
    return;
  }
  // Many names: matched in a worker on plain texts; a result for older sets is dropped.
  std::vector<QString> names;
  names.reserve(icons.size());
  // One name per icon in the same order; scoredBy() later gets the icons together with the matches
  // made from these names.
  for (const IconSetIcon& i : icons) names.push_back(i.name);
  auto run = [](QPointer<IconPickerView> view, std::vector<IconSetIcon> icons, std::vector<QString> names, QString target,
                std::vector<IconSet> key) -> QCoro::Task<void> {
    std::vector<IconNameMatch> result;
    try {
      result = co_await runInWorker([names, target] { return matchIconNames(names, target); });
    } catch (const std::exception& e) {
      // A failure leaves result empty, and it is still stored below, so setMatches_ gets a value
      // and the tabs don't wait for it forever.
      logWarning(QStringLiteral("icon match error ") + QString::fromUtf8(e.what()));
    }
    if (!view || view->matchedSets_ != key) co_return;
    view->setMatches_ = scoredBy(icons, result);
    view->rebuild();
  };
  (void)run(this, std::move(icons), std::move(names), groupName_, sets);
}

std::optional<QString> IconPickerView::currentKey() const {
  // The chosen key can outlive its source, for example when a set is removed or the last
  // suggestion is forgotten. The page then shows the initial tab, and returns to the chosen one if
  // its source comes back.
  if (chosenKey_)
    for (const IconSource& s : sources_)
      if (s.key == *chosenKey_) return chosenKey_;
  return initialIconSourceKey(sources_, current_);
}

void IconPickerView::handleSearch(const QString& text) {
  query_ = SearchQuery(text);
  rebuild();
}

void IconPickerView::handleSelect(const QString& url) {
  // Lets only the first choice through, so onPicked_ runs at most once, even if a second tap or an
  // address from the dialog comes while the page is closing.
  if (picked_) return;
  picked_ = true;
  if (onPicked_) onPicked_(url);
  orvia::safeNestedPop(this);
}

void IconPickerView::handleSelectSource(const QString& key) {
  chosenKey_ = key;
  rebuild();
}

void IconPickerView::handleRemove() { handleSelect(QString()); }

// The dialog starts with the current address only if isIconAddress() accepts it and it is no data:
// URL; otherwise its field starts empty.
void IconPickerView::handleLink() {
  QPointer<IconPickerView> self = this;
  auto ask = [](QPointer<IconPickerView> view, QString initial) -> QCoro::Task<void> {
    const auto text = co_await manager::dialogs().showUrlInput(AppLocalizations().iconUrl(), initial, isIconAddress);
    if (!text || !view) co_return;
    // isIconAddress() judges the trimmed text, so spaces around the address pass the check and
    // must be cut here.
    view->handleSelect(text->trimmed());
  };
  (void)ask(self, isIconAddress(current_) && !current_.startsWith(QStringLiteral("data:")) ? current_ : QString());
}

void IconPickerView::handleDeleteRecord(const IconSetIcon& icon) {
  // The suggestions mix recent icons with icons of the sets, and all of their tiles get a delete
  // callback. Only a URL in the records can be forgotten; for the others this does nothing.
  if (!records_ || !records_->contains(icon.url)) return;
  auto run = [](QPointer<IconPickerView> view, state::Container* c, IconSetIcon icon) -> QCoro::Task<void> {
    const AppLocalizations t;
    manager::MessageOptions options;
    options.title = t.tip();
    options.destructive = true;
    options.confirmText = t.delete_();
    const auto answer = co_await manager::dialogs().showMessage(t.deleteTip(iconLabelOf(icon, t)), options);
    if (answer != true) co_return;
    // Goes through the container, so a confirmed deletion is carried out even if the page closed
    // meanwhile. The page is checked afterwards, as only its own copy of the list needs it.
    co_await c->notifier(actions::iconSetsActionProvider).forgetRecentIcon(icon.url);
    if (!view || !view->records_) co_return;
    view->records_->removeAll(icon.url);
    view->rebuild();
  };
  (void)run(this, &container_, icon);
}

QWidget* IconPickerView::grid(const std::vector<IconSetIcon>& icons, bool deletable) {
  const AppLocalizations t;
  QPointer<IconPickerView> self = this;
  auto* box = new QWidget;
  auto* layout = new QGridLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(orvia::space::sm);
  layout->setVerticalSpacing(orvia::space::sm);
  layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const IconSetIcon icon = icons[i];
    std::function<void()> onDelete;
    if (deletable) onDelete = [self, icon] {
        if (self) self->handleDeleteRecord(icon);
      };
    auto* tile = new IconTile(icon, iconLabelOf(icon, t), icon.url == current_, [self, url = icon.url] {
      if (self) self->handleSelect(url);
    }, onDelete);
    // Fills row by row: with 3 columns, index 7 lands in row 2, column 1. columns_ must be at
    // least 1 here, which rebuild() sees to before it calls grid().
    layout->addWidget(tile, int(i) / columns_, int(i) % columns_);
  }
  return box;
}

void IconPickerView::rebuild() {
  const AppLocalizations t;
  QPointer<IconPickerView> self = this;
  // Subtracts the 16 px sides and adds one 8 px gap, so that n tiles of 88 px need exactly 96 n. A
  // width of 408 gives 384 / 96 = 4 columns, 407 gives 3. The minimum of 1 covers a page not yet
  // sized.
  columns_ = std::max(1, (width() - 32 + 8) / (88 + 8));
  const auto listed = container_.read(state::iconSetsProvider).valueOrNull();
  std::vector<IconSet> sets;
  if (listed) sets.assign(listed->begin(), listed->end());
  // Parts that haven't arrived count as empty. loaded() keeps such a partial list from showing as
  // tabs, but a search already runs over it.
  sources_ = iconSourcesOf(sets, records_.value_or(QStringList{}), setMatches_.value_or(std::vector<IconMatch>{}), groupName_, t);
  auto* col = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  if (!current_.isEmpty()) {
    const auto [title, subtitle] = describeIcon(current_, sets, t);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(orvia::space::md, orvia::space::md, orvia::space::md, orvia::space::md);
    row->setSpacing(orvia::space::md);
    auto* picture = new CommonTargetIcon(current_, std::nullopt);
    picture->setFixedSize(40, 40);
    row->addWidget(picture);
    auto* texts = new QVBoxLayout;
    auto* name = new ThemedText(title, orvia::AppTextStyle::body, false);
    name->setWordWrap(false);
    name->setToolTip(title);
    texts->addWidget(name);
    if (subtitle && !subtitle->isEmpty()) {
      auto* sub = new ThemedText(*subtitle, orvia::AppTextStyle::footnote, false, [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
      sub->setWordWrap(false);
      texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    auto* remove = new EntryButton([self] { if (self) self->handleRemove(); }, false);
    remove->setObjectName(QStringLiteral("removeIconButton"));
    row->addWidget(remove);
    auto* card = new orvia::Card(orvia::CardConfig{.padding = QMarginsF(0, 0, 0, 0), .childFills = true}, content);
    card->setObjectName(QStringLiteral("currentIconCard"));
    col->add(card, 16);
  }
  const bool searching = query_.isNotEmpty();
  if (searching) {
    const auto found = searchIconSources(sources_, query_, t);
    if (found.empty()) {
      auto* empty = new orvia::NullStatus(orvia::Illustration::search());
      empty->setTitle(t.noSearchResults());
      col->add(empty);
    }
    for (const IconSource& s : found) {
      col->add(new orvia::ListHeader(s.label));
      col->add(grid(s.icons, s.key == kRecommended), 8);
    }
  } else if (loaded()) {
    const auto key = currentKey();
    // No key means sources_ is empty: no set has icons and there is nothing to suggest.
    if (!key) {
      auto* empty = new orvia::NullStatus(illustrationOf(NullStatusIllustration::icons));
      empty->setObjectName(QStringLiteral("iconSetsEmpty"));
      empty->setTitle(t.iconSetsEmptyTip());
      col->add(empty);
    } else {
      auto* bar = new QScrollArea;
      bar->setFrameShape(QFrame::NoFrame);
      bar->setWidgetResizable(true);
      bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      bar->setStyleSheet(QStringLiteral("background: transparent;"));
      auto* strip = new QWidget;
      auto* sl = new QHBoxLayout(strip);
      sl->setContentsMargins(0, 0, 0, 0);
      sl->setSpacing(orvia::space::sm);
      for (const IconSource& s : sources_) {
        QWidget* chip = SettingTextCard(s.label, s.key == *key, [self, k = s.key] {
          if (self) self->handleSelectSource(k);
        });
        chip->setObjectName(QStringLiteral("iconSource:") + s.key);
        sl->addWidget(chip);
      }
      sl->addStretch(1);
      bar->setWidget(strip);
      // Measured once the chips are in, because the height comes from them. The scroll area would
      // otherwise take a height of its own.
      bar->setFixedHeight(strip->sizeHint().height());
      col->add(bar, 16);
      for (const IconSource& s : sources_)
        if (s.key == *key) col->add(grid(s.icons, s.key == kRecommended));
    }
  }
  QWidget* old = scaffold_->config().body;
  // Works on a copy with only the body changed, so the title, the actions and the search callback
  // carry over.
  ScaffoldConfig config = scaffold_->config();
  config.body = col;
  scaffold_->setConfig(std::move(config));
  if (old) {
    old->hide();
    // A rebuild can start inside a click on a chip of this old body, so deleting it at once would
    // destroy a widget still handling its event. It is hidden first because it lives on until the
    // event loop runs.
    old->deleteLater();
  }
}

void pushIconPicker(QWidget* context, state::Container& container, QString current, QString groupName,
                    std::function<void(QString)> onPicked) {
  // The builder copies the strings and the callback but keeps only a pointer to the container,
  // which must therefore outlive the sheet.
  state::Container* c = &container;
  (void)orvia::showInSheet(
      [c, current, groupName, onPicked](QWidget* parent) -> QWidget* {
        return new IconPickerView(*c, current, groupName, onPicked, parent);
      },
      context);
}

}  // namespace veldra
