#include "views/profiles/custom_sections.h"

#include <QFileInfo>
#include <QPointer>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/async.h"
#include "components/active_polling.h"
#include "components/app_glyphs.h"
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "components/page_activity.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/selection_sheet.h"
#include "components/settings_rows.h"
#include "compile/custom_loops.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/custom_section_pages.h"
#include "views/profiles/provider_options_view.h"

namespace veldra {

// ---- Rules ----

std::vector<SelectionSection> dialerCandidateSections(const QString& proxyName, const std::optional<CustomProfileData>& data,
                                                      const QList<CustomProxy>& proxies, const AppLocalizations& l10n) {
  std::vector<SelectionSection> out{SelectionSection{.items = {QString()}}};
  if (!data) return out;
  DialLinks links;
  for (auto it = data->dialers.begin(); it != data->dialers.end(); ++it) links.push_back({it.key(), it.value()});
  const auto loops = dialerLoopsOf(data->proxyGroups, links, proxyName);
  const QStringList& named = data->namedProxies();
  std::vector<QString> local;
  QHash<QString, QString> types;
  for (const CustomProxy& p : proxies) {
    const QString name = p.name();
    if (!named.contains(name) || !loops(name).isEmpty()) continue;
    local.push_back(name);
    types.insert(name, p.type());
  }
  std::vector<QString> groups;
  for (const ProxyGroup& g : data->proxyGroups) {
    if (!loops(g.name).isEmpty()) continue;
    groups.push_back(g.name);
    types.insert(g.name, wireNameQ(g.type));
  }
  auto typeOf = [types](const QString& v) { return std::optional<QString>(types.value(v)); };
  out.push_back(SelectionSection{.title = l10n.localProxies(), .items = local, .subtitleOf = typeOf});
  out.push_back(SelectionSection{.title = l10n.proxyGroup(), .items = groups, .subtitleOf = typeOf});
  return out;
}

QList<CustomProxy> dialerListedProxies(const std::optional<CustomProfileData>& data, const std::optional<QList<CustomProxy>>& proxies) {
  QList<CustomProxy> out;
  if (!data || !proxies) return out;
  const QStringList& named = data->namedProxies();
  for (const CustomProxy& p : *proxies)
    if (named.contains(p.name())) out.push_back(p);
  return out;
}

namespace {

// A page of grouped rows that is built again from the state on every change.
class RebuiltPage : public QWidget {
 public:
  RebuiltPage(QString objectName, QString title, qint64 profileId, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    ProfileIdProvider::provide(this, profileId);
    scaffold_ = new Scaffold(ScaffoldConfig{.title = std::move(title)}, this);
  }
  ~RebuiltPage() override { lifetime_.end(); }
  // `body` is the content, or none for the empty state with `emptyText`.
  void setBody(QWidget* body, const QString& emptyText, NullStatusIllustration illustration = NullStatusIllustration::data) {
    ScaffoldConfig config = scaffold_->config();
    if (body) {
      config.body = body;
    } else {
      auto* empty = new orvia::NullStatus(illustrationOf(illustration));
      empty->setTitle(emptyText);
      config.body = empty;
    }
    QWidget* old = scaffold_->config().body;
    scaffold_->setConfig(std::move(config));
    if (old) old->deleteLater();
  }
  Lifetime& lifetime() { return lifetime_; }

 protected:
  void resizeEvent(QResizeEvent*) override { scaffold_->setGeometry(rect()); }

 private:
  Scaffold* scaffold_;
  Lifetime lifetime_;
};

QWidget* column(std::vector<QWidget*> sections) {
  auto* col = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
  for (QWidget* s : sections) col->add(s);
  return col;
}

// ---- Dialer proxies ----

class DialersPage : public RebuiltPage {
 public:
  DialersPage(state::Container& c, qint64 profileId, QWidget* parent)
      : RebuiltPage(QStringLiteral("customProxyDialersView"), AppLocalizations().dialerProxy(), profileId, parent),
        c_(c),
        id_(profileId) {
    auto react = [this](const auto&, const auto&) { rebuild(); };
    lifetime() += c_.listen(state::customProxiesProvider, react, false);
    lifetime() += c_.listen(state::customProfileDataProvider(id_), react, false);
    lifetime() += c_.listen(state::proxyDialersProvider(id_), react, false);
    lifetime() += c_.listen(state::customProfileIssuesProvider(id_), react, false);
    rebuild();
  }

