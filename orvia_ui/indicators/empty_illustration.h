#pragma once
// The empty-state illustration: a large faint rounded polygon, the subject's glyph on top and a
// few small accents around it, at any point x of its 900 ms entrance (1 = at rest). Pure
// painter; the owner picks the shape, the accent set and the entrance at random.

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QSizeF>

#include <vector>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/shapes/rounded_polygon.h"

namespace orvia {

enum class IllustrationEntrance { spin, morph, orbit };
enum class IllustrationAccentKind { dot, ring, tile, plus, dash, wave };

struct IllustrationAccent {
  IllustrationAccentKind kind;
  QPointF position;  // fraction of the edge from the centre, y down
  double size;       // fraction of the edge
  double angle;      // radians
};

using AccentSet = std::vector<IllustrationAccent>;

// The eight accent layouts.
const std::vector<AccentSet>& illustrationAccentSets();
// The illustration's shapes: the catalogue's circle, 9- and 12-sided cookies, the rounded square.
const std::vector<shapes::RoundedPolygonPtr>& illustrationShapes();
// The kit's own illustration of a search without results: a magnifier.
const GlyphPtr& searchIllustrationGlyph();

struct IllustrationPose {
  double morph, scale, turn;                              // shape
  double glyphOpacity, glyphFill, glyphOffset, glyphScale;  // glyph
};
IllustrationPose illustrationPoseAt(IllustrationEntrance entrance, double x);

void paintIllustration(QPainter& p, const QSizeF& size, const shapes::RoundedPolygonPtr& shape, const Glyph& glyph,
                       const QColor& color, const AccentSet& accents, IllustrationEntrance entrance, double x);

}  // namespace orvia
