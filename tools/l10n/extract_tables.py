#!/usr/bin/env python3
"""Builds the Spanish, Russian, Korean, Japanese and French message tables.

Run by hand after extract_messages.py (it reads the English table and the catalogue that
script writes); the build never runs it:
    tools/l10n/extract_tables.py DOCS_DIR [LOCALE ...]
DOCS_DIR holds the description documents (*.md); the sections are found by their titles.

Each language's table is put together from
  - the messages with arguments that the documents give (positional templates, or rows with
    argument names), mapped onto the accessor's argument names;
  - the fixed texts that the documents quote for a key (conventions, glossary tables, texts
    shared by several keys, texts equal to the English text, texts that name the product);
  - tools/l10n/<locale>_translations.tsv for the texts the documents leave to the translator
    (plain texts, and templates of messages with arguments but no plural forms);
  - the mends below, each replacing a wording the documents carry with a corrected one.
Keys the documents state may not be given again in the TSV; keys left out are listed in
tools/l10n/<locale>_missing.tsv with their English text.
"""

import json
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
OUT_INTL = ROOT / "app" / "l10n" / "intl"

sys.path.insert(0, str(HERE))
from extract_messages import (EXAMPLE_DOH, EXAMPLE_DOMAIN, EXAMPLE_HOST, STRING, fail,  # noqa: E402
                              section, translated_entry, unquote, write_table)

NBSP = "\u00a0"
FORM_NAMES = ("one", "few", "many", "other")
TOKEN = re.compile(r'(' + STRING + r')|\{(\d)\}|\[|\]|\b(one|few|many|other):|;')
QUOTED_KEY = re.compile(r'`([A-Za-z0-9]+)`(?:,? (?:reads|which reads|is|gives))? (' + STRING + ')')
KEY_QUOTED = re.compile(r'(' + STRING + r') `([A-Za-z0-9]+)`')
TABLE_ROW = re.compile(r'^\| (?:[^|`]* \| )?`(\w+)` \| (' + STRING + r') \|')
SHARED_ROW = re.compile(r'^\| (' + STRING + r') \| ((?:`\w+`(?:, )?)+) \|')
SHARED_INLINE = re.compile(r'(' + STRING + r') \(((?:`\w+`(?:, )?)+)\)')
NAMED_ROW = re.compile(r'^- `([A-Za-z0-9]+)` \(([A-Za-z, ]+)\): (.*)$')
PRODUCT_ROW = re.compile(r'^- `([A-Za-z0-9]+)`: (' + STRING + r')\s*$')


def load_json(path):
    return json.loads(path.read_text(encoding="utf-8"))


# --- positional templates ("| `mN` | `key` | arguments | template |") -----------------------

def template_tokens(cell):
    out, pos = [], 0
    for m in TOKEN.finditer(cell):
        gap = cell[pos:m.start()].strip()
        if gap:
            fail("cannot read template piece %r in %r" % (gap, cell))
        pos = m.end()
        if m.group(1):
            out.append(("text", unquote(m.group(1))))
        elif m.group(2):
            out.append(("arg", int(m.group(2))))
        elif m.group(3):
            out.append(("form", m.group(3)))
        else:
            out.append(("sep", m.group(0)))
    tail = cell[pos:].strip()
    if tail:
        fail("cannot read template end %r in %r" % (tail, cell))
    return out


def render(tokens, names):
    s = ""
    for kind, value in tokens:
        if kind == "text":
            s += value
        elif kind == "arg":
            s += "{%s}" % names[value - 1]
        else:
            fail("unexpected %s in a template" % kind)
    return s


def split_forms(tokens, names):
    forms, current = {}, None
    for tok in tokens:
        if tok[0] == "form":
            current = tok[1]
            forms[current] = []
        elif tok[0] == "sep":
            current = None
        elif current is None:
            fail("piece outside a form: %r" % (tok,))
        else:
            forms[current].append(tok)
    return {f: render(t, names) for f, t in forms.items()}