 private:
  void rebuild() {
    const AppLocalizations t;
    const auto data = c_.read(state::customProfileDataProvider(id_));
    const auto proxies = c_.read(state::customProxiesProvider).valueOrNull();
    const QList<CustomProxy> listed = dialerListedProxies(data, proxies);
    const auto dialers = c_.read(state::proxyDialersProvider(id_)).valueOrNull().value_or(state::DialerMap{});
    const CustomProfileIssues issues = c_.read(state::customProfileIssuesProvider(id_));
    std::vector<QString> names;
    for (const CustomProxy& p : listed) names.push_back(p.name());
    std::vector<std::optional<QString>> shown;
    for (const CustomProxy& p : listed) shown.push_back(dialers.contains(p.id) ? std::optional<QString>(dialers.value(p.id)) : std::nullopt);
    if (built_ && names == names_ && shown == shown_ && issues.dialers == issues_) return;
    built_ = true;
    names_ = names;
    shown_ = shown;
    issues_ = issues.dialers;
    if (listed.isEmpty()) {
      setBody(nullptr, t.appProxiesEmpty());
      return;
    }
    std::vector<QWidget*> rows;
    QPointer<DialersPage> self = this;
    for (qsizetype i = 0; i < listed.size(); ++i) {
      const CustomProxy p = listed[i];
      const QList<CustomIssue> own = issues.dialers.value(p.id);
      auto* row = ListItem::plain(ListItemParts{.title = p.name(),
                                                .subtitle = shown[std::size_t(i)],
                                                .trailing = own.isEmpty() ? nullptr : customIssueButton(own)},
                                  [self, p] {
                                    if (self) self->select(p);
                                  });
      if (!own.isEmpty()) {
        auto config = row->config();
        config.error = true;
        row->setConfig(config);
      }
      row->setObjectName(QStringLiteral("dialerRow"));
      rows.push_back(row);
    }
    setBody(column({settingsGroup(std::move(rows))}), QString());
  }

  void select(const CustomProxy& proxy) {
    const AppLocalizations t;
    state::Container* c = &c_;
    const qint64 id = id_;
    const QString name = proxy.name();
    const qint64 proxyId = proxy.id;
    auto page = std::make_shared<QPointer<QWidget>>();
    SelectionSheetConfig config{
        .title = t.dialerProxy(),
        .sections = dialerCandidateSections(name, c->read(state::customProfileDataProvider(id)),
                                            c->read(state::customProxiesProvider).valueOrNull().value_or(QList<CustomProxy>{}), t),
        .labelOf = [](const QString& v) { return v.isEmpty() ? AppLocalizations().none() : v; },
        .selected = [c, id, proxyId]() -> std::optional<QString> {
          const auto map = c->read(state::proxyDialersProvider(id)).valueOrNull().value_or(state::DialerMap{});
          return map.value(proxyId, QString());
        },
        .onSelected = [c, id, proxyId, page](const QString& v) {
          c->notifier(state::proxyDialersProvider(id)).set(proxyId, v.isEmpty() ? std::nullopt : std::optional<QString>(v));
          if (*page) orvia::closeSheetOf(*page);
        }};
    (void)orvia::showSheet(
        [config, page](QWidget* parent) -> QWidget* {
          auto* sheet = new SelectionSheet(config, parent);
          *page = sheet;
          return sheet;
        },
        this);
  }

  state::Container& c_;
  qint64 id_;
  bool built_ = false;
  std::vector<QString> names_;
  std::vector<std::optional<QString>> shown_;
  QMap<qint64, QList<CustomIssue>> issues_;
};

// ---- Providers ----

class ProvidersPage : public RebuiltPage {
 public:
  ProvidersPage(state::Container& c, qint64 profileId, QWidget* parent)
      : RebuiltPage(QStringLiteral("customProvidersView"), AppLocalizations().providers(), profileId, parent), c_(c), id_(profileId) {
    auto react = [this](const auto&, const auto&) { rebuild(); };
    lifetime() += c_.listen(state::customReferencedProvidersProvider(id_), react, false);
    lifetime() += c_.listen(state::customProfileDataProvider(id_), react, false);
    lifetime() += c_.listen(state::profilesProvider, react, false);
    lifetime() += c_.listen(state::clashProvidersProvider, react, false);
    rebuild();
  }

