/*
 * Draws the glass shader into an offscreen framebuffer and reads the result back as an image.
 * Before any context is made here, a child process reports which renderer this session gets, and
 * decide() accepts or refuses it. The first request() starts that chain, load() compiles the
 * shader from the event loop, and render() works only once the state is loaded. Callers that came
 * too early wait in a list and are called back after a successful load. Nothing is locked, so all
 * calls belong on one thread, the one running the event loop.
 */
#include "orvia_ui/glass/glass_program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

#include "childenv/childenv_qt.h"

namespace orvia {

namespace {

QString& assetRoot() {
  static QString root;
  return root;
}

bool& softwareRendererAllowed() {
  static bool allowed = false;
  return allowed;
}

QString& probeProgramPath() {
  static QString path;
  return path;
}

// The renderer a context gets in this process's session, once the probe has answered: empty
// when none can be made. The renderer does not change while the process runs.
std::optional<QString>& probedRenderer() {
  static std::optional<QString> renderer;
  return renderer;
}

// A probe that hangs (a driver waiting on a device) counts as no renderer.
constexpr int kProbeLimitMs = 10000;

// The process has no parent, so the caller owns it. Its error output is discarded, which keeps
// driver messages out of the answer.
QProcess* startProbe() {
  auto* probe = new QProcess;
  probe->setProcessChannelMode(QProcess::SeparateChannels);
  probe->setStandardInputFile(QProcess::nullDevice());
  probe->setStandardErrorFile(QProcess::nullDevice());
  probe->setProcessEnvironment(childenv::processEnvironment());
  // The child asks the same windowing system as this process.
  probe->start(GlassProgram::probeProgram(), {QStringLiteral("-platform"), QGuiApplication::platformName()});
  return probe;
}

QString probeAnswer(QProcess& probe) {
  // A crash, a kill and the probe's own exit code 1 all give the empty answer, which stands for no
  // renderer.
  if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) return {};
  return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// The sign tells on which side of `a` the vector `b` lies.
double crossOf(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }

// As the program: the arc inside its sector (seen from the arc's centre, between the joint
// and the diagonal), the superellipse elsewhere.
double octantDistance(QPointF P, const shapes::SuperellipseOctant& o, double a, double b) {
  // The factor is 1 - 1/√2, so (d, d) is where a circular corner of radius b crosses the diagonal:
  // a = 50 and b = 20 give about 44.14.
  const double d = a - b * 0.2928932188134524;
  const QPointF c(o.center.x, o.center.y);
  const QPointF v1 = QPointF(o.joint.x, o.joint.y) - c, v2 = QPointF(d, d) - c, w = P - c;
  const double turn = crossOf(v1, v2);
  // Multiplying by `turn` makes the test work whichever way round the two sides of the sector lie.
  if (crossOf(v1, w) * turn >= 0 && crossOf(w, v2) * turn >= 0) return std::hypot(w.x(), w.y()) - o.radius;
  // The lower bound keeps zero out of the power functions for points on an axis.
  const double qx = std::max(std::abs(P.x()) / a, 1e-6), qy = std::max(std::abs(P.y()) / a, 1e-6);
  // The n-norm scaled back to pixels: with a = 50, the point (45, 0) gives about 0.9 * 50 - 50 =
  // -5.
  return std::pow(std::pow(qx, o.n) + std::pow(qy, o.n), 1.0 / o.n) * a - a;
}

constexpr char kVertex[] =
    "#version 120\n"
    "attribute vec2 aPos;\n"
    "void main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n";

}  // namespace

// Folds the point into one quadrant around the pane's centre, after picking the radius of the
// corner it is nearest to. The result is negative inside the pane.
double glassEdgeDistance(const QPointF& p, const QSizeF& size, const shapes::CornerRadii& radii) {
  const double hw = size.width() / 2, hh = size.height() / 2;
  const bool right = p.x() >= hw, bottom = p.y() >= hh;
  const double r = bottom ? (right ? radii.bottomRight : radii.bottomLeft) : (right ? radii.topRight : radii.topLeft);
  const double u = std::abs(p.x() - hw), v = std::abs(p.y() - hh);
  // Square corners need only the distance to a rectangle: in a 200 by 100 pane, (190, 50) gives dx
  // = -10 and dy = -50, hence -10.
  if (r <= 0.001) {
    const double dx = u - hw, dy = v - hh;
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0);
  }
  // Takes the octant of the nearer edge and shifts the point into a square, as a superellipse
  // octant describes equal half sides. In a 200 by 100 pane, (100, 95) becomes (0, 95) with half
  // side 100, 5 inside the bottom edge. The line below does the same with the axes swapped.
  if (u - hw <= v - hh) return octantDistance(QPointF(u, v - (hh - hw)), shapes::superellipseOctant(hw, r), hw, r);
  return octantDistance(QPointF(v, u - (hw - hh)), shapes::superellipseOctant(hh, r), hh, r);
}

