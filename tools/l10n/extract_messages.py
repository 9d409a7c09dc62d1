#!/usr/bin/env python3
"""Extracts the message catalogue from the product's description documents.

Writes the English and Simplified Chinese tables (app/l10n/intl/messages_*.json), the
catalogue key list (app/l10n/intl/catalogue.json) and the generated accessor and key
registry sources (app/l10n/app_localizations*.{h,cpp}, app/l10n/message_keys.cpp).

Run by hand when the description changes; the build never runs it:
    tools/l10n/extract_messages.py DOCS_DIR
DOCS_DIR holds the description documents (*.md); the sections are found by their titles.
Chinese texts that the documents leave to the translator come from
tools/l10n/zh_CN_translations.tsv.

A few keys have their English text stated by the section that reads them rather than by the
English sections (STATED_ELSEWHERE); they join the English table and the accessors.

Every table holds every catalogue key. The catalogue keys that the application does not read
have no English row in the documents; their English texts come from tools/l10n/en_texts.tsv
and they get no accessor.
"""

import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
OUT_INTL = ROOT / "app" / "l10n" / "intl"
OUT_L10N = ROOT / "app" / "l10n"
ZH_SUPPLEMENT = Path(__file__).resolve().parent / "zh_CN_translations.tsv"
EN_UNREAD = Path(__file__).resolve().parent / "en_texts.tsv"

# Example values that the rows describe in words; the same in every language.
EXAMPLE_HOST = "www.example.com"
EXAMPLE_DOMAIN = "example.com"
EXAMPLE_DOH = "https://doh.pub/dns-query"

STRING = r'"(?:[^"\\]|\\.)*"'
ROW = re.compile(r'^- `([A-Za-z0-9]+)`(?: \(([A-Za-z, ]+)\))?: (.*)$')
FORM = re.compile(r'(one|few|many|other) (' + STRING + ')')
QUOTED_KEY = re.compile(r'`([A-Za-z0-9]+)` (' + STRING + ')')

CPP_RESERVED = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char
char8_t char16_t char32_t class compl concept const consteval constexpr constinit const_cast
continue co_await co_return co_yield decltype default delete do double dynamic_cast else enum
explicit export extern false float for friend goto if inline int long mutable namespace new
noexcept not not_eq nullptr operator or or_eq private protected public register
reinterpret_cast requires return short signed sizeof static static_assert static_cast struct
switch template this thread_local throw true try typedef typeid typename union unsigned using
virtual void volatile wchar_t while xor xor_eq signals slots emit foreach forever linux unix
major minor errno stdin stdout stderr assert""".split())


def fail(msg):
    sys.exit("extract_messages: " + msg)


def unquote(s):
    return json.loads(s)


def section(lines, title):
    """Lines of the section whose heading ends in ": <title>", heading excluded."""
    start = None
    for i, line in enumerate(lines):
        if line.startswith("# ") and line.rstrip().endswith(": " + title):
            start = i + 1
        elif start is not None and line.startswith("# "):
            return lines[start:i]
    if start is None:
        fail("no section " + title)
    return lines[start:]


def row_section(lines):
    """The rows of a table section: from the line that introduces them to the next heading."""
    out, inside = [], False
    for line in lines:
        if line.startswith("**"):
            if inside:
                break
            continue
        if not inside and line.rstrip().endswith("order:"):
            inside = True
            continue
        if inside and line.startswith("- `"):
            out.append(line)
    return out


def parse_forms(text):
    forms = {cat: unquote(s) for cat, s in FORM.findall(text)}
    if "other" not in forms:
        fail("plural without other form: " + text)
    return forms


def parse_body(key, args, body, specials):
    """One row's entry: a text, or a dict with args and text/plural/parts."""
    if key in specials:
        return specials[key](body)
    if not args:
        m = re.fullmatch(STRING, body)
        if not m:
            fail("cannot read plain row %s: %s" % (key, body))
        return unquote(body)
    entry = {"args": args}
    if body.startswith("by count:"):
        entry["plural"] = "count"
        entry.update(parse_forms(body[len("by count:"):]))
        return entry
    m = re.match("(" + STRING + r")(?:, where \{(\w+)\} by (\w+): (.*))?$", body)
    if not m:
        fail("cannot read row %s: %s" % (key, body))
    entry["text"] = unquote(m.group(1))
    if m.group(2):
        part = {"plural": m.group(3)}
        part.update(parse_forms(m.group(4)))
        entry["parts"] = {m.group(2): part}
    return entry