def positional_entry(key, args_cell, cell, names, selector_hint):
    tokens = template_tokens(re.sub(r"(plural on|followed by the plural part on) \{\d\}:", "", cell))
    if tokens and tokens[0] == ("sep", "[") and tokens[-1] == ("sep", "]"):
        tokens = tokens[1:-1]  # the whole message is the plural
    has_forms = any(t[0] == "form" for t in tokens)
    if not has_forms:
        return {"args": names, "text": render(tokens, names)}
    # The argument that selects: "plural on {n}", "selects the form", or the last column.
    m = re.search(r"plural on \{(\d)\}", cell) or re.search(r"part on \{(\d)\}", cell)
    if m:
        sel = int(m.group(1))
    else:
        sm = re.search(r"\{(\d)\}[^;{]*selects the form", args_cell)
        sel = int(sm.group(1)) if sm else selector_hint
    if sel is None:
        fail("no selecting argument for " + key)
    selector = names[sel - 1]
    first_form = next(i for i, t in enumerate(tokens) if t[0] == "form")
    bracket = [i for i, t in enumerate(tokens) if t == ("sep", "[")]
    if first_form == 0:
        entry = {"args": names, "plural": selector}
        entry.update(split_forms(tokens, names))
        return entry
    # Leading pieces, then the plural part (bracketed, or running to the end).
    start = bracket[0] if bracket else first_form
    end = next((i for i, t in enumerate(tokens) if t == ("sep", "]")), len(tokens))
    part = {"plural": selector}
    part.update(split_forms([t for t in tokens[start:end] if t != ("sep", "[")], names))
    text = render(tokens[:start], names) + "{n}" + render(tokens[end + 1:], names)
    return {"args": names, "text": text.replace("{n}", "{%s}" % part_name(text)), "parts": {part_name(text): part}}


def part_name(text):
    return "days" if "{days}" not in text else "n"


def positional_table(lines, english, with_notes=False):
    out = {}
    for line in lines:
        m = re.match(r"^\| `m(\d+)` \| `(\w+)` \| (.*)\|\s*$", line.rstrip("\n"))
        if not m:
            continue
        cells = [c.strip() for c in m.group(3).split(" | ")]
        key = m.group(2)
        if key not in english:
            continue  # a key the application never asks for
        args_cell, cell = cells[0], cells[1]
        hint = None
        if len(cells) > 2 and not with_notes:
            hm = re.match(r"on \{(\d)\}", cells[2])
            hint = int(hm.group(1)) if hm else None
        names = english[key]["args"]
        out[key] = positional_entry(key, args_cell, cell.rstrip(" |"), names, hint)
    return out


# --- rows with argument names ("- `key` (a, b): ...") ------------------------------------

def parse_forms(text):
    forms = dict(re.findall(r'(one|few|many|other) (' + STRING + ')', text))
    return {k: unquote(v) for k, v in forms.items()}


def named_rows(lines, english):
    out = {}
    for line in lines:
        m = NAMED_ROW.match(line.rstrip("\n"))
        if not m:
            continue
        key, body = m.group(1), m.group(3)
        names = [a.strip() for a in m.group(2).split(",")]
        if english[key].get("args") != names:
            fail("arguments of %s: %s, English %s" % (key, names, english[key].get("args")))
        if body.startswith("by count:"):
            entry = {"args": names, "plural": names[0]}
            entry.update(parse_forms(body))
        else:
            entry = {"args": names, "text": unquote(re.fullmatch(STRING, body).group(0))}
        out[key] = entry
    return out


# --- fixed texts quoted in the documents ---------------------------------------------------

