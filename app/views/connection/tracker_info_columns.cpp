/*
 * Turns one connection record into what the table and the card list show of it. trackerInfoColumns
 * picks the columns by feed and width; the string id of a column then leads trackerInfoCell to its
 * content and trackerInfoSortKey to its sort value, so an id has to be spelled the same in all
 * three. trackerInfoCells fills a whole table row this way, while trackerInfoCard builds the list
 * layout without column ids. Nothing is kept between calls.
 */
#include "views/connection/tracker_info_columns.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <cmath>

#include "components/record/record_copy.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "models/number_format.h"

namespace veldra {

// The limits test the unrounded minutes: 90 s gives 1.5 and keeps one decimal, 660 s gives 11 and
// is rounded to whole minutes, 5400 s gives 90 and becomes "1.5 h".
QString trackerDurationText(qint64 s) {
  if (s < 60) return QString::number(std::max<qint64>(s, 0)) + QStringLiteral(" s");
  const double m = double(s) / 60.0;
  if (m >= 60) return QString::number(m / 60.0, 'f', 1) + QStringLiteral(" h");
  if (m >= 10) return QString::number(std::llround(m)) + QStringLiteral(" min");
  return QString::number(m, 'f', 1) + QStringLiteral(" min");
}

QString endpointText(const QString& address, const QString& port) {
  if (address.isEmpty()) return {};
  return port.isEmpty() ? address : address + QLatin1Char(':') + port;
}

QString trackerAmountText(qint64 bytes, bool perSecond) {
  return traffic(double(bytes)).show() + (perSecond ? QStringLiteral("/s") : QString());
}

// The order of the calls below is the order of the columns. A live feed 1100 wide is wide but not
// roomy: it gets process, target, rule, exit, both speeds and both totals, but neither protocol
// nor duration. Below 1000 it also loses the rule, and one traffic column replaces the two totals.
std::vector<RecordColumnDef> trackerInfoColumns(const QWidget* context, bool live, double width) {
  const AppLocalizations l10n;
  const bool wide = width >= 1000;
  const bool roomy = wide && (!live || width >= 1200);
  std::vector<RecordColumnDef> out;
  const auto fixed = [&](const QString& id, const QString& label, double w, bool end, bool descendingFirst) {
    out.push_back({{id, label, w, 0, end}, true, descendingFirst});
  };
  const auto flex = [&](const QString& id, const QString& label, double f) {
    out.push_back({{id, label, std::nullopt, f, false}, true, false});
  };
  if (!live) fixed("time", l10n.time(), recordTimeColumnWidth(context), false, true);
  fixed("process", l10n.process(), wide ? 160 : 140, false, false);
  flex("target", l10n.target(), wide ? 1.4 : 1.3);
  // A translated header may need more than 56, so the larger of the two widths is taken.
  if (roomy) fixed("protocol", l10n.protocol(), std::max(56.0, recordHeaderWidth(context, l10n.protocol())), false, false);
  if (wide || !live) flex("rule", l10n.rule(), 1);
  fixed("exit", l10n.outboundExit(), 120, false, false);
  if (live) {
    fixed("downloadSpeed", l10n.download(), 100, true, true);
    fixed("uploadSpeed", l10n.upload(), 100, true, true);
  }
  if (wide) {
    if (live) {
      fixed("download", l10n.totalDownload(), std::max(88.0, recordHeaderWidth(context, l10n.totalDownload())), true, true);
      fixed("upload", l10n.totalUpload(), std::max(88.0, recordHeaderWidth(context, l10n.totalUpload())), true, true);
    } else {
      fixed("download", l10n.download(), 100, true, true);
      fixed("upload", l10n.upload(), 100, true, true);
    }
  } else {
    fixed("traffic", l10n.traffic(), 88, true, true);
  }
  if (live && roomy) fixed("duration", l10n.duration(), 80, true, true);
  return out;
}

namespace {

// The colon is added to the title's own run and the port follows as a second run marked joined, so
// the two parts can carry different flags: "host:" and then "443".
RecordCell targetCell(const TrackerInfo& r) {
  RecordCell cell{RecordRun::plain(r.title())};
  if (!r.metadata->destinationPort.isEmpty()) {
    cell.back().text += QLatin1Char(':');
    RecordRun port = RecordRun::plain(r.metadata->destinationPort, true);
    port.joined = true;
    cell.push_back(std::move(port));
  }
  if (r.metadata->mitm) cell.push_back(RecordRun::label(QStringLiteral("MITM")));
  return cell;
}

RecordCell speedCell(std::optional<qint64> speed) {
  const qint64 v = speed.value_or(0);
  return {RecordRun::plain(trackerAmountText(v, true), v == 0)};
}

}  // namespace

// Only the duration branch reads `now`. An id that matches no branch gives an empty cell.
RecordCell trackerInfoCell(const QString& id, const TrackerInfo& r, const QDateTime& now) {
  if (id == QLatin1String("time")) return {RecordRun::plain(showTime(r.start).trimmed(), true)};
  if (id == QLatin1String("process")) return {RecordRun::plain(r.progressText())};
  if (id == QLatin1String("target")) return targetCell(r);
  if (id == QLatin1String("protocol")) return {RecordRun::plain(r.metadata->network.toUpper(), true)};
  if (id == QLatin1String("rule")) {
    RecordCell cell{RecordRun::plain(r.rule, true)};
    if (!r.rulePayload.isEmpty()) cell.push_back(RecordRun::plain(r.rulePayload));
    return cell;
  }
  if (id == QLatin1String("exit")) {
    // The first entry of chains is the exit. Without one, or with an empty name, there is no chip
    // and so no filter on an empty proxy name.
    if (r.chains.isEmpty() || r.chains.first().isEmpty()) return {};
    return {RecordRun::chip(r.chains.first(), RecordFilter{RecordFacetKind::proxy, r.chains.first()})};
  }
  if (id == QLatin1String("downloadSpeed")) return speedCell(r.downloadSpeed);
  if (id == QLatin1String("uploadSpeed")) return speedCell(r.uploadSpeed);
  if (id == QLatin1String("download")) return {RecordRun::plain(trackerAmountText(r.download))};
  if (id == QLatin1String("upload")) return {RecordRun::plain(trackerAmountText(r.upload))};
  if (id == QLatin1String("traffic")) return {RecordRun::plain(trackerAmountText(r.upload + r.download))};
  if (id == QLatin1String("duration")) return {RecordRun::plain(trackerDurationText(r.start.secsTo(now)), true)};
  return {};
}

// An id returns the same kind of key for every record, either lower-case text or a number, so two
// rows of a column stay comparable. A missing speed counts as 0 and a missing chain as an empty
// text.
RecordSortKey trackerInfoSortKey(const QString& id, const TrackerInfo& r) {
  if (id == QLatin1String("time")) return r.start.toMSecsSinceEpoch();
  if (id == QLatin1String("process")) return r.progressText().toLower();
  if (id == QLatin1String("target")) return r.title().toLower();
  if (id == QLatin1String("protocol")) return r.metadata->network.toLower();
  if (id == QLatin1String("rule")) return (r.rule + QLatin1Char(' ') + r.rulePayload).toLower();
  if (id == QLatin1String("exit")) return r.chains.isEmpty() ? QString() : r.chains.first().toLower();
  if (id == QLatin1String("downloadSpeed")) return r.downloadSpeed.value_or(0);
  if (id == QLatin1String("uploadSpeed")) return r.uploadSpeed.value_or(0);
  if (id == QLatin1String("download")) return r.download;
  if (id == QLatin1String("upload")) return r.upload;
  if (id == QLatin1String("traffic")) return r.upload + r.download;
  // The negated start orders like the duration without needing the clock: starts at 1000 ms and
  // 5000 ms give -1000000 and -5000000, so the older connection has the larger key.
  if (id == QLatin1String("duration")) return -r.start.toMSecsSinceEpoch() * 1000;
  return qint64(0);
}

std::vector<RecordCell> trackerInfoCells(const RecordTable& table, const TrackerInfo& record, const QDateTime& now) {
  std::vector<RecordCell> out;
  out.reserve(table.columns.size());
  for (const auto& c : table.columns) out.push_back(trackerInfoCell(c.column.id, record, now));
  return out;
}

QString trackerInfoCardAge(const TrackerInfo& r) { return getLastUpdateTimeDesc(r.start, true); }

RecordCardItem::Data trackerInfoCard(const TrackerInfo& r, bool live, const QDateTime& now) {
  (void)now;
  RecordCardItem::Data d;
  if (live) {
    d.header.push_back(RecordRun::plain(trackerInfoCardAge(r), true));
  } else {
    d.header.push_back(RecordRun::plain(showFull(r.start), true));
  }
  d.header.push_back(RecordRun::plain(r.metadata->network.toUpper(), true));
  if (r.metadata->mitm) d.header.push_back(RecordRun::label(QStringLiteral("MITM")));
  if (live) {
    d.trailing = QStringLiteral("↑ ") + trackerAmountText(r.uploadSpeed.value_or(0), true) + QStringLiteral("   ↓ ") +
                 trackerAmountText(r.downloadSpeed.value_or(0), true);
  }
  d.title.push_back(RecordRun::plain(endpointText(r.title(), r.metadata->destinationPort)));
  if (!r.metadata->host.isEmpty() && !r.metadata->destinationIP.isEmpty()) {
    RecordRun ip = RecordRun::plain(r.metadata->destinationIP, true);
    d.title.push_back(ip);
  }
  RecordCell chain;
  if (!r.ruleText().isEmpty()) chain.push_back(RecordRun::plain(r.ruleText(), true));
  // chains holds the exit first, so it is walked backwards: the rule, then the outermost group,
  // then the exit. The test comes before the decrement, so an empty chain skips the loop.
  for (auto i = r.chains.size(); i-- > 0;) {
    // An arrow goes only between two runs, so without a rule text the line starts with a chip.
    if (!chain.empty()) chain.push_back(RecordRun::arrow());
    chain.push_back(RecordRun::chip(r.chains[i], RecordFilter{RecordFacetKind::proxy, r.chains[i]}));
  }
  d.lines.push_back(chain);
  QStringList meta;
  if (!r.progressText().isEmpty()) meta << r.progressText();
  const QString source = endpointText(r.metadata->sourceIP, r.metadata->sourcePort);
  if (!source.isEmpty()) meta << source;
  if (!meta.isEmpty()) d.lines.push_back({RecordRun::plain(meta.join(QStringLiteral("  ·  ")), true)});
  return d;
}

// The values are given by position, so their order must follow the fields of ShownInList; the two
// strings at the end could be swapped without a compile error.
ShownInList shownInList(const TrackerInfo& r) { return {r.start, r.metadata, r.chains, r.rule, r.rulePayload}; }

std::vector<orvia::PopupMenuItemPtr> trackerInfoMenuItems(QWidget* context, const TrackerInfo& r,
                                                          std::function<void(const TrackerInfo&)> close) {
  const AppLocalizations l10n;
  std::vector<orvia::PopupMenuItemPtr> out;
  // The actions run later, when the widget may be gone; a QPointer then reads null instead of
  // dangling. The texts are captured by value because the record may be gone too.
  QPointer<QWidget> ctx(context);
  if (!r.metadata->host.isEmpty()) {
    const QString host = r.metadata->host;
    out.push_back(orvia::PopupMenuItem::make({.label = l10n.copyHost(), .onSelected = [ctx, host] {
                                                copyCapturedText(ctx, host);
                                              }}));
  }
  const QString destination = endpointText(r.metadata->destinationIP, r.metadata->destinationPort);
  if (!destination.isEmpty()) {
    out.push_back(orvia::PopupMenuItem::make({.label = l10n.copyDestination(), .onSelected = [ctx, destination] {
                                                copyCapturedText(ctx, destination);
                                              }}));
  }
  // An empty std::function tests false, so passing none leaves the entry out. The action keeps its
  // own copy of the record, as `r` is only a reference.
  if (close) {
    out.push_back(orvia::PopupMenuItem::make({.label = l10n.closeConnection(),
                                              .onSelected = [close, r] { close(r); },
                                              .destructive = true,
                                              .section = orvia::PopupMenuSection{}}));
  }
  return out;
}

}  // namespace veldra
