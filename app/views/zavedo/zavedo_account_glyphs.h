#pragma once
// The small glyphs of the panel account pages, on the 24-unit grid.
#include "orvia_ui/icons/glyph.h"

namespace veldra::zavedo_glyphs {

const orvia::GlyphPtr& person();
const orvia::GlyphPtr& receipt();
const orvia::GlyphPtr& gift();
const orvia::GlyphPtr& send();
const orvia::GlyphPtr& lock();
const orvia::GlyphPtr& signOut();
const orvia::GlyphPtr& mail();
const orvia::GlyphPtr& plan();
const orvia::GlyphPtr& traffic();
const orvia::GlyphPtr& calendar();
const orvia::GlyphPtr& hourglass();

}  // namespace veldra::zavedo_glyphs

class QWidget;
namespace veldra {
// The trailing chevron of a row that opens a page, as the list rows draw it.
QWidget* zavedoChevron();
}  // namespace veldra
