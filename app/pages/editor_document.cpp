// Documents of the editor made from a file's bytes (apart from the editor engine's units, whose
// completion item shares its name with the asynchronous `Completion`).
#include <QStringDecoder>

#include "base/async.h"
#include "kelvo_api/kelvo_editor.h"
#include "kelvo_api/kelvo_lib.h"
#include "pages/editor_page.h"

namespace veldra {

QCoro::Task<std::shared_ptr<orvia::TextStore>> textDocumentFromBytes(QByteArray bytes) {
  if (kelvo::isKelvoLibInitialized()) {
    co_return makeRopeDocument(co_await kelvo::loadEditorBytes(std::move(bytes)));
  }
  const std::optional<QString> text = co_await runInWorker([bytes]() -> std::optional<QString> {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return decoded;
  });
  if (!text) throw kelvo::EditorOpenError(kelvo::EditorOpenErrorKind::notUtf8, QStringLiteral("the text is not valid UTF-8"));
  co_return makeTextDocument(*text);
}

}  // namespace veldra
