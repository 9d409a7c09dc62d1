#include "shell/ui_texts.h"

#include "system/error_texts.h"

namespace veldra {

namespace {

class AppUiTexts final : public orvia::UiLocalizations {
 public:
  QString back() const override { return currentAppLocalizations().back(); }
  QString cancel() const override { return currentAppLocalizations().cancel(); }
  QString clearSearch() const override { return currentAppLocalizations().clearSearch(); }
  QString close() const override { return currentAppLocalizations().close(); }
  QString copy() const override { return currentAppLocalizations().copy(); }
  QString cut() const override { return currentAppLocalizations().cut(); }
  QString dialog() const override { return currentAppLocalizations().dialog(); }
  QString hidePassword() const override { return currentAppLocalizations().hidePassword(); }
  QString more() const override { return currentAppLocalizations().more(); }
  QString noSearchResults() const override { return currentAppLocalizations().noSearchResults(); }
  QString paste() const override { return currentAppLocalizations().paste(); }
  QString reset() const override { return currentAppLocalizations().reset(); }
  QString search() const override { return currentAppLocalizations().search(); }
  QString select() const override { return currentAppLocalizations().select(); }
  QString selectAll() const override { return currentAppLocalizations().selectAll(); }
  QString showLess() const override { return currentAppLocalizations().showLess(); }
  QString showMore() const override { return currentAppLocalizations().showMore(); }
  QString showPassword() const override { return currentAppLocalizations().showPassword(); }
  QString sort() const override { return currentAppLocalizations().sort(); }
  QString submit() const override { return currentAppLocalizations().submit(); }
};

}  // namespace

const orvia::UiLocalizations& appUiLocalizations() {
  static const AppUiTexts texts;
  return texts;
}

}  // namespace veldra