class Given:
    def __init__(self, english, locale):
        self.english, self.locale, self.texts = english, locale, {}

    def put(self, key, text, where, weak=False):
        """A weak source (a phrase quoted in running text) yields to a table row."""
        if key not in self.english:
            return  # a catalogue key the application does not read
        if isinstance(self.english[key], dict):
            return  # messages with arguments come from their own rows
        if key in self.texts and self.texts[key] != text:
            if weak:
                print("%s: %s keeps %r; the running text quotes %r" % (self.locale, key, self.texts[key], text))
                return
            fail("%s: two texts for %s: %r (kept), %r (%s)" % (self.locale, key, self.texts[key], text, where))
        self.texts[key] = text

    def scan(self, lines, reversed_quotes=False):
        for line in lines:
            line = line.rstrip("\n")
            if TABLE_ROW.match(line) or SHARED_ROW.match(line):
                continue
            self.scan_line(line, reversed_quotes)

    def scan_tables(self, lines):
        for line in lines:
            line = line.rstrip("\n")
            if TABLE_ROW.match(line) or SHARED_ROW.match(line):
                self.scan_line(line, False)

    def scan_line(self, line, reversed_quotes):
        # Sentences that quote the English texts of keys, not this language's.
        line = re.sub(r"Six of these groups join keys whose English texts differ: .*?\.(?= |$)", "", line)
        if True:
            m = TABLE_ROW.match(line)
            if m:
                self.put(m.group(1), unquote(m.group(2)), "table")
                for key, text in QUOTED_KEY.findall(line[m.end():]):
                    self.put(key, unquote(text), "table note", weak=True)
                return
            m = SHARED_ROW.match(line)
            if m:
                for key in re.findall(r"`(\w+)`", m.group(2)):
                    self.put(key, unquote(m.group(1)), "shared")
                return
            m = PRODUCT_ROW.match(line)
            if m:
                self.put(m.group(1), unquote(m.group(2)), "product")
                return
            for text, keys in SHARED_INLINE.findall(line) if line.startswith("**Texts shared by") else []:
                for key in re.findall(r"`(\w+)`", keys):
                    self.put(key, unquote(text), "shared", weak=True)
            for k1, k2, text in re.findall(r"`(\w+)` and `(\w+)`, both (" + STRING + ")", line):
                self.put(k1, unquote(text), "shared")
                self.put(k2, unquote(text), "shared")
            for key, text in re.findall(r"`(\w+)` uses [^:\"]*: (" + STRING + ")", line):
                self.put(key, unquote(text), "quoted", weak=True)
            for key, text in QUOTED_KEY.findall(line):
                self.put(key, unquote(text), "quoted", weak=True)
            if reversed_quotes:
                for text, key in KEY_QUOTED.findall(line):
                    self.put(key, unquote(text), "quoted after", weak=True)

    def same_as_english(self, keys, where):
        for key in keys:
            self.put(key, self.english[key] if key in self.english else "", where)


def keys_in(text):
    return re.findall(r"`(\w+)`", text)


def paragraph_after(lines, marker):
    text = "".join(lines)
    i = text.find(marker)
    if i < 0:
        fail("no paragraph " + marker)
    rest = text[i + len(marker):]
    rest = rest.lstrip("*: \n")
    return rest.split("\n\n")[0]


# --- per language --------------------------------------------------------------------------

def spanish(lines, english):
    fixed = section(lines, "Spanish message table")
    g = Given(english, "es")
    g.same_as_english(keys_in(paragraph_after(fixed, "**Texts equal to the English text of the same key**")),
                      "same as English")
    g.scan_tables(fixed)
    g.scan(fixed)
    funcs = positional_table(section(lines, "Spanish parameterised messages"), english)
    return g.texts, funcs


def russian(lines, english):
    fixed = section(lines, "Russian message table")
    g = Given(english, "ru")
    g.same_as_english(keys_in(paragraph_after(fixed, "*3. Keys whose text is the English text unchanged*")),
                      "same as English")
    g.scan_tables(fixed)
    g.scan(fixed)
    funcs = positional_table(section(lines, "Russian parameterised messages"), english)
    return g.texts, funcs