# Sections that state the English text of the keys they read, in a table whose last column
# is "`key`(args): pieces" or "`key`: pieces" (quoted texts and argument names).
STATED_ELSEWHERE = ["MITM module translator, line-based modules"]

# Plain messages of this program's own that the documents do not name. They join the English
# table and the catalogue (in key order), and each gets an accessor; the other languages take
# them from their translation files.
PROGRAM_KEYS = {
    "ageSecretKeyInvalidTip": "Not a valid age secret key (AGE-SECRET-KEY-1…)",
    "contentCannotContainComma": "Content cannot contain a comma",
    "exportHarWithSecrets": "Export HAR with cookies",
    "httpExportSecrets": "The file will hold this request's cookies and authorisation headers as they were sent. Anyone who has it can act as you on this site.",
    "httpExportSecretsTitle": "Include cookies and authorisation?",
    "trayUnavailableMinimized": "There is no system tray on this desktop, so closing the window minimizes it. To quit on close, turn off “Minimize on exit” in System settings.",
    "zavedoScanToPay": "Scan the QR code with your payment app to pay.",
}
STATED_CELL = re.compile(r'`([A-Za-z0-9]+)`(?:\(([A-Za-z, ]+)\))?: (.*?)\s*\|\s*$')


def stated_elsewhere(lines):
    """Key -> English entry from the tables of the sections named in STATED_ELSEWHERE."""
    out = {}
    for title in STATED_ELSEWHERE:
        for line in section(lines, title):
            if not line.startswith("|"):
                continue
            m = STATED_CELL.search(line.rstrip("\n"))
            if not m:
                continue
            key, args, body = m.group(1), m.group(2), m.group(3)
            names = [a.strip() for a in args.split(",")] if args else []
            text, pos = "", 0
            for piece in re.finditer(r"(" + STRING + r")|(\w+)", body):
                if body[pos:piece.start()].strip():
                    fail("cannot read stated text of %s: %s" % (key, body))
                pos = piece.end()
                if piece.group(1):
                    text += unquote(piece.group(1))
                elif piece.group(2) in names:
                    text += "{%s}" % piece.group(2)
                else:
                    fail("unknown argument %s in %s" % (piece.group(2), key))
            if key in out:
                fail("stated twice: " + key)
            out[key] = {"args": names, "text": text} if names else text
    return out


def english_specials():
    def prefix_then(value, suffix=""):
        def make(body):
            m = re.match("(" + STRING + ")", body)
            return unquote(m.group(1)) + value + suffix
        return make
    return {
        "addedRulesHelpDomain": prefix_then(EXAMPLE_HOST),
        "addedRulesHelpDomainSuffix": prefix_then(EXAMPLE_DOMAIN),
        "nameserverDesc": prefix_then(EXAMPLE_DOH, "."),
        "ruleListInvalid": prefix_then(EXAMPLE_DOMAIN, ",DIRECT"),
        "ruleTextInvalid": prefix_then(EXAMPLE_DOMAIN, ",DIRECT"),
    }


def parse_rows(rows, specials):
    table = {}
    for line in rows:
        m = ROW.match(line.rstrip("\n"))
        if not m:
            fail("not a row: " + line)
        key, args, body = m.group(1), m.group(2), m.group(3)
        arg_list = [a.strip() for a in args.split(",")] if args else []
        if key in table:
            fail("row twice: " + key)
        table[key] = parse_body(key, arg_list, body, specials)
    return table