struct GlassProgram::Gl {
  // Declared before the context, so the context is destroyed first, while its surface still
  // exists.
  QOffscreenSurface surface;
  QOpenGLContext context;
  GLuint program = 0;
  // Kept between draws: the capture texture (uploaded again only for another image), the
  // target and its framebuffer (made again only for another size), the quad.
  GLuint texture = 0, target = 0, fbo = 0, buffer = 0;
  qint64 textureKey = 0;
  QSize textureSize, targetSize;
  GLint floatsLocation = -1, samplerLocation = -1;
};

GlassProgram::GlassProgram() = default;

GlassProgram::~GlassProgram() {
  if (probe_) {
    // Disconnected before the kill: waiting for the process would otherwise deliver `finished` to
    // an object that is being destroyed.
    probe_->disconnect();
    probe_->kill();
    probe_->waitForFinished(1000);
    delete probe_;
  }
  // GL names can be deleted only with their context current. Without a program there is nothing
  // else to delete, because render() creates its objects only after a load.
  if (gl_ && gl_->program && gl_->context.makeCurrent(&gl_->surface)) {
    QOpenGLFunctions* f = gl_->context.functions();
    // One name stands for all four, as render() makes them together.
    if (gl_->texture) {
      f->glDeleteTextures(1, &gl_->texture);
      f->glDeleteTextures(1, &gl_->target);
      f->glDeleteFramebuffers(1, &gl_->fbo);
      f->glDeleteBuffers(1, &gl_->buffer);
    }
    f->glDeleteProgram(gl_->program);
    gl_->context.doneCurrent();
  }
}

GlassProgram& GlassProgram::instance() {
  static GlassProgram* program = new GlassProgram();  // lives until the process ends
  return *program;
}

void GlassProgram::setAssetRoot(const QString& folder) { assetRoot() = folder; }

QString GlassProgram::assetPath() {
  const QString root = assetRoot().isEmpty() ? QCoreApplication::applicationDirPath() : assetRoot();
  return root + QLatin1Char('/') + QLatin1String(kGlassShaderAsset);
}

void GlassProgram::setSoftwareRendererAllowed(bool allowed) { softwareRendererAllowed() = allowed; }

void GlassProgram::setProbeProgram(const QString& path) { probeProgramPath() = path; }

QString GlassProgram::probeProgram() {
  if (!probeProgramPath().isEmpty()) return probeProgramPath();
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kGlassProbeProgram);
}

bool GlassProgram::isSoftwareRenderer(const QString& renderer) {
  for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "lavapipe"}) {
    // Matches part of the name, since drivers add details to it, as in "llvmpipe (256 bits)".
    if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
  }
  return false;
}

// supported_ is negative until decided, then 0 or 1. Before that this call can block for up to the
// probe limit, so code that must not hold up a frame should use request() instead.
bool GlassProgram::supported() {
  if (supported_ < 0 && !probedRenderer()) {
    // Asked before an answer: wait for one here (tests and benchmarks ask up front).
    if (probe_) {
      // While this waits, the `finished` signal runs probeFinished, which stores the answer,
      // decides and sets probe_ to null; probe_ must not be used after this line. A probe that is
      // still running leaves an empty answer behind, which its later end does not overwrite.
      probe_->waitForFinished(kProbeLimitMs);
      if (!probedRenderer()) probedRenderer() = QString();
    } else {
      std::unique_ptr<QProcess> probe(startProbe());
      // Also false when the program could not be started, so that case too counts as no renderer.
      const bool done = probe->waitForFinished(kProbeLimitMs);
      if (!done) probe->kill();
      probedRenderer() = done ? probeAnswer(*probe) : QString();
    }
  }
  if (supported_ < 0 && probedRenderer()) decide();
  return supported_ == 1;
}

// Needs an answer in probedRenderer(). Afterwards gl_ exists exactly when supported_ is 1, which
// load() relies on when it uses gl_ unchecked.
void GlassProgram::decide() {
  // The driver is loaded here only for a renderer the program runs on: the probe took the
  // cost of finding out in a process of its own.
  renderer_ = *probedRenderer();
  // Set before the early return, so a refused renderer is final and is not examined again.
  supported_ = 0;
  if (renderer_.isEmpty() || (isSoftwareRenderer(renderer_) && !softwareRendererAllowed())) return;
  gl_ = std::make_unique<Gl>();
  gl_->surface.create();
  supported_ = gl_->surface.isValid() && gl_->context.create() && gl_->context.makeCurrent(&gl_->surface) ? 1 : 0;
  // Released again: load() and render() each make the context current for their own work.
  if (supported_) gl_->context.doneCurrent();
  else gl_.reset();
}