def korean(lines, english):
    fixed = section(lines, "Korean message table")
    g = Given(english, "ko")
    g.same_as_english(keys_in(paragraph_after(fixed, "*3. Keys whose text is identical to the English text*")),
                      "same as English")
    g.scan_tables(fixed)
    g.scan(fixed, reversed_quotes=True)
    text = "".join(fixed)
    m = re.search(r"the five keys before it give (.*?)\.\n", text)
    for key, s in zip(["about", "accessControl", "accessControlAllowDesc", "accessControlDisabledDesc",
                       "accessControlNotAllowDesc"], re.findall(STRING, m.group(1))):
        g.put(key, unquote(s), "first keys")
    # Texts with example addresses: the wording up to the example and after it.
    examples = {}
    for line in fixed:
        em = re.match(r"^- `(\w+)`: (.*)$", line.rstrip("\n"))
        if em and "then" in em.group(2):
            examples[em.group(1)] = [unquote(s) for s in re.findall(STRING, em.group(2))]
    rule = "DOMAIN,%s,DIRECT" % EXAMPLE_DOMAIN
    keyword = EXAMPLE_HOST.split(".")[1]
    made = {
        "addedRulesHelpDomain": examples["addedRulesHelpDomain"][0] + EXAMPLE_HOST + examples["addedRulesHelpDomain"][1],
        "addedRulesHelpDomainSuffix": examples["addedRulesHelpDomainSuffix"][0] + EXAMPLE_DOMAIN
        + examples["addedRulesHelpDomainSuffix"][1],
        "addedRulesHelpDomainKeyword": examples["addedRulesHelpDomainKeyword"][0] + keyword
        + examples["addedRulesHelpDomainKeyword"][1],
        "nameserverDesc": examples["nameserverDesc"][0] + examples["nameserverDesc"][1].join(
            english_examples(english["nameserverDesc"])),
        "ruleListInvalid": examples["ruleListInvalid"][0] + examples["ruleListInvalid"][1] + rule,
        "ruleTextInvalid": examples["ruleTextInvalid"][0] + rule + examples["ruleTextInvalid"][1],
    }
    for key, value in made.items():
        g.put(key, value, "example")
    funcs = positional_table(section(lines, "Korean parameterised messages"), english)
    return g.texts, funcs


def english_examples(text):
    """The three example servers of the English nameserverDesc."""
    m = re.search(r"such as (\S+), (\S+) or (\S+)\.$", text)
    return list(m.groups())


def japanese(lines, english):
    part = section(lines, "Japanese messages")
    g = Given(english, "ja")
    text = "".join(part)
    m = re.search(r"Plain messages whose Japanese text is the English text: (.*?)\. ", text)
    g.same_as_english(keys_in(m.group(1)), "same as English")
    g.scan_tables(part)
    g.scan(part)
    for line in part:
        em = re.match(r"^- `(\w+)`: (" + STRING + r"), then (.*)$", line.rstrip("\n"))
        if not em:
            continue
        key, head, rest = em.group(1), unquote(em.group(2)), em.group(3)
        tail = [unquote(s) for s in re.findall(STRING, rest)]
        value = {"addedRulesHelpDomain": EXAMPLE_HOST, "addedRulesHelpDomainSuffix": EXAMPLE_DOMAIN,
                 "nameserverDesc": EXAMPLE_DOH, "ruleListInvalid": EXAMPLE_DOMAIN,
                 "ruleTextInvalid": EXAMPLE_DOMAIN}[key]
        g.put(key, head + value + "".join(tail), "example")
    funcs = named_rows(part, english)
    return g.texts, funcs


FRENCH_PLAIN_SPACE = {
    "?": {"mitmScriptRiskTitle", "stopUpdateDownloadTip", "zavedoCancelOrderConfirm", "zavedoChangePlanConfirm",
          "zavedoCouponHint", "zavedoForgotPassword", "zavedoLogoutConfirm"},
    ":": {"httpBodyProtobufGuess", "mitmRuleCopiedForStash"},
    "!": {"zavedoActivationSuccessHint"},
    "«": {"onDemandHelpSetupDetail"},
}


