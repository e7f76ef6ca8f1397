#!/usr/bin/env python3
"""Writes the named message numbers of the catalogue as a C++ header.

    msgnames.py <catalogue> <header>

Every row of the catalogue gets a constant in namespace msg whose name is
taken from its text: printf conversions and punctuation dropped, the first
words in lower case joined by "_" (for example 430 "bad checksum
specification" is msg::bad_checksum_specification).  Two rows whose texts
give the same name both get their number appended, so every name is stable
for as long as the texts stay as they are.
"""
import re
import sys

MAX_WORDS = 6
KEYWORDS = {"and", "or", "not", "xor", "bitand", "bitor", "compl", "delete",
            "new", "default", "case", "switch", "for", "while", "do", "if",
            "else", "return", "int", "char", "const", "static", "extern",
            "register", "auto", "void", "union", "struct", "enum", "goto",
            "break", "continue", "signed", "unsigned", "volatile", "asm",
            "this", "true", "false", "class", "template", "typename",
            "operator", "private", "public", "protected", "friend",
            "inline", "virtual", "namespace", "using", "try", "catch",
            "throw", "sizeof", "typedef", "float", "double", "long", "short"}

CONVERSION = re.compile(r"%[-+ #0]*(\*|\d+)?(\.(\*|\d+))?(hh|h|ll|l|z|j|t|L)?[a-zA-Z%]")


def slug(text):
    text = CONVERSION.sub(" ", text)
    words = re.findall(r"[A-Za-z0-9]+", text)
    words = [w.lower() for w in words][:MAX_WORDS]
    name = "_".join(words) or "message"
    if name[0].isdigit() or name in KEYWORDS:
        name = "m_" + name
    return name


def main():
    src, dst = sys.argv[1], sys.argv[2]
    rows = []
    with open(src, encoding="latin-1") as f:
        for line in f:
            m = re.match(r"^(\d+)\t[^\t]*\t(.*?)\r?\n?$", line)
            if m:
                rows.append((int(m.group(1)), m.group(2)))
    names = {}
    for number, text in rows:
        names.setdefault(slug(text), []).append(number)
    out = ["// Generated from the message catalogue; do not edit.",
           "// Every message number under a name taken from its text.",
           "#ifndef ZV_MSGIDS_H", "#define ZV_MSGIDS_H", "", "namespace msg {",
           "enum : int {"]
    for number, text in rows:
        name = slug(text)
        if len(names[name]) > 1:
            name = "%s_%d" % (name, number)
        out.append("  %s = %d," % (name, number))
    out += ["};", "}  // namespace msg", "", "#endif", ""]
    data = "\n".join(out)
    try:
        with open(dst) as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(dst, "w") as f:
        f.write(data)


if __name__ == "__main__":
    main()
