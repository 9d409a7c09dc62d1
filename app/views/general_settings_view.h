#pragma once
// The "General settings" page: a plain page holding the language and theme rows until the
// account page takes its place; later settings add their rows to it.
#include <QWidget>

#include "state/container/provider.h"

namespace veldra {

class Scaffold;

class GeneralSettingsView : public QWidget {
 public:
  explicit GeneralSettingsView(state::Container& container, QWidget* parent = nullptr);
  Scaffold* scaffold() const { return scaffold_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Scaffold* scaffold_;
};

}  // namespace veldra
