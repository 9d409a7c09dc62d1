// The glass program's probe: makes one OpenGL context, prints its renderer's name and exits
// (exit code 1 without a context). It runs as a short-lived child so that the driver it loads
// (Mesa's software rasteriser maps some 45 MiB with LLVM) goes with it, not with the program.
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) return 1;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::printf("%s\n", name ? name : "");
  context.doneCurrent();
  return 0;
}
