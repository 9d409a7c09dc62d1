// A custom profile's own sniffer settings on the override framework; each protocol entry
// (HTTP, TLS, QUIC) opens a page with its ports and its override-destination choice.
#include <QResizeEvent>

#include "components/input_validators.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "models/section_yaml.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "views/config/override_view.h"
#include "views/profiles/custom_sections.h"

namespace veldra {

namespace {

// Adapts validatePortRange to the validator signature. The ports editor on the page and
// SniffOverrideField::issue share it, so an entry refused while editing is also refused when the
// whole model is checked.
std::optional<QString> sniffPortIssue(const QString& text, const AppLocalizations& l) { return validatePortRange(text, l); }

// An empty list means the entry sets no ports of its own, so it reads as the default text and not
// as a count of zero. Three entries give the items text for 3.
QString portsText(const QStringList& ports, const AppLocalizations& t) {
  return ports.isEmpty() ? t.defaultText() : t.itemsCount(ports.size());
}

// The protocol page: reads and writes the entry through the row's model access.
class SniffPage : public QWidget {
 public:
  // The callbacks built here run long after the constructor has returned, so they capture the
  // access object and the protocol by value.
  SniffPage(state::Container& c, QString title, ModelAccess<Sniffer> access, QString protocol, QWidget* parent)
      : QWidget(parent) {
    setObjectName(QStringLiteral("sniffProtocolPage"));
    // A protocol without an entry reads as a default SnifferConfig, which lets the page open
    // before anything was stored. Reading alone adds no entry to the map.
    auto read = [access, protocol]() {
      const Sniffer s = access.read();
      const SnifferConfig* entry = s.sniff.find(protocol);
      return entry ? *entry : SnifferConfig{};
    };
    // Replaces the whole entry of this protocol inside the Sniffer that the updater is handed, so
    // the entries of the other protocols pass through unchanged.
    auto write = [access, protocol](SnifferConfig next) {
      access.write(
          [protocol, next](Sniffer s) {
            s.sniff.insert(protocol, next);
            return s;
          },
          false);
    };
    BoundRow* ports = ConfigListEditItem(
        c, ConfigListEditConfig{.value = [read] { return read().ports; },
                                .watch = access.watch,
                                .label = [](const AppLocalizations& l) { return l.ports(); },
                                .write = [read, write](const QStringList& v) {
                                  // Since write() replaces the complete entry, the edit starts
                                  // from a fresh read. Building it from the ports alone would
                                  // reset the override-destination choice.
                                  SnifferConfig next = read();
                                  next.ports = v;
                                  write(next);
                                },
                                .itemMaxLength = 11,
                                .itemValidator = sniffPortIssue,
                                .subtitle = [read](const AppLocalizations& l) { return portsText(read().ports, l); }});
    auto* destination = new BoundRow(
        [read, write]() -> QWidget* {
          const AppLocalizations texts;
          // Three states go into one list: no value is index 0, true is 1 and false is 2. The
          // labels must keep this order, because the selection callback turns the index back into
          // a value.
          const std::optional<bool> value = read().overrideDest;
          const std::vector<QString> labels{texts.defaultText(), texts.enabled(), texts.disabled()};
          const int current = !value ? 0 : *value ? 1 : 2;
          return ListItem::options(ListItemParts{.title = texts.overrideDestination()}, labels, current, labels[std::size_t(current)],
                                   [read, write](int index) {
                                     SnifferConfig next = read();
                                     // The reverse of the mapping above: index 0 clears the value,
                                     // index 1 stores true and index 2 gives `index == 1` as
                                     // false, so false is stored and not left unset.
                                     next.overrideDest = index == 0 ? std::nullopt : std::optional<bool>(index == 1);
                                     write(next);
                                   });
        },
        [read, watch = access.watch](std::function<void()> onChange) {
          // The last value seen lives behind a shared pointer, so it persists from one
          // notification to the next even when the callback is copied.
          auto last = std::make_shared<std::optional<bool>>(read().overrideDest);
          return watch([read, last, onChange] {
            const auto now = read().overrideDest;
            // The watch covers more than this one value. Without the comparison, a change to the
            // ports would also trigger onChange for this row.
            if (now == *last) return;
            *last = now;
            onChange();
          });
        });
    auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
    column->add(settingsGroup({ports, destination}));
    scaffold_ = new Scaffold(ScaffoldConfig{.body = column, .title = std::move(title)}, this);
  }

