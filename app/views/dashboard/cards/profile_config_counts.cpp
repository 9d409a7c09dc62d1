// The configuration counts the profile card and its detail sheet share (the last setup's, a
// cache keyed by the applied digest, else the sealed configuration file counted off the UI
// thread) and the row that shows them. Kept apart from the cards: this compiles slowly.
#include "views/dashboard/cards/profile_cards.h"
#include "views/dashboard/cards/config_counts.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <stdexcept>

#include "actions/action_env.h"
#include "base/app_path.h"
#include "base/async.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "base/local_config_encryption.h"
#include "base/plain_yaml.h"
#include "compile/profile_compile.h"
#include "l10n/app_localizations.h"
#include "models/core_messages.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "state/providers/runtime_providers.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_card.h"

namespace veldra {

namespace {

// Together they bound the file that countConfigFile() takes: 14 + 12 + 16 + 8388608 = 8388650
// bytes.
constexpr qint64 kSealedHeader = 14, kNonce = 12, kTag = 16, kPlainLimit = 8388608;

// The file-count cache: counts with the configuration digest they were taken for.
std::optional<std::pair<state::AppliedCounts, QString>>& fileCountCache() {
  // Holds one entry for the whole process, so counts for a new digest replace the old ones. There
  // is no lock; the worker lambdas do not touch it.
  static std::optional<std::pair<state::AppliedCounts, QString>> cache;
  return cache;
}

orvia::TextStyle figure3(const orvia::ThemeData& th) {
  orvia::TextStyle s = DashboardText::figure(th, orvia::AppTextStyle::title3);
  s.letterSpacing = 0;
  return s;
}

}  // namespace

// ---- counts

ProfileStats profileStatsOf(const state::AppliedCounts& counts, const QList<ExternalProvider>& providers) {
  // The proxies of proxy providers are added to those in the configuration. With 20 proxies of its
  // own, a "Proxy" provider of 30 and another type of 400, the result has 2 providers and 50
  // proxies.
  ProfileStats s{counts.groups, qint64(providers.size()), counts.proxies, counts.rules};
  for (const auto& p : providers) {
    if (p.type == QStringLiteral("Proxy")) s.proxies += p.count;
  }
  return s;
}

state::AppliedCounts countConfig(const QByteArray& bytes) {
  const Json doc = loadPlainYaml(QString::fromUtf8(bytes));
  // A document whose root is not a mapping, such as a bare list, is counted as an empty object.
  const ConfigCounts c = configCountsOf(doc.is_object() ? doc : Json::object());
  return {c.groups, c.proxies, c.rules};
}

// The last setup's counts come first. Those taken from the file are good only while their digest
// is the applied one; after a change the result is empty and the caller has to load.
std::optional<state::AppliedCounts> cachedConfigCounts() {
  const auto& g = state::GlobalState::instance();
  if (g.appliedCounts) return g.appliedCounts;
  const auto& cache = fileCountCache();
  if (cache && g.appliedConfigMd5 && cache->second == *g.appliedConfigMd5) return cache->first;
  return std::nullopt;
}

// Fails in two ways: an oversized file gives no counts, an unreadable one throws. A missing file
// has size 0, passes the size check and throws on opening. Reading and counting each run in a
// worker, with the unsealing awaited between them.
QCoro::Task<std::optional<state::AppliedCounts>> countConfigFile(QString path, LocalConfigEncryption* encryption) {
  const qint64 size = QFileInfo(path).size();
  if (size > kSealedHeader + kNonce + kTag + kPlainLimit) co_return std::nullopt;
  QByteArray sealed = co_await runInWorker([path] {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
  });
  // Null selects the shared instance.
  LocalConfigEncryption& key = encryption ? *encryption : LocalConfigEncryption::instance();
  const QByteArray plain = co_await key.open(std::move(sealed));
  co_return co_await runInWorker([plain] { return countConfig(plain); });
}

QCoro::Task<std::optional<state::AppliedCounts>> loadConfigCounts(AppPath& paths, LocalConfigEncryption& encryption) {
  if (auto cached = cachedConfigCounts()) co_return cached;
  // Read before the first wait, so the counts are filed under the digest applied when the load
  // began. If another is applied meanwhile, cachedConfigCounts() finds no match. Without a digest
  // nothing is stored.
  const std::optional<QString> digest = state::GlobalState::instance().appliedConfigMd5;
  const QString path = co_await paths.configFilePath();
  auto counts = co_await countConfigFile(path, &encryption);
  if (counts && digest) fileCountCache() = std::make_pair(*counts, *digest);
  co_return counts;
}

ConfigCountsWatch::ConfigCountsWatch(state::Container& container, std::function<void()> changed)
    : changed_(std::move(changed)),
      paths_(container.read(actions::actionEnvProvider)->paths),
      encryption_(container.read(actions::actionEnvProvider)->encryption),
      counts_(cachedConfigCounts()) {
  // A change of the groups prompts a fresh look at the cache: nothing there starts a load, equal
  // counts are ignored and different ones are taken over and reported.
  lifetime_ += container.listen(state::groupsProvider, [this](const auto&, const auto&) {
    const auto cached = cachedConfigCounts();
    if (!cached) {
      reload();
      return;
    }
    if (cached == counts_) return;
    // Makes a load still under way outdated, so its result cannot overwrite these newer counts.
    ++generation_;
    counts_ = cached;
    failed_ = false;
    if (changed_) changed_();
  });
  // A load that ends at once tells no one: the host reads the counts when it builds.
  constructing_ = true;
  if (!counts_) reload();
  constructing_ = false;
}

ConfigCountsWatch::~ConfigCountsWatch() = default;

// The latest request wins: a load started as number 4 drops its result if the generation is 5 when
// it ends. The old counts stay in place until then, and also after a failure.
void ConfigCountsWatch::reload() {
  const int mine = ++generation_;
  // The coroutine takes its values as parameters: a lambda's captures die with the temporary
  // lambda at the first suspension.
  auto job = [](ConfigCountsWatch* self, int mine, LifeWatch alive) -> QCoro::Task<void> {
    std::optional<state::AppliedCounts> loaded;
    bool threw = false;
    try {
      loaded = co_await loadConfigCounts(*self->paths_, *self->encryption_);
    } catch (const std::exception& e) {
      commonPrint().log(QStringLiteral("read applied config error: ") + QString::fromUtf8(e.what()));
      threw = true;
    }
    // The life check has to come first, because the generation can no longer be read once the
    // watch is gone.
    if (!alive || self->generation_ != mine) co_return;
    if (loaded) self->counts_ = loaded;
    // Counts withheld because of the file's size are a failure just like an exception.
    self->failed_ = threw || !loaded;
    if (self->changed_ && !self->constructing_) self->changed_();
  };
  (void)Completion<>::from(job(this, mine, lifetime_.watch()));
}

// ---- configuration counts row

ConfigStatsRow::ConfigStatsRow(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  const AppLocalizations t;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(orvia::space::lg);
  const QString labels[] = {t.proxyGroup(), t.proxies(), t.rules()};
  for (int i = 0; i < 3; ++i) {
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    values_[i] = new DashboardLine(QString(), figure3);
    // Value and skeleton share one place in the column; refresh() shows exactly one of them.
    skeletons_[i] = new orvia::SkeletonText(30);
    col->addWidget(values_[i]);
    col->addWidget(skeletons_[i], 0, Qt::AlignLeft);
    col->addWidget(new DashboardLine(labels[i], DashboardText::label));
    row->addLayout(col);
    if (i < 2) row->addStretch(1);
  }
  // The watch reports nothing while it is being constructed, when watch_ is still null and
  // refresh() would read through it. The call at the end of this constructor picks up whatever it
  // has by then.
  watch_ = std::make_unique<ConfigCountsWatch>(container_, [this] { refresh(); });
  // Providers add to the proxy count, so their changes need a refresh even when the
  // configuration's counts stay the same.
  lifetime_ += container_.listen(state::providersProvider, [this](const auto&, const auto&) { refresh(); });
  refresh();
}

ConfigStatsRow::~ConfigStatsRow() { lifetime_.end(); }

// Three states: known counts show as numbers, even if a later load failed; without counts a
// failure shows dashes, and a load still running shows the skeletons.
void ConfigStatsRow::refresh() {
  const auto& counts = watch_->counts();
  std::optional<ProfileStats> stats;
  if (counts) stats = profileStatsOf(*counts, container_.read(state::providersProvider));
  const qint64 values[] = {stats ? stats->groups : 0, stats ? stats->proxies : 0, stats ? stats->rules : 0};
  for (int i = 0; i < 3; ++i) {
    const bool known = stats.has_value();
    values_[i]->setText(known ? dashboardCount(values[i]) : QStringLiteral("—"));
    values_[i]->setVisible(known || watch_->failed());
    skeletons_[i]->setVisible(!known && !watch_->failed());
  }
}

}  // namespace veldra
