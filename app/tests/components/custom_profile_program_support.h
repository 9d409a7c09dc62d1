// What the custom profile editor's program runs share: rule lines and a new profile imported
// over the profiles page's add menu.
#pragma once

#include <QList>
#include <QStringList>

#include "components/profile_program_window.h"
#include "models/rule.h"
#include "support/test_support.h"
#include "views/profiles/add_profile_menu.h"
#include "views/profiles/custom_profile_view.h"
#include "views/profiles/profiles_view.h"

namespace veldra {
namespace {

inline QStringList ruleLines(const QList<Rule>& rules) {
  QStringList out;
  for (const Rule& r : rules) out << r.rawValue();
  return out;
}

// A new custom profile through the profiles page's add menu, filled from the HTTPS fixture;
// none when the editor did not load.
inline CustomProfileView* newImportedProfile(EditorProgram& program) {
  ProfilesView* page = program.openProfilesSheet();
  if (!page) return nullptr;
  addProfileMenuItems(*program.c, page->addButton()).back()->onSelected();
  if (!test::spinUntil([&] {
        auto* e = newestOf<CustomProfileView>(program.window());
        return e && e->loaded();
      }))
    return nullptr;
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  const QString url = program.importUrl();
  test::runSync(editor->importBytes([url]() { return downloadCustomImport(url); }));
  return editor;
}

}  // namespace
}  // namespace veldra
