#pragma once
// The "General settings" page: a plain page holding the language and theme rows until the
// account page takes its place; later settings add their rows to it.
#include <QWidget>

#include "base/subscription.h"
#include "state/container/provider.h"

namespace veldra {

class Scaffold;
struct ScaffoldConfig;

class GeneralSettingsView : public QWidget {
 public:
  explicit GeneralSettingsView(state::Container& container, QWidget* parent = nullptr);
  Scaffold* scaffold() const { return scaffold_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The rows and the title in the messages now in use.
  ScaffoldConfig build();
  state::Container& container_;
  Scaffold* scaffold_;
  Lifetime lifetime_;
};

}  // namespace veldra