 protected:
  // The page has no layout, so the scaffold is fitted to it by hand whenever the size changes.
  void resizeEvent(QResizeEvent*) override { scaffold_->setGeometry(rect()); }

 private:
  Scaffold* scaffold_ = nullptr;
};

// Treats one entry of the sniff map as a single overridable value. The reader falls back to a
// default entry, and the writer changes its own copy of the Sniffer and returns it. Both lambdas
// copy the protocol while the base is constructed, which comes before the member takes it by move,
// so the move does not empty them.
class SniffOverrideField : public ValueOverrideField<Sniffer, SnifferConfig> {
 public:
  explicit SniffOverrideField(QString protocol)
      : ValueOverrideField<Sniffer, SnifferConfig>(
            [protocol](const Sniffer& s) {
              const SnifferConfig* entry = s.sniff.find(protocol);
              return entry ? *entry : SnifferConfig{};
            },
            [protocol](Sniffer s, const SnifferConfig& v) {
              s.sniff.insert(protocol, v);
              return s;
            }),
        protocol_(std::move(protocol)) {}
  // The row and the page it opens can outlast this call, so they hold a container pointer and a
  // copy of the protocol and do not reach back into the field.
  QWidget* build(state::Container& c, ModelAccess<Sniffer> access, RemoveButtonBuilder remove, LabelOf label) const override {
    state::Container* container = &c;
    const QString protocol = protocol_;
    return this->bound(c, access, [container, access, remove, label, protocol](const SnifferConfig& entry) -> QWidget* {
      const AppLocalizations t;
      const QString title = label(t);
      // An empty remove builder means the row has no remove button, so the builder is tested
      // before it is called.
      return ListItem::open(ListItemParts{.title = title, .subtitle = portsText(entry.ports, t), .subtitleLines = 1, .leading = remove ? remove() : nullptr},
                            [container, title, access, protocol](QWidget* parent) -> QWidget* {
                              return new SniffPage(*container, title, access, protocol, parent);
                            });
    });
  }
  // Checks only the ports. The override-destination choice needs no check, as unset, true and
  // false are all valid. A missing entry is checked as an empty list.
  std::optional<QString> issue(const Sniffer& model, const QString&, const AppLocalizations& l10n) const override {
    return listOverrideIssue(this->reader_(model).ports, sniffPortIssue, l10n);
  }