def accessor_table(lines):
    """Key -> (argument names, argument kinds, form) from the accessor section's table."""
    out = {}
    for line in lines:
        m = re.match(r"^\| `(\w+)` \| ([^|]+) \| [^|]+ \| ([^|]+) \|$", line.rstrip())
        if not m:
            continue
        names, kinds = [], []
        for a in m.group(2).split(","):
            am = re.fullmatch(r"\s*(\w+) \((integer|number|text)\)\s*", a)
            if not am:
                fail("argument: " + a)
            names.append(am.group(1))
            kinds.append(am.group(2))
        form = m.group(3).strip()
        form = "insertion" if form == "insertion" else (
            "nestedPlural" if form.startswith("nested plural") else "plural")
        out[m.group(1)] = (names, kinds, form)
    return out


def catalogue(lines):
    text = "".join(lines)
    m = re.search(r"\*Key list\.\*[^\n]*\n\n(.*?)\n", text, re.S)
    keys = re.findall(r"`(\w+)`", m.group(1))
    funcs = {}
    for line in lines:
        fm = re.match(r"^\| `m(\d+)` \| `(\w+)` \| (.*?) \| (.*?) \| (yes|no) \|$", line.rstrip())
        if fm:
            arity = len(re.findall(r"\{\d\}", fm.group(3)))
            funcs[fm.group(2)] = {"function": int(fm.group(1)), "arity": arity,
                                  "kinds": re.findall(r"\((integer|number|text)\)", fm.group(3)),
                                  "requested": fm.group(5) == "yes"}
    return keys, funcs


def chinese_given(lines, english):
    """Chinese texts that the Chinese section states: its rows, glossary tables and examples."""
    rows = [l for l in lines if ROW.match(l.rstrip("\n"))]
    table = parse_rows(rows, {})
    for line in lines:
        if ROW.match(line.rstrip("\n")):
            continue
        for key, s in QUOTED_KEY.findall(line):
            if key not in english:
                fail("Chinese text of unknown key " + key)
            value = unquote(s)
            if isinstance(english[key], dict):
                continue  # messages with arguments come from the rows only
            if key in table and table[key] != value:
                fail("two Chinese texts for %s: %r, %r" % (key, table[key], value))
            table[key] = value
    m = re.search(r"The plain messages whose Chinese text is the English text: (.*)\.$",
                  "".join(lines), re.M)
    for key in re.findall(r"`(\w+)`", m.group(1)):
        table[key] = english[key]
    return table