void GlassProgram::probeFinished(const QString& renderer) {
  // This runs inside one of the probe's own signals, so the object may only be deleted later.
  probe_->deleteLater();
  probe_ = nullptr;
  if (!probedRenderer()) probedRenderer() = renderer;
  if (supported_ < 0) decide();
  // Goes on only if a request is waiting for this answer and no load has been queued yet.
  if (state_ != State::loading || loadsStarted_ > 0) return;
  if (supported_ == 1) {
    startLoad();
  } else {
    state_ = State::unsupported;
    // The callbacks are dropped, not called: there is nothing new for their owners to draw.
    waiting_.clear();
  }
}

void GlassProgram::startLoad() {
  ++loadsStarted_;
  // Queued, so compiling starts from the event loop and not in the middle of the call that made
  // the request.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { load(); }, Qt::QueuedConnection);
}

// True only when the program can draw now. False means either not yet, in which case the callback
// is kept for later, or never, in which case it is not; a failed load is not tried again.
bool GlassProgram::request(const void* owner, std::function<void()> callback) {
  if (state_ == State::loaded) return true;
  if (state_ == State::failed || state_ == State::unsupported) return false;
  if (supported_ < 0 && probedRenderer()) decide();
  if (supported_ == 0) {
    state_ = State::unsupported;
    return false;
  }
  // One entry for each owner, so a pane that asks at every paint does not grow the list. Its first
  // callback is kept and later ones are ignored.
  const bool known = std::any_of(waiting_.begin(), waiting_.end(), [owner](const auto& w) { return w.first == owner; });
  if (!known) waiting_.emplace_back(owner, std::move(callback));
  // Only the first request starts anything; later ones just join the list.
  if (state_ == State::absent) {
    state_ = State::loading;
    if (supported_ == 1) {
      startLoad();
    } else if (!probe_) {
      // Panes stay on the frost while the probe runs: it never holds up a frame.
      QProcess* probe = startProbe();
      probe_ = probe;
      QObject::connect(probe, &QProcess::finished, probe, [this, probe] {
        // The comparison ignores a probe that has already been dealt with.
        if (probe_ == probe) probeFinished(probeAnswer(*probe));
      });
      // A process that fails to start never emits `finished`. Other errors, such as a crash, are
      // followed by it and are handled there.
      QObject::connect(probe, &QProcess::errorOccurred, probe, [this, probe](QProcess::ProcessError error) {
        if (probe_ == probe && error == QProcess::FailedToStart) probeFinished(QString());
      });
      // The kill ends the probe abnormally, which probeAnswer turns into an empty answer. With the
      // probe as context, the timer is dropped if the probe is deleted first.
      QTimer::singleShot(kProbeLimitMs, probe, [probe] { probe->kill(); });
    }
  }
  return false;
}

void GlassProgram::forgetOwner(const void* owner) {
  // Owners are compared by address only. An entry left behind would make a new owner at the same
  // address look as if it were already waiting.
  std::erase_if(waiting_, [owner](const auto& w) { return w.first == owner; });
}

void GlassProgram::load() {
  QString error;
  QFile file(assetPath());
  QByteArray source;
  if (!file.open(QIODevice::ReadOnly)) error = QStringLiteral("cannot read %1").arg(assetPath());
  else source = file.readAll();
  if (error.isEmpty() && gl_->context.makeCurrent(&gl_->surface)) {
    QOpenGLFunctions* f = gl_->context.functions();
    // Returns 0 on failure and leaves the compiler's log in `error`, which alone decides the
    // outcome below.
    const auto compile = [&](GLenum kind, const char* text) -> GLuint {
      const GLuint shader = f->glCreateShader(kind);
      // A null length array means zero-terminated text, which QByteArray::constData() provides for
      // the file's contents.
      f->glShaderSource(shader, 1, &text, nullptr);
      f->glCompileShader(shader);
      GLint ok = 0;
      f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
      if (!ok) {
        char log[2048] = {};
        f->glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        error = QString::fromUtf8(log);
        f->glDeleteShader(shader);
        return 0;
      }
      return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, source.constData()) : 0;
    if (vs && fs) {
      const GLuint program = f->glCreateProgram();
      f->glAttachShader(program, vs);
      f->glAttachShader(program, fs);
      // Takes effect only at linking, so it has to come before it; render() feeds the quad to
      // attribute 0.
      f->glBindAttribLocation(program, 0, "aPos");
      f->glLinkProgram(program);
      GLint ok = 0;
      f->glGetProgramiv(program, GL_LINK_STATUS, &ok);
      if (ok) gl_->program = program;
      else {
        error = QStringLiteral("link failed");
        f->glDeleteProgram(program);
      }
    }
    // After linking the shaders are no longer needed by name; GL frees an attached one together
    // with its program.
    if (vs) f->glDeleteShader(vs);
    if (fs) f->glDeleteShader(fs);
    gl_->context.doneCurrent();
  } else if (error.isEmpty()) {
    error = QStringLiteral("no OpenGL context");
  }
  // Moved out first, because a callback may call request() or forgetOwner() and so touch waiting_
  // during the loop.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  if (!error.isEmpty()) {
    state_ = State::failed;
    failure_ = error;
    qWarning("The glass program failed to load: %s", qPrintable(error));
    return;
  }
  // Set before the callbacks run, so that one which asks again gets true.
  state_ = State::loaded;
  for (auto& [owner, callback] : waiting) callback();
}

