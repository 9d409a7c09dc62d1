#pragma once
// Reading the files the application hands over: sealed files open with the key of
// "core.init", YAML becomes JSON.

#include <QByteArray>
#include <QString>

#include <yaml-cpp/yaml.h>

#include "core_error.h"

namespace veldra::devcore {

// Plain bytes pass unchanged; sealed bytes need the 32-byte key (else "config_rejected").
QByteArray openSealed(const QByteArray& bytes, const QByteArray& key);
// Parses YAML text; a syntax error raises `code` with the parser's message, as does a text
// whose aliases expand past a budget against its size, or that nests deeper than kMaxNesting.
Json parseYaml(const QByteArray& yaml, const QString& code);
// The set-up's overlay laid over a profile file: each top-level key of the overlay replaces
// the file's (the application compiles the overlay from the file's own parts, so its "rules"
// already hold the file's rules behind the ones it adds). YAML text.
QByteArray layOverlay(const QByteArray& base, const QByteArray& overlay);

}  // namespace veldra::devcore