def french_spaces(key, text):
    """The space before ; ? : ! and inside guillemets: no-break unless the key keeps a plain one."""
    def space_for(sign):
        return " " if key in FRENCH_PLAIN_SPACE.get(sign, ()) else NBSP
    text = re.sub(r"[ \u00a0]([;?:!])", lambda m: space_for(m.group(1)) + m.group(1), text)
    text = re.sub(r"«[ \u00a0]", lambda m: "«" + space_for("«"), text)
    text = re.sub(r"[ \u00a0]»", lambda m: space_for("«") + "»", text)
    return text


def french(lines, english):
    part = section(lines, "French messages")
    g = Given(english, "fr")
    text = "".join(part)
    m = re.search(r"The keys whose French text is the English text: the plain messages (.*?), and the messages", text)
    g.same_as_english(keys_in(m.group(1)), "same as English")
    g.scan_tables(part)
    g.scan(part)
    m = re.search(r"`fr`, whose French text is (" + STRING + ")", text)
    g.put("fr", unquote(m.group(1)), "language")
    m = re.search(r"One French text serves two keys whose English texts differ: (.*?)\n", text)
    for s, keys in re.findall(r"(" + STRING + r") for ((?:`\w+`(?: and )?)+)", m.group(1)):
        for key in keys_in(keys):
            g.put(key, unquote(s), "shared")
    funcs = named_rows(part, english)
    first = positional_table(section(lines, "French parameterised messages, first block"), english, with_notes=True)
    for key, entry in first.items():
        if key in funcs:
            fail("French message given twice: " + key)
        funcs[key] = entry
    for key, value in g.texts.items():
        if french_spaces(key, value) != value:
            fail("French text with other spaces than the convention: %s %r" % (key, value))
    return g.texts, funcs


LANGUAGES = {"es": spanish, "ru": russian, "ko": korean, "ja": japanese, "fr": french}


# --- mends ---------------------------------------------------------------------------------
# Each mend names the wording the documents give (checked, so that a changed document is
# noticed) and the wording used instead.

def one_forms_show_the_count(entry):
    """One forms that spell the figure 1 show the count itself (French puts 0 into one)."""
    def fix(forms):
        one = forms.get("one")
        if one is not None and "{" not in one and re.search(r"\b1\b", one):
            forms["one"] = re.sub(r"\b1\b", "{%s}" % forms["plural"], one, count=1)
    if "plural" in entry:
        fix(entry)
    for forms in entry.get("parts", {}).values():
        fix(forms)


def days_part(prefix, one, other, suffix=""):
    return lambda e: {"args": e["args"], "text": prefix + "{days}" + suffix,
                      "parts": {"days": {"plural": "count", "one": one, "other": other}}}


MENDS = {
    "es": {
        # "1 días": the day count agrees with the number.
        "zavedoPlanDaysLeft": ("Vigencia restante: {count} días",
                               days_part("Vigencia restante: ", "{count} día", "{count} días")),
        # A past participle where the reset is still to come, and "1 días".
        "zavedoResetDaysLeft": ("Tráfico restablecido en {count} días",
                                days_part("El tráfico se restablecerá en ", "{count} día", "{count} días")),
    },
    "fr": {
        # Elision before a capitalised product word that is read letter by letter.
        "tunRequiresProtectedFolder": ("d’VELDRA", lambda t: t.replace("d’VELDRA", "de VELDRA")),
    },
}


