/*
 * Feeds key events to a real CodeEditor and writes the resulting state back as a marked text, so a
 * test can compare one string. ScriptRig loads what parseMarked returns, play sends each key
 * synchronously to the editor, and markText reads the controller. Time is the rig's own counter,
 * which play advances only on "<wait>", so undo grouping does not depend on how fast a test runs.
 */
#pragma once
// Keystroke scripts for the code editor tests. A text marks the caret with "|" and, for a
// selection, its anchor with "^". Keys are typed characters and names in angle brackets with
// optional modifiers: "<Home>", "<S-End>", "<C-z>", "<C-S-z>"; "<wait>" lets two seconds pass
// on the editor's clock, so the next edit starts a new undo step.

#include <QString>
#include <QTest>

#include "orvia_ui/codeedit/code_editor.h"

namespace orvia::codeedit_test {

struct Marked {
  QString text;
  TextSelection selection;
};

// Positions count the text without its marks: "a^bc|d" gives "abcd" with the anchor at column 1
// and the caret at 3. Without a caret mark the caret is at the end; without an anchor the
// selection is collapsed. A repeated mark overrides the earlier one.
inline Marked parseMarked(const QString& marked) {
  Marked out;
  TextPos pos;
  std::optional<TextPos> anchor, caret;
  for (QChar c : marked) {
    if (c == u'|') {
      caret = pos;
    } else if (c == u'^') {
      anchor = pos;
    } else {
      out.text += c;
      if (c == u'\n') pos = {pos.line + 1, 0};
      else ++pos.column;
    }
  }
  const TextPos at = caret.value_or(pos);
  out.selection = {anchor.value_or(at), at};
  return out;
}

inline QString markText(const CodeEditController& c) {
  const TextSelection sel = c.selection();
  QString out;
  for (int line = 0; line < c.lineCount(); ++line) {
    const QString text = c.line(line);
    // Runs one past the last character so that marks at a line's end, or on an empty line, are
    // written.
    for (int col = 0; col <= text.size(); ++col) {
      const TextPos pos{line, col};
      if (!sel.collapsed() && pos == sel.anchor) out += u'^';
      if (pos == sel.caret) out += u'|';
      if (col < text.size()) out += text[col];
    }
    if (line + 1 < c.lineCount()) out += u'\n';
  }
  return out;
}

// Member order matters: the controller, finder and editor are handed pointers to members declared
// before them, and destruction runs in reverse.
struct ScriptRig {
  explicit ScriptRig(const QString& marked) {
    controller.setUndoHistory(&history);
    controller.setClock([this] { return now; });
    const Marked m = parseMarked(marked);
    controller.load(std::make_shared<LineTextStore>(m.text));
    // Comes after load, because the positions refer to the loaded text.
    controller.setSelection(m.selection);
  }
  void play(const QString& keys) {
    for (int i = 0; i < keys.size(); ++i) {
      if (keys[i] != u'<') {
        // Plain characters carry only text and no key code. A "<" always opens a name and needs
        // its ">", so it cannot be typed this way.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(keys[i]));
        QCoreApplication::sendEvent(&editor, &press);
        continue;
      }
      const qsizetype close = keys.indexOf(u'>', i);
      QString name = keys.mid(i + 1, close - i - 1);
      i = static_cast<int>(close);
      if (name == u"wait") {
        now += 2000;
        continue;
      }
      Qt::KeyboardModifiers mods;
      // Strips one modifier per turn: "C-S-Z" becomes "S-Z", then "Z".
      while (name.size() > 2 && name[1] == u'-') {
        if (name[0] == u'S') mods |= Qt::ShiftModifier;
        if (name[0] == u'C') mods |= Qt::ControlModifier;
        name = name.mid(2);
      }
      static const QHash<QString, Qt::Key> names{
          {"Home", Qt::Key_Home}, {"End", Qt::Key_End},   {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right},
          {"Up", Qt::Key_Up},     {"Down", Qt::Key_Down}, {"Enter", Qt::Key_Return},  {"Tab", Qt::Key_Tab},
          {"BT", Qt::Key_Backtab}, {"BS", Qt::Key_Backspace}, {"Del", Qt::Key_Delete}, {"Esc", Qt::Key_Escape},
          {"PgDn", Qt::Key_PageDown}, {"PgUp", Qt::Key_PageUp}};
      // Other names use their first letter in upper case, so "<C-z>" and "<C-Z>" press the same
      // key and Shift needs its own "S-".
      const Qt::Key key = names.contains(name) ? names[name] : static_cast<Qt::Key>(name.toUpper()[0].unicode());
      QTest::keyClick(&editor, key, mods);
    }
  }
  qint64 now = 1'000'000;
  UndoHistory history;
  CodeEditController controller;
  FindController find{&controller};
  CodeEditor editor{&controller, &find};
};

}  // namespace orvia::codeedit_test
