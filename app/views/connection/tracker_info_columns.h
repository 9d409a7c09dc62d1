#pragma once
// What a connection record shows: the table columns of the live and recent feeds for an
// available width, each column's cell and sort key, the card of the list layout, the duration
// text and the context-menu entries.
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "components/record/record_rows.h"
#include "components/record/record_sort.h"
#include "components/record/record_table.h"
#include "models/tracker_info.h"
#include "orvia_ui/popups/popup_menu.h"

namespace veldra {

// "59 s", "1.0 min", "11 min", "1.5 h"; a negative duration shows "0 s".
QString trackerDurationText(qint64 seconds);
// "" for an empty address; else the address, with ":" and the port when there is one.
QString endpointText(const QString& address, const QString& port);
// The amount of a byte count ("1.2KB"), with "/s" for a speed.
QString trackerAmountText(qint64 bytes, bool perSecond = false);

// The columns for `width`: wide from 1000, roomy (protocol and duration on the live feed)
// from 1200.
std::vector<RecordColumnDef> trackerInfoColumns(const QWidget* context, bool live, double width);
RecordCell trackerInfoCell(const QString& columnId, const TrackerInfo& record, const QDateTime& now);
RecordSortKey trackerInfoSortKey(const QString& columnId, const TrackerInfo& record);
std::vector<RecordCell> trackerInfoCells(const RecordTable& table, const TrackerInfo& record, const QDateTime& now);

// The compact age a live card leads with (it moves with the clock alone).
QString trackerInfoCardAge(const TrackerInfo& record);
// The card of the list layout.
RecordCardItem::Data trackerInfoCard(const TrackerInfo& record, bool live, const QDateTime& now);
// What a recent card shows of its record: the inputs that rebuild it (its counters and speeds
// are not among them).
struct ShownInList {
  QDateTime start;
  SharedValue<Metadata> metadata;
  QStringList chains;
  QString rule;
  QString rulePayload;
  bool operator==(const ShownInList&) const = default;
};
ShownInList shownInList(const TrackerInfo& record);

// "Copy host", "Copy destination", and "Close connection" when a close action is given.
std::vector<orvia::PopupMenuItemPtr> trackerInfoMenuItems(QWidget* context, const TrackerInfo& record,
                                                          std::function<void(const TrackerInfo&)> close);

}  // namespace veldra