def apply_mends(locale, fixed, funcs):
    applied = []
    for key, (was, make) in MENDS.get(locale, {}).items():
        if key in funcs:
            current = funcs[key].get("text")
            if current != was:
                fail("%s %s: the documents now say %r" % (locale, key, current))
            funcs[key] = make(funcs[key])
        else:
            if was not in fixed.get(key, ""):
                fail("%s %s: the documents now say %r" % (locale, key, fixed.get(key)))
            fixed[key] = make(fixed[key])
        applied.append(key)
    if locale == "fr":
        for key, entry in funcs.items():
            before = json.dumps(entry, ensure_ascii=False)
            one_forms_show_the_count(entry)
            if json.dumps(entry, ensure_ascii=False) != before:
                applied.append(key)
    return applied


# --- translations kept beside the script ---------------------------------------------------

def read_translations(locale, english):
    path = HERE / ("%s_translations.tsv" % locale)
    out = {}
    if not path.exists():
        return out
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        key, tab, text = line.partition("\t")
        if not tab:
            fail("%s:%d: no tab" % (path.name, n))
        if key not in english:
            fail("%s:%d: not a key: %s" % (path.name, n, key))
        if key in out:
            fail("%s:%d: key twice %s" % (path.name, n, key))
        text = json.loads('"' + text + '"') if "\\" in text and not text.startswith('{"') else text
        out[key] = translated_entry(english[key], text, "%s:%d" % (path.name, n))
    return out


def check_placeholders(locale, english, key, entry):
    """A message's placeholders are its arguments (or its parts); no stray braces."""
    def names(s):
        return set(re.findall(r"\{(\w+)\}", s))
    allowed = set(entry["args"]) | set(entry.get("parts", {}))
    texts = [entry.get("text", "")] + [entry.get(f, "") for f in FORM_NAMES]
    for forms in entry.get("parts", {}).values():
        texts += [forms.get(f, "") for f in FORM_NAMES]
    for t in texts:
        if not names(t) <= allowed or re.sub(r"\{\w+\}", "", t).count("{") or re.sub(r"\{\w+\}", "", t).count("}"):
            fail("%s %s: bad placeholders in %r" % (locale, key, t))


def main():
    if len(sys.argv) < 2:
        fail("usage: extract_tables.py DOCS_DIR [LOCALE ...]")
    docs = Path(sys.argv[1])
    wanted = sys.argv[2:] or list(LANGUAGES)
    lines = []
    for doc in sorted(docs.glob("*.md")):
        lines += doc.read_text(encoding="utf-8").splitlines(keepends=True)
    english = load_json(OUT_INTL / "messages_en.json")["messages"]
    order = list(english)
    for locale in wanted:
        fixed, funcs = LANGUAGES[locale](lines, english)
        stated = len(fixed)
        mended = apply_mends(locale, fixed, funcs)
        translated = read_translations(locale, english)
        for key, text in translated.items():
            if key in fixed or key in funcs:
                fail("%s: translation given although the documents state it: %s" % (locale, key))
            if isinstance(text, dict):
                if locale == "fr":
                    for forms in [text] + list(text.get("parts", {}).values()):
                        for name in ("text",) + FORM_NAMES:
                            if name in forms:
                                forms[name] = french_spaces(key, forms[name])
                funcs[key] = text
                continue
            if locale == "fr":
                text = french_spaces(key, text)
            fixed[key] = text
        table = dict(fixed)
        for key, entry in funcs.items():
            check_placeholders(locale, english, key, entry)
            table[key] = entry
        missing = [k for k in order if k not in table]
        # Only a complete table is written: the build compiles in every table file there is.
        if not missing:
            write_table(OUT_INTL / ("messages_%s.json" % locale), locale, table, order)
        miss_path = HERE / ("%s_missing.tsv" % locale)
        if missing:
            miss_path.write_text("".join("%s\t%s\n" % (k, json.dumps(english[k], ensure_ascii=False)[1:-1])
                                         for k in missing), encoding="utf-8")
        elif miss_path.exists():
            miss_path.unlink()
        print("%s: %d messages with arguments, %d fixed texts stated, %d translated, %d missing; mended: %s"
              % (locale, len(funcs), stated, len(translated), len(missing), ", ".join(mended) or "none"))


if __name__ == "__main__":
    main()