def read_unread_english(cat_keys, cat_funcs, english):
    """English entries of the catalogue keys that nothing reads, from EN_UNREAD: a key, a tab and
    the text (JSON escapes where a text needs one), or for a key with arguments its entry as a
    JSON object ({"args": [...], "text": ...} or a plural with its forms)."""
    out = {}
    for n, line in enumerate(EN_UNREAD.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        key, tab, text = line.partition("\t")
        where = "%s:%d" % (EN_UNREAD.name, n)
        if not tab:
            fail(where + ": no tab")
        if key not in cat_keys or key in english:
            fail("%s: %s is not an unread catalogue key" % (where, key))
        if key in out:
            fail("%s: key twice %s" % (where, key))
        if text.startswith('{"'):
            entry = json.loads(text)
            arity = cat_funcs.get(key, {}).get("arity", 0)
            if len(entry.get("args", [])) != arity:
                fail("%s: %s takes %d arguments" % (where, key, arity))
            out[key] = entry
            continue
        if key in cat_funcs:
            fail("%s: %s takes arguments" % (where, key))
        out[key] = json.loads('"' + text + '"') if "\\" in text else text
    return out


def read_supplement(english):
    out = {}
    if not ZH_SUPPLEMENT.exists():
        return out
    for n, line in enumerate(ZH_SUPPLEMENT.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        key, _, text = line.partition("\t")
        if key not in english:
            fail("%s:%d: unknown key %s" % (ZH_SUPPLEMENT.name, n, key))
        if key in out:
            fail("%s:%d: key twice %s" % (ZH_SUPPLEMENT.name, n, key))
        text = json.loads('"' + text + '"') if "\\" in text and not text.startswith('{"') else text
        out[key] = translated_entry(english[key], text, "%s:%d" % (ZH_SUPPLEMENT.name, n))
    return out


def translated_entry(english_entry, text, where):
    """A translated text; for a message with arguments a template of them (a language that
    chooses no form by the count), or its whole entry as a JSON object (one that does)."""
    if not isinstance(english_entry, dict):
        return text
    if text.startswith('{"'):
        entry = json.loads(text)
        if entry.get("args") != english_entry["args"]:
            fail("%s: arguments %s, English %s" % (where, entry.get("args"), english_entry["args"]))
        return entry
    used = set(re.findall(r"\{(\w+)\}", text))
    if not used <= set(english_entry["args"]) or re.sub(r"\{\w+\}", "", text).count("{") \
            or re.sub(r"\{\w+\}", "", text).count("}"):
        fail("%s: bad placeholders in %r" % (where, text))
    return {"args": english_entry["args"], "text": text}


def sort_keys(keys):
    return sorted(keys, key=lambda k: [ord(c) for c in k])


def write_table(path, locale, table, order):
    """One message per line, in table order, so that tables diff and review line by line."""
    rows = ["  %s: %s" % (json.dumps(k), json.dumps(table[k], ensure_ascii=False)) for k in order if k in table]
    path.write_text('{\n "localeName": %s,\n "messages": {\n%s\n }\n}\n'
                    % (json.dumps(locale), ",\n".join(rows)), encoding="utf-8")


# --- generated C++ -------------------------------------------------------------------------

def cpp_str(s):
    out = []
    for ch in s:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        else:
            out.append(ch)
    return 'u"' + "".join(out) + '"_s'


PLACEHOLDER = re.compile(r"\{(\w+)\}")


def cpp_concat(template, arg_expr, parts_expr=None):
    """C++ expression joining the template's pieces and arguments."""
    pieces, pos = [], 0
    for m in PLACEHOLDER.finditer(template):
        if m.start() > pos:
            pieces.append(cpp_str(template[pos:m.start()]))
        name = m.group(1)
        if parts_expr and name in parts_expr:
            pieces.append(parts_expr[name])
        elif name in arg_expr:
            pieces.append(arg_expr[name])
        else:
            fail("unknown placeholder {%s} in %r" % (name, template))
        pos = m.end()
    if pos < len(template):
        pieces.append(cpp_str(template[pos:]))
    if not pieces:
        return "QString()"
    if len(pieces) == 1 and not pieces[0].startswith("u\""):
        return "QString(" + pieces[0] + ")"
    return " + ".join(pieces)


def cpp_plural(forms_by_category, arg_expr, count_expr):
    forms = []
    for cat in ("one", "few", "many", "other"):
        if cat in forms_by_category:
            forms.append(".%s = %s" % (cat, cpp_concat(forms_by_category[cat], arg_expr)))
    return "intl::choosePlural(%s, {%s})" % (count_expr, ", ".join(forms))


# The accessors' definitions go into one unit per key range (by first letter; the ranges of
# the English sections): all of them in one unit took 12-15 s on one core.
MESSAGE_UNITS = (("a", "e"), ("f", "n"), ("o", "s"), ("t", "z"))


def message_units(src):
    """File name -> the accessors' definitions of its key range, in table order."""
    units = {"app_localizations_messages_%s_%s.cpp" % r: [] for r in MESSAGE_UNITS}
    for key, text in src:
        first = key[0].lower()
        r = next((r for r in MESSAGE_UNITS if r[0] <= first <= r[1]), None)
        if r is None:
            fail("key outside the accessor units' ranges: " + key)
        units["app_localizations_messages_%s_%s.cpp" % r].append(text)
    return units


CPP_TYPE = {"integer": "qint64", "number": "double", "text": "const QString&"}
KIND_ENUM = {"integer": "ArgType::integer", "number": "ArgType::number", "text": "ArgType::text"}


def method_name(key):
    return key + "_" if key in CPP_RESERVED else key


def generate_cpp(english, order, read, accessors, cat_keys, cat_funcs):
    """Accessors and the key registry for the keys in `read`; the catalogue for every key."""
    hdr, src, keys_src = [], [], []
    for key in order:
        entry = english[key]
        name = method_name(key)
        if key not in read:
            continue  # no accessor: read with intl::message, or not read at all
        if not isinstance(entry, dict):
            hdr.append("  QString %s() const;" % name)
            src.append((key, "QString AppLocalizations::%s() const {\n  return intl::message(%s, u\"%s\"_s);\n}\n"
                        % (name, cpp_str(entry), key)))
            continue
        names, kinds, form = accessors[key]
        if names != entry["args"]:
            fail("arguments of %s differ: %s / %s" % (key, names, entry["args"]))
        params = ", ".join("%s %s" % (CPP_TYPE[k], n) for n, k in zip(names, kinds))
        hdr.append("  QString %s(%s) const;" % (name, params))
        arg_expr = {n: ("intl::argText(%s)" % n if k != "text" else n) for n, k in zip(names, kinds)}
        args_init = "const intl::MessageArgs args{%s};" % ", ".join(names)
        body = ["  " + args_init]
        if form == "plural":
            body.append("  if (auto text = intl::pluralMessage(u\"%s\"_s, args)) return *text;" % key)
            body.append("  return %s;" % cpp_plural(entry, arg_expr, entry["plural"]))
        else:
            parts = {}
            for pname, pspec in entry.get("parts", {}).items():
                parts[pname] = cpp_plural(pspec, arg_expr, pspec["plural"])
            body.append("  return intl::message(%s, u\"%s\"_s, args);"
                        % (cpp_concat(entry["text"], arg_expr, parts), key))
        src.append((key, "QString AppLocalizations::%s(%s) const {\n%s\n}\n" % (name, params, "\n".join(body))))

    # Key registry: every key the application reads through an accessor, with its argument
    # names and kinds (the other keys are catalogue keys only).
    for key in order:
        if key not in read:
            continue
        entry = english[key]
        if not isinstance(entry, dict):
            keys_src.append('    {"%s", MessageForm::plain, 0, {}},' % key)
            continue
        names, kinds, form = accessors[key]
        args = ", ".join('{"%s", %s}' % (n, KIND_ENUM[k]) for n, k in zip(names, kinds))
        keys_src.append('    {"%s", MessageForm::%s, %d, {{%s}}},' % (key, form, len(names), args))
    cat_src = []
    for key in cat_keys:
        f = cat_funcs.get(key)
        cat_src.append('    {"%s", %d},' % (key, f["arity"] if f else 0))
    return hdr, src, keys_src, cat_src


HEADER_TEMPLATE = """#pragma once
// Generated by tools/l10n/extract_messages.py from the message catalogue; do not edit.
// The message accessor: one accessor per message key, each returning the key's message
// in the current language, with the English text as its default.

#include <QString>

#include "l10n/locale.h"

namespace veldra {

class AppLocalizations {
 public:
  // Registers the locale's table and makes its language current (completes at once).
  static AppLocalizations load(const Locale& locale);

%s
};

}  // namespace veldra
"""

SOURCE_TEMPLATE = """// Generated by tools/l10n/extract_messages.py from the message catalogue; do not edit.
#include "l10n/app_localizations.h"

#include "l10n/intl/messages_all.h"

using namespace Qt::StringLiterals;

namespace veldra {

%s
}  // namespace veldra
"""

KEYS_TEMPLATE = """// Generated by tools/l10n/extract_messages.py from the message catalogue; do not edit.
#include "l10n/message_keys.h"

namespace veldra::intl {

const std::array<MessageKeyShape, kMessageKeyCount>& messageKeys() {
  static const std::array<MessageKeyShape, kMessageKeyCount> keys{{
%s
  }};
  return keys;
}

const std::array<CatalogueKey, kCatalogueKeyCount>& catalogueKeys() {
  static const std::array<CatalogueKey, kCatalogueKeyCount> keys{{
%s
  }};
  return keys;
}

}  // namespace veldra::intl
"""


CALLS_TEMPLATE = """// Generated by tools/l10n/extract_messages.py from the message catalogue; do not edit.
// Every accessor, callable with a list of arguments, so that tests can walk all keys.
#include "l10n/accessor_calls.h"

namespace veldra::test {

using intl::MessageArgs;

const std::vector<AccessorCall>& accessorCalls() {
  static const std::vector<AccessorCall> calls{
%s
  };
  return calls;
}

}  // namespace veldra::test
"""

GET = {"integer": "std::get<qint64>(a[%d])", "number": "std::get<double>(a[%d])", "text": "std::get<QString>(a[%d])"}


def accessor_calls(english, order, read, accessors):
    out = []
    for key in order:
        if key not in read:
            continue
        if not isinstance(english[key], dict):
            out.append('      {"%s", {}, [](const AppLocalizations& l, const MessageArgs&) { return l.%s(); }},'
                       % (key, method_name(key)))
            continue
        names, kinds, _ = accessors[key]
        types = ", ".join(KIND_ENUM[k].replace("ArgType", "intl::ArgType") for k in kinds)
        call_args = ", ".join(GET[k] % i for i, k in enumerate(kinds))
        out.append('      {"%s", {%s}, [](const AppLocalizations& l, const MessageArgs& a) { return l.%s(%s); }},'
                   % (key, types, method_name(key), call_args))
    return out


def main():
    if len(sys.argv) != 2:
        fail("usage: extract_messages.py DOCS_DIR")
    docs = Path(sys.argv[1])
    lines = []
    for doc in sorted(docs.glob("*.md")):
        lines += doc.read_text(encoding="utf-8").splitlines(keepends=True)

    english = {}
    for letters in ("a to e", "f to n", "o to s", "t to z"):
        rows = row_section(section(lines, "English messages, keys " + letters))
        part = parse_rows(rows, english_specials())
        english.update(part)
    stated = stated_elsewhere(lines)
    for key, entry in stated.items():
        if key in english:
            fail("English text stated twice: " + key)
        english[key] = entry
    for key, text in PROGRAM_KEYS.items():
        if key in english:
            fail("the documents name a program key: " + key)
        english[key] = text
    order = sort_keys(english)
    accessors = accessor_table(section(lines, "Message accessor"))
    cat_keys, cat_funcs = catalogue(section(lines, "Message table layout and key list"))
    for key in PROGRAM_KEYS:
        if key in cat_keys:
            fail("the catalogue names a program key: " + key)
        at = next((i for i, k in enumerate(cat_keys) if k > key), len(cat_keys))
        cat_keys.insert(at, key)
    # Accessors of the stated messages: argument names from the stating section, kinds from the
    # catalogue.
    for key, entry in stated.items():
        if isinstance(entry, dict):
            if key not in cat_funcs or len(cat_funcs[key]["kinds"]) != len(entry["args"]):
                fail("catalogue disagrees on the stated " + key)
            accessors[key] = (entry["args"], cat_funcs[key]["kinds"], "insertion")

    # Cross-checks between the sections.
    with_args = [k for k in order if isinstance(english[k], dict)]
    if set(with_args) != set(accessors):
        fail("accessor table and rows differ: %s" % (set(with_args) ^ set(accessors)))
    if len(cat_keys) != len(set(cat_keys)):
        fail("catalogue key list holds a key twice")
    missing = [k for k in order if k not in cat_keys]
    if missing:
        fail("keys read but not in the catalogue: %s" % missing)
    for k in with_args:
        if k not in cat_funcs or cat_funcs[k]["arity"] != len(accessors[k][0]) \
                or not (cat_funcs[k]["requested"] or k in stated):
            fail("catalogue disagrees on " + k)
    read = set(english)

    # The catalogue keys that nothing reads: English texts kept beside the script.
    unread = read_unread_english(cat_keys, cat_funcs, english)
    english.update(unread)
    left = [k for k in cat_keys if k not in english]
    if left:
        fail("catalogue keys without an English text: %s" % left)
    # Table order is the catalogue's own order (the panel keys stand before `yearsAgo`).
    order = list(cat_keys)

    chinese = chinese_given(section(lines, "Simplified Chinese messages"), english)
    given = len(chinese)
    supplement = read_supplement(english)
    for key, text in supplement.items():
        if key in chinese:
            fail("translation given although the documents state it: " + key)
        chinese[key] = text
    untranslated = [k for k in order if k not in chinese]

    write_table(OUT_INTL / "messages_en.json", "en", english, order)
    write_table(OUT_INTL / "messages_zh_CN.json", "zh_CN", chinese, order)
    cat_doc = {"keys": [{"key": k, "arity": cat_funcs[k]["arity"], "function": cat_funcs[k]["function"]}
                        if k in cat_funcs else {"key": k} for k in cat_keys]}
    (OUT_INTL / "catalogue.json").write_text(
        '{\n "keys": [\n%s\n ]\n}\n' % ",\n".join("  " + json.dumps(e) for e in cat_doc["keys"]), encoding="utf-8")

    hdr, src, keys_src, cat_src = generate_cpp(english, order, read, accessors, cat_keys, cat_funcs)
    (OUT_L10N / "app_localizations.h").write_text(HEADER_TEMPLATE % "\n".join(hdr), encoding="utf-8")
    for name, texts in message_units(src).items():
        (OUT_L10N / name).write_text(SOURCE_TEMPLATE % "\n".join(texts), encoding="utf-8")
    (OUT_L10N / "message_keys.cpp").write_text(KEYS_TEMPLATE % ("\n".join(keys_src), "\n".join(cat_src)),
                                               encoding="utf-8")
    (ROOT / "app" / "tests" / "l10n" / "accessor_calls.cpp").write_text(
        CALLS_TEMPLATE % "\n".join(accessor_calls(english, order, read, accessors)), encoding="utf-8")
    header = OUT_L10N / "message_keys.h"
    counts = header.read_text(encoding="utf-8")
    counts = re.sub(r"kMessageKeyCount = \d+", "kMessageKeyCount = %d" % len(read), counts)
    counts = re.sub(r"kCatalogueKeyCount = \d+", "kCatalogueKeyCount = %d" % len(cat_keys), counts)
    header.write_text(counts, encoding="utf-8")
    plain = sum(1 for k in order if not isinstance(english[k], dict))
    print("catalogue: %d keys (%d fixed texts, %d functions); %d read through accessors, %d English texts "
          "kept beside the script" % (len(order), plain, len(cat_funcs), len(read), len(unread)))
    print("Chinese: %d stated, %d translated, %d missing" % (given, len(supplement), len(untranslated)))
    renamed = [k for k in order if k in CPP_RESERVED]
    print("accessors renamed for C++: %s" % ", ".join(method_name(k) for k in renamed))
    missing_path = Path(__file__).resolve().parent / "zh_CN_missing.tsv"
    if untranslated:
        missing_path.write_text(
            "".join("%s\t%s\n" % (k, json.dumps(english[k], ensure_ascii=False)[1:-1]) for k in untranslated),
            encoding="utf-8")
    elif missing_path.exists():
        missing_path.unlink()


if __name__ == "__main__":
    main()