 private:
  QString protocol_;
};

// Turns a member pointer into the reader and writer pair the field classes take. The writer
// receives the model by value and returns the changed copy, so the caller's model stays as it was.
template <typename V>
auto snifferMember(V Sniffer::*field) {
  return std::make_pair([field](const Sniffer& m) { return m.*field; }, [field](Sniffer m, const V& v) {
    m.*field = v;
    return m;
  });
}

OverrideSpec<SnifferOverrideKey, Sniffer> snifferSpec(qint64 profileId) {
  using K = SnifferOverrideKey;
  using Pair = OverridePair<K, Sniffer>;
  OverrideSpec<K, Sniffer> def;
  def.target.kind = OverrideTarget<K, Sniffer>::Kind::profile;
  def.target.profileId = profileId;
  def.target.profileReader = [](const ProfileOverrides& o) { return Pair{o.snifferOverrideKeys, o.sniffer}; };
  // Keys and model are stored together and must be the same two fields the reader takes. The rest
  // of the profile's overrides travels through in the copy.
  def.target.profileWriter = [](ProfileOverrides o, const Pair& p) {
    o.snifferOverrideKeys = p.keys;
    o.sniffer = p.model;
    return o;
  };
  def.title = [](const AppLocalizations& t) { return t.sniffer(); };
  def.illustration = NullStatusIllustration::sniffer;
  def.values = {K::enable,     K::overrideDest,   K::forceDnsMapping, K::parsePureIp, K::forceDomain, K::skipDomain,
                K::skipSrcAddress, K::skipDstAddress, K::sniffHttp,       K::sniffTls,    K::sniffQuic};
  def.defaults = Sniffer{};
  def.label = [](K k, const AppLocalizations& t) -> QString {
    switch (k) {
      case K::enable: return t.status();
      case K::overrideDest: return t.overrideDestination();
      case K::forceDnsMapping: return t.forceDnsMapping();
      case K::parsePureIp: return t.parsePureIp();
      case K::forceDomain: return t.forceDomain();
      case K::skipDomain: return t.skipDomain();
      case K::skipSrcAddress: return t.skipSrcAddress();
      case K::skipDstAddress: return t.skipDstAddress();
      case K::sniffHttp: return QStringLiteral("HTTP");
      case K::sniffTls: return QStringLiteral("TLS");
      case K::sniffQuic: return QStringLiteral("QUIC");
    }
    // Reached only by a value outside the cases above. With no default in the switch, a compiler
    // can warn when a new key lacks a label.
    return QString();
  };
  def.description = [](K k, const AppLocalizations& t) -> std::optional<QString> {
    if (k == K::forceDnsMapping) return t.forceDnsMappingDesc();
    if (k == K::forceDomain) return t.forceDomainDesc();
    return std::nullopt;
  };
  // Splits the keys into two groups: sniffTls lands under the protocols heading, while skipDomain
  // lands under options.
  def.sectionOf = [](K k, const AppLocalizations& t) -> QString {
    return (k == K::sniffHttp || k == K::sniffTls || k == K::sniffQuic) ? t.sniffProtocols() : t.options();
  };
  def.fieldOf = [](K k) -> OverrideFieldPtr<Sniffer> {
    auto toggleOf = [](bool Sniffer::*f) -> OverrideFieldPtr<Sniffer> {
      auto [r, w] = snifferMember(f);
      return std::make_shared<ToggleOverrideField<Sniffer>>(r, w);
    };
    auto listOf = [](QStringList Sniffer::*f, int max, bool ipMatcher) -> OverrideFieldPtr<Sniffer> {
      auto [r, w] = snifferMember(f);
      // Stays empty for the two domain lists, which therefore get no entry check from here. The
      // two address lists get the IP matcher check.
      std::function<std::optional<QString>(const QString&, const AppLocalizations&)> v;
      if (ipMatcher) v = [](const QString& text, const AppLocalizations& l) { return validateIpMatcher(text, l); };
      return std::make_shared<ListOverrideField<Sniffer>>(r, w, max, v);
    };
    switch (k) {
      case K::enable: return toggleOf(&Sniffer::enable);
      case K::overrideDest: return toggleOf(&Sniffer::overrideDest);
      case K::forceDnsMapping: return toggleOf(&Sniffer::forceDnsMapping);
      case K::parsePureIp: return toggleOf(&Sniffer::parsePureIp);
      case K::forceDomain: return listOf(&Sniffer::forceDomain, 512, false);
      case K::skipDomain: return listOf(&Sniffer::skipDomain, 512, false);
      case K::skipSrcAddress: return listOf(&Sniffer::skipSrcAddress, 64, true);
      case K::skipDstAddress: return listOf(&Sniffer::skipDstAddress, 64, true);
      // These texts are lookup keys into Sniffer::sniff, not labels. Another spelling would read
      // and write a different entry.
      case K::sniffHttp: return std::make_shared<SniffOverrideField>(QStringLiteral("HTTP"));
      case K::sniffTls: return std::make_shared<SniffOverrideField>(QStringLiteral("TLS"));
      case K::sniffQuic: return std::make_shared<SniffOverrideField>(QStringLiteral("QUIC"));
    }
    return toggleOf(&Sniffer::enable);
  };
  def.schema = EditorSchema::sniffer;
  def.overrideYaml = [](const Sniffer& s, const KeySet<K>& keys) { return overrideYaml(s, keys); };
  // Repacks the parsed result with the keys first and the model second, the order in which Pair is
  // filled by the profile reader too.
  def.applyOverrideYaml = [](const Sniffer& s, const QString& text) {
    const SnifferYamlEdit edit = applyOverrideYaml(s, text);
    return Pair{edit.keys, edit.sniffer};
  };
  return def;
}

}  // namespace

QWidget* makeCustomSnifferView(state::Container& container, qint64 profileId, QWidget* parent) {
  auto* view = new OverrideView<SnifferOverrideKey, Sniffer>(container, snifferSpec(profileId), parent);
  view->setObjectName(QStringLiteral("customSnifferView"));
  return view;
}

}  // namespace veldra