QImage GlassProgram::render(const QImage& capture, const std::vector<float>& floats, const QSize& pixels) {
  // The count is checked because glUniform1fv below reads kGlassFloatCount values from the vector,
  // whatever its length. Each unmet condition gives a null image.
  if (state_ != State::loaded || floats.size() != static_cast<std::size_t>(kGlassFloatCount) || pixels.isEmpty() ||
      capture.isNull() || !gl_->context.makeCurrent(&gl_->surface))
    return {};
  QOpenGLFunctions* f = gl_->context.functions();
  Gl& g = *gl_;
  if (!g.texture) {
    f->glGenTextures(1, &g.texture);
    f->glGenTextures(1, &g.target);
    f->glGenFramebuffers(1, &g.fbo);
    f->glGenBuffers(1, &g.buffer);
    // The four corners of clip space in strip order, so the shader runs for every pixel of the
    // target.
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    f->glBindBuffer(GL_ARRAY_BUFFER, g.buffer);
    f->glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    g.floatsLocation = f->glGetUniformLocation(g.program, "uFloats");
    g.samplerLocation = f->glGetUniformLocation(g.program, "uCapture");
  }
  f->glActiveTexture(GL_TEXTURE0);
  f->glBindTexture(GL_TEXTURE_2D, g.texture);
  // A QImage gets a new cache key when its contents change, so several draws from one capture
  // upload it once.
  if (g.textureKey != capture.cacheKey() || g.textureSize != capture.size()) {
    const QImage source = capture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, source.width(), source.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    source.constBits());
    g.textureKey = capture.cacheKey();
    g.textureSize = capture.size();
  }
  if (g.targetSize != pixels) {
    f->glBindTexture(GL_TEXTURE_2D, g.target);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels.width(), pixels.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f->glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.target, 0);
    g.targetSize = pixels;
    // Making the target bound it to the same texture unit; without binding the capture again the
    // shader would read the texture it is drawing into.
    f->glBindTexture(GL_TEXTURE_2D, g.texture);
  }
  f->glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  QImage out;
  if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    f->glViewport(0, 0, pixels.width(), pixels.height());
    // The target is not cleared between draws, so each pixel must be replaced and not blended with
    // the previous pane.
    f->glDisable(GL_BLEND);
    f->glUseProgram(g.program);
    f->glUniform1i(g.samplerLocation, 0);
    f->glUniform1fv(g.floatsLocation, kGlassFloatCount, floats.data());
    f->glBindBuffer(GL_ARRAY_BUFFER, g.buffer);
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    f->glDisableVertexAttribArray(0);
    out = QImage(pixels, QImage::Format_RGBA8888_Premultiplied);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, pixels.width(), pixels.height(), GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
    // GL returns the bottom row first and QImage stores the top row first, hence the vertical
    // flip.
    out = out.mirrored(false, true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  f->glBindFramebuffer(GL_FRAMEBUFFER, gl_->context.defaultFramebufferObject());
  gl_->context.doneCurrent();
  return out;
}

bool GlassProgram::request(QWidget* pane) {
  // The pane may be destroyed before the load ends; the guard then turns null and the callback
  // does nothing. The plain pointer serves as the owner's key.
  QPointer<QWidget> guard(pane);
  return instance().request(pane, [guard] {
    if (guard) guard->update();
  });
}

void GlassProgram::forget(const void* owner) { instance().forgetOwner(owner); }

QImage GlassProgram::draw(const QImage& capture, const GlassPaneGeometry& pane, const GlassCaptureBlock& block,
                          const LiquidGlassStyle& style, const QPainterPath&, double devicePixelRatio) {
  auto& program = instance();
  // Checked before the uniforms are computed, so a pane drawn too early costs next to nothing.
  if (program.state() != State::loaded) return {};
  const std::vector<float> floats = glassFloats(capture.size(), pane, block, style);
  // Device pixels, rounded: 100.5 wide at a ratio of 1.5 gives 151. The returned image has no
  // pixel ratio set on it.
  const QSize pixels(static_cast<int>(std::lround(pane.rect.width() * devicePixelRatio)),
                     static_cast<int>(std::lround(pane.rect.height() * devicePixelRatio)));
  return program.render(capture, floats, pixels);
}

}  // namespace orvia
