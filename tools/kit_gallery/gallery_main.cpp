// veldra-kit-gallery: shows every kit component.
//   veldra-kit-gallery [PAGE]                       the window
//   veldra-kit-gallery --list                       the page names, one a line
//   veldra-kit-gallery --shot NAME FILE.png [--dpr 2] [--theme dark] [--density -2]
//                                                   renders one page offscreen to a PNG
#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <vector>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "tools/kit_gallery/gallery_registry.h"
#include "tools/kit_gallery/gallery_shot.h"
#include "tools/kit_gallery/gallery_window.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: veldra-kit-gallery [PAGE]\n"
               "       veldra-kit-gallery --list\n"
               "       veldra-kit-gallery --shot NAME FILE.png [--dpr 2] [--theme light|dark] [--density 0|-1|-2]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvia::gallery;
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool shot = !args.empty() && args[0] == "--shot";
  const bool list = !args.empty() && args[0] == "--list";

  // Screenshots and the list need no screen: they run on the offscreen platform.
  std::vector<char*> qtArgs{argv[0]};
  char platformFlag[] = "-platform";
  char offscreen[] = "offscreen";
  if (shot || list) {
    qtArgs.push_back(platformFlag);
    qtArgs.push_back(offscreen);
  }
  int qtArgc = static_cast<int>(qtArgs.size());
  qtArgs.push_back(nullptr);
  QApplication app(qtArgc, qtArgs.data());
  QApplication::setApplicationName(QStringLiteral("veldra-kit-gallery"));
  // As an application of the kit: its rings follow the keyboard (the adapter keeps the flag
  // listening for the gallery's life).
  orvia::RemoteFocusAdapter keyboardRings(false);

  if (list) {
    QTextStream out(stdout);
    for (const GalleryPage& page : GalleryRegistry::instance().pages()) out << page.name << '\n';
    return 0;
  }
  if (shot) {
    if (args.size() < 3) return usage();
    const QString name = QString::fromStdString(args[1]);
    const QString file = QString::fromStdString(args[2]);
    ShotOptions options;
    options.look.density = -2;
    for (std::size_t i = 3; i + 1 < args.size(); i += 2) {
      const std::string& key = args[i];
      const QString value = QString::fromStdString(args[i + 1]);
      bool ok = true;
      if (key == "--dpr") {
        options.devicePixelRatio = value.toDouble(&ok);
        ok = ok && options.devicePixelRatio > 0 && options.devicePixelRatio <= 4;
      } else if (key == "--theme") {
        ok = value == QLatin1String("light") || value == QLatin1String("dark");
        options.look.dark = value == QLatin1String("dark");
      } else if (key == "--density") {
        options.look.density = value.toInt(&ok);
        ok = ok && options.look.density <= 0 && options.look.density >= -3;
      } else {
        ok = false;
      }
      if (!ok) return usage();
    }
    if ((args.size() - 3) % 2 != 0) return usage();
    const GalleryPage* page = GalleryRegistry::instance().find(name);
    if (!page) {
      std::fprintf(stderr, "no gallery page \"%s\" (see --list)\n", args[1].c_str());
      return 1;
    }
    // The desktop's motion setting does not matter for a still image: not read.
    orvia::AnimationSwitch::setPlatformReader([]() { return false; });
    const QImage image = renderShot(*page, options);
    if (!image.save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", args[2].c_str());
      return 1;
    }
    return 0;
  }
  if (args.size() > 1) return usage();
  GalleryWindow window(args.empty() ? QString() : QString::fromStdString(args[0]));
  window.show();
  return QApplication::exec();
}
