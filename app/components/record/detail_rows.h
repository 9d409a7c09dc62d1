#pragma once
// The detail sheets' building blocks: a label and value line that copies its value on press,
// and a titled section of such lines; `DetailPage` hosts sections in a scrolling page.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "state/container/provider.h"

namespace veldra {

class Scaffold;

struct DetailRowSpec {
  QString label;
  QString value;                    // shown at the end; empty: the label alone
  std::optional<QString> copyText;  // none: the press does nothing
  QWidget* valueWidget = nullptr;   // in place of the value text
  bool error = false;               // the value in the error colour
  // Captured traffic asks for the private-data warning before it is copied.
  bool captured = true;
};
// `DetailRow.text`: the value shown and copied.
inline DetailRowSpec detailText(QString label, QString text) {
  DetailRowSpec s{std::move(label), text};
  s.copyText = std::move(text);
  return s;
}

QWidget* detailRow(const DetailRowSpec& spec, QWidget* parent = nullptr);
// A titled grouped card of rows (nothing when there are none).
QWidget* detailSection(const QString& title, std::vector<QWidget*> rows);

// A page scaffold titled `title` around a scrolling column of `sections`.
class DetailPage : public QWidget {
 public:
  DetailPage(const QString& title, std::vector<QWidget*> sections, QWidget* parent = nullptr,
             std::vector<std::function<QWidget*(QWidget*)>> actions = {});
  Scaffold* scaffold() const { return scaffold_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Scaffold* scaffold_;
};

}  // namespace veldra