 private:
  void rebuild() {
    const AppLocalizations t;
    const auto referenced = c_.read(state::customReferencedProvidersProvider(id_));
    const auto data = c_.read(state::customProfileDataProvider(id_));
    QHash<QString, Profile> sources;
    for (const Profile& p : c_.read(state::profilesProvider)) {
      if (p.type == ProfileType::custom) continue;
      sources.insert(p.realLabel(), p);
    }
    QHash<QString, ClashProvider> stored;
    for (const ClashProvider& p : c_.read(state::clashProvidersProvider).valueOrNull().value_or(QList<ClashProvider>{}))
      stored.insert(p.label, p);
    if (referenced.proxy.isEmpty() && referenced.rule.isEmpty()) {
      setBody(nullptr, t.nullTip(t.providers()));
      return;
    }
    std::vector<QWidget*> proxyRows;
    for (const QString& name : referenced.proxy) {
      const bool invalid = data && !data->proxyProviders.contains(name);
      QWidget* subtitle = nullptr;
      std::optional<QString> subtitleText;
      if (!invalid && sources.contains(name) && sources.value(name).lastUpdateDate) {
        subtitle = new LastUpdateTimeText(LastUpdateTimeText::Config{.time = sources.value(name).lastUpdateDate});
      }
      QWidget* trailing = nullptr;
      std::function<void()> edit;
      if (invalid) {
        trailing = new InfoMessageButton(t.invalidProxyProvider(name));
      } else {
        QPointer<QWidget> anchor = this;
        state::Container* c = &c_;
        const qint64 id = id_;
        edit = [anchor, c, id, name] {
          if (anchor) openProviderOptionsEditor(anchor, *c, id, name);
        };
        auto* box = new QWidget;
        auto* bl = new QHBoxLayout(box);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(8);
        if (subtitle) bl->addWidget(subtitle);
        auto* button = new orvia::IconButton(orvia::IconButtonConfig{.onPressed = edit, .icon = AppGlyphs::pencil(), .tooltip = t.edit()});
        button->setObjectName(QStringLiteral("editProviderOptions"));
        bl->addWidget(button);
        trailing = box;
      }
      auto* row = ListItem::plain(ListItemParts{.title = name, .subtitle = subtitleText, .trailing = trailing}, edit);
      if (invalid) {
        auto config = row->config();
        config.error = true;
        row->setConfig(config);
      }
      row->setObjectName(QStringLiteral("proxyProviderRow"));
      proxyRows.push_back(row);
    }
    std::vector<QWidget*> ruleRows;
    for (const QString& name : referenced.rule) {
      const bool invalid = data && !data->ruleProviders.contains(name);
      QWidget* holder = nullptr;
      if (!invalid && stored.contains(name)) {
        holder = new QWidget;
        auto* hl = new QHBoxLayout(holder);
        hl->setContentsMargins(0, 0, 0, 0);
      }
      auto* row = ListItem::plain(ListItemParts{.title = name, .trailing = invalid ? new InfoMessageButton(t.invalidRuleSet(name)) : holder});
      if (invalid) {
        auto config = row->config();
        config.error = true;
        row->setConfig(config);
      }
      row->setObjectName(QStringLiteral("ruleProviderRow"));
      if (holder) readTime(holder, stored.value(name));
      ruleRows.push_back(row);
    }
    std::vector<QWidget*> sections;
    if (!proxyRows.empty()) sections.push_back(orvia::generateSection({settingsGroup(std::move(proxyRows))}, t.proxies()));
    if (!ruleRows.empty()) sections.push_back(orvia::generateSection({settingsGroup(std::move(ruleRows))}, t.rules()));
    setBody(column(std::move(sections)), QString());
  }

  // The cached file's time, read off the UI thread; shown once it is known.
  void readTime(QWidget* holder, ClashProvider provider) {
    QPointer<QWidget> target = holder;
    auto run = [](QPointer<QWidget> target, ClashProvider provider) -> QCoro::Task<void> {
      const QString path = co_await provider.path();
      const std::optional<QDateTime> time = co_await runInWorker([path]() -> std::optional<QDateTime> {
        const QFileInfo info(path);
        if (!info.exists()) return std::nullopt;
        return info.lastModified();
      });
      if (!target || !time) co_return;
      target->layout()->addWidget(new LastUpdateTimeText(LastUpdateTimeText::Config{.time = time}));
    };
    (void)run(target, std::move(provider));
  }

  state::Container& c_;
  qint64 id_;
};

}  // namespace

QWidget* makeCustomDialersView(state::Container& container, qint64 profileId, QWidget* parent) {
  return new DialersPage(container, profileId, parent);
}

QWidget* makeCustomProvidersView(state::Container& container, qint64 profileId, QWidget* parent) {
  return new ProvidersPage(container, profileId, parent);
}

}  // namespace veldra
