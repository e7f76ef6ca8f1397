// uxml2: the small XML document model, its reader and its writer.
//
// The reader is deliberately simple and its quirks are relied upon by the
// readers of the device lists: the root's start tag must begin the second
// line, only one comment is recognised at a time, "/" belongs to names (so
// "<a/>" is a start tag named "a/"), no blank space is allowed between "="
// and a quote or between an end-tag name and its ">".
#include "uxml2.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "osdep.h"
#include "vector.h"

namespace {

char *uxml_dup(const char *text) {
  if (text == nullptr) text = "";
  size_t len = strlen(text);
  char *copy = static_cast<char *>(mem_calloc(len + 1));
  memcpy(copy, text, len);
  return copy;
}

bool uxml_isBlank(int c) { return (c >= 9 && c <= 13) || c == 32; }

// Frees an element and everything below it, attribute records included; used
// for the records of a document the reader rejects, which nobody else holds.
void uxml_discard(uxml_element *element) {
  if (element == nullptr) return;
  for (uint32_t i = 0; i < vec_size(element->attributes); i++) {
    uxml_attribute *attr = static_cast<uxml_attribute *>(vec_elementAt(element->attributes, i));
    free(attr->name);
    free(attr->value);
    free(attr);
  }
  vec_removeAll(element->attributes);
  for (uint32_t i = 0; i < vec_size(element->children); i++)
    uxml_discard(static_cast<uxml_element *>(vec_elementAt(element->children, i)));
  vec_removeAll(element->children);
  uxml_freeElement(element);
}

// ---------------------------------------------------------------------------
// Character level

// One raw byte of the input, taking characters put back first.
int uxml_getRaw(uxml_reader *r) {
  if (r->pushed > 0) return r->pushback[--r->pushed];
  int c = getc(r->stream);
  return c == EOF ? -1 : c;
}

void uxml_unget(uxml_reader *r, int c) {
  if (c >= 0 && r->pushed < 3) r->pushback[r->pushed++] = c;
}

// Skips a comment whose "<!--" has been read: everything up to and including
// the next "-->".  Returns false when the input ends inside it.
bool uxml_skipComment(uxml_reader *r) {
  int dashes = 0;
  for (;;) {
    int c = uxml_getRaw(r);
    if (c < 0) return false;
    if (c == '-')
      dashes++;
    else if (c == '>' && dashes >= 2)
      return true;
    else
      dashes = 0;
  }
}

// The held character, read when none is held.  A "<" that begins "<!--"
// starts a comment, which is skipped; the character after it is held without
// being examined for a further comment.
int uxml_peekChar(uxml_reader *r) {
  if (r->lookahead != 0) return r->lookahead;
  int c = uxml_getRaw(r);
  if (c == '<') {
    int c1 = uxml_getRaw(r);
    if (c1 == '!') {
      int c2 = uxml_getRaw(r);
      if (c2 == '-') {
        int c3 = uxml_getRaw(r);
        if (c3 == '-') {
          c = uxml_skipComment(r) ? uxml_getRaw(r) : -1;
        } else {
          uxml_unget(r, c3);
          uxml_unget(r, c2);
          uxml_unget(r, c1);
        }
      } else {
        uxml_unget(r, c2);
        uxml_unget(r, c1);
      }
    } else {
      uxml_unget(r, c1);
    }
  }
  r->lookahead = c;
  return c;
}

// Decodes an entity reference whose "&" has been consumed: up to 10
// characters up to and including ";".  The five predefined names give their
// characters, every other reference "~"; the end of the input gives -1.
int uxml_readEntity(uxml_reader *r) {
  char name[11];
  int len = 0;
  for (int i = 0; i < 10; i++) {
    int c = uxml_getRaw(r);
    if (c < 0) return -1;
    if (c == ';') {
      name[len] = '\0';
      if (strcmp(name, "gt") == 0) return '>';
      if (strcmp(name, "lt") == 0) return '<';
      if (strcmp(name, "quot") == 0) return '"';
      if (strcmp(name, "apos") == 0) return '\'';
      if (strcmp(name, "amp") == 0) return '&';
      return '~';
    }
    name[len++] = static_cast<char>(c);
  }
  return '~';
}

// Consumes the held character; an "&" is decoded as an entity reference.
int uxml_readChar(uxml_reader *r) {
  int c = uxml_peekChar(r);
  if (c < 0) return c;  // the end of the input stays held
  r->lookahead = 0;
  if (c == '&') return uxml_readEntity(r);
  return c;
}

void uxml_bufferAdd(uxml_reader *r, int c) {
  vec_add(r->buffer, reinterpret_cast<void *>(static_cast<intptr_t>(c & 0xFF)));
}

char *uxml_bufferText(uxml_reader *r) {
  uint32_t n = vec_size(r->buffer);
  char *text = static_cast<char *>(mem_calloc(n + 1));
  for (uint32_t i = 0; i < n; i++)
    text[i] = static_cast<char>(reinterpret_cast<intptr_t>(vec_elementAt(r->buffer, i)));
  return text;
}

// Collects a name into the buffer: leading blank space is skipped; the name
// ends before "=", ">", blank space or the end of the input.
void uxml_readName(uxml_reader *r) {
  vec_removeAll(r->buffer);
  while (uxml_isBlank(uxml_peekChar(r))) uxml_readChar(r);
  for (;;) {
    int c = uxml_peekChar(r);
    if (c < 0 || c == '=' || c == '>' || uxml_isBlank(c)) break;
    c = uxml_readChar(r);
    if (c < 0) break;
    uxml_bufferAdd(r, c);
  }
}

// Reads the rest of an attribute, "=" and the quoted value, when the held
// character is "=".  False when the value is not quoted.
bool uxml_readAttrValue(uxml_reader *r, uxml_attribute *attr) {
  if (uxml_peekChar(r) != '=') return true;
  uxml_readChar(r);
  int quote = uxml_readChar(r);
  if (quote != '"' && quote != '\'') return false;
  vec_removeAll(r->buffer);
  for (;;) {
    int c = uxml_peekChar(r);
    if (c < 0 || c == quote) break;
    c = uxml_readChar(r);
    if (c < 0) break;
    uxml_bufferAdd(r, c);
  }
  if (uxml_peekChar(r) == quote) uxml_readChar(r);
  free(attr->value);
  attr->value = uxml_bufferText(r);
  return true;
}

// Reads an element whose "<" has been consumed; NULL when it is not accepted.
uxml_element *uxml_readElement(uxml_reader *r) {
  uxml_readName(r);
  if (vec_size(r->buffer) == 0) return nullptr;
  char *name = uxml_bufferText(r);
  uxml_element *element = uxml_newElement(name);
  free(name);

  // Attributes, up to the end of the start tag.
  for (;;) {
    int c = uxml_peekChar(r);
    if (c < 0) {
      uxml_discard(element);
      return nullptr;
    }
    if (uxml_isBlank(c)) {
      uxml_readChar(r);
    } else if (c == '/') {
      uxml_readChar(r);
      if (uxml_readChar(r) == '>') return element;
      uxml_discard(element);
      return nullptr;
    } else if (c == '>') {
      uxml_readChar(r);
      break;
    } else {
      uxml_readName(r);
      if (vec_size(r->buffer) == 0) {
        uxml_discard(element);
        return nullptr;
      }
      char *attrName = uxml_bufferText(r);
      uxml_attribute *attr = uxml_newAttribute(attrName);
      free(attrName);
      uxml_addAttribute(element, attr);
      if (!uxml_readAttrValue(r, attr)) {
        uxml_discard(element);
        return nullptr;
      }
    }
  }

  // Content, up to the end tag.
  std::string text;
  for (;;) {
    int c = uxml_peekChar(r);
    if (c < 0) {
      uxml_discard(element);
      return nullptr;
    }
    if (c == '<') {
      uxml_readChar(r);
      if (uxml_peekChar(r) == '/') break;
      uxml_element *child = uxml_readElement(r);
      if (child == nullptr) {
        uxml_discard(element);
        return nullptr;
      }
      uxml_addChild(element, child);
    } else {
      c = uxml_readChar(r);
      if (c >= 0) text.push_back(static_cast<char>(c));
    }
  }

  // End tag: "/", the name (blank space before it is skipped) and ">"
  // directly after it.
  uxml_readChar(r);
  uxml_readName(r);
  char *endName = uxml_bufferText(r);
  bool ok = uxml_readChar(r) == '>' && strcmp(endName, element->name) == 0;
  free(endName);
  if (!ok) {
    uxml_discard(element);
    return nullptr;
  }

  size_t first = 0, last = text.size();
  while (first < last && uxml_isBlank(static_cast<unsigned char>(text[first]))) first++;
  while (last > first && uxml_isBlank(static_cast<unsigned char>(text[last - 1]))) last--;
  uxml_setText(element, text.substr(first, last - first).c_str());
  return element;
}

// ---------------------------------------------------------------------------
// Writer

// Writes text with "&", the double quote, "<" and ">" as entity references.
bool uxml_escape(const char *text, FILE *out) {
  for (const char *p = text; *p != '\0'; p++) {
    int rc;
    switch (*p) {
      case '&':
        rc = fputs("&amp;", out);
        break;
      case '"':
        rc = fputs("&quot;", out);
        break;
      case '<':
        rc = fputs("&lt;", out);
        break;
      case '>':
        rc = fputs("&gt;", out);
        break;
      default:
        rc = putc(*p, out);
        break;
    }
    if (rc == EOF) return false;
  }
  return true;
}

bool uxml_writeElement(const uxml_element *e, FILE *out, int depth) {
  if (fprintf(out, "%*s<", 2 * depth, "") < 0 || !uxml_escape(e->name, out)) return false;
  uint32_t nattr = vec_size(e->attributes);
  for (uint32_t i = 0; i < nattr; i++) {
    const uxml_attribute *a = static_cast<const uxml_attribute *>(vec_elementAt(e->attributes, i));
    if (fputs(" ", out) == EOF || !uxml_escape(a->name, out) || fputs("=\"", out) == EOF ||
        !uxml_escape(a->value, out) || fputs("\"", out) == EOF)
      return false;
  }
  uint32_t nchild = vec_size(e->children);
  if (nchild == 0 && e->text[0] == '\0') {
    // Without attributes a blank separates the name from "/": the reader
    // takes "/" for part of a name.
    return fputs(nattr == 0 ? " />\n" : "/>\n", out) != EOF;
  }
  if (fputs(">", out) == EOF || !uxml_escape(e->text, out)) return false;
  if ((depth == 0 || nattr > 0) && fputs("\n", out) == EOF) return false;
  for (uint32_t i = 0; i < nchild; i++) {
    if (!uxml_writeElement(static_cast<const uxml_element *>(vec_elementAt(e->children, i)), out,
                           depth + 1))
      return false;
  }
  if (nattr > 0 && fprintf(out, "%*s", 2 * depth, "") < 0) return false;
  return fputs("</", out) != EOF && uxml_escape(e->name, out) && fputs(">\n", out) != EOF;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

uxml_element *uxml_newElement(const char *name) {
  uxml_element *e = static_cast<uxml_element *>(mem_calloc(sizeof(uxml_element)));
  e->name = uxml_dup(name);
  e->text = uxml_dup("");
  e->children = vec_new();
  e->attributes = vec_new();
  return e;
}

uxml_attribute *uxml_newAttribute(const char *name) {
  uxml_attribute *a = static_cast<uxml_attribute *>(mem_calloc(sizeof(uxml_attribute)));
  a->name = uxml_dup(name);
  a->value = uxml_dup("");
  return a;
}

void uxml_freeElement(uxml_element *element) {
  if (element == nullptr) return;
  free(element->name);
  free(element->text);
  vec_destroy(element->attributes);
  for (uint32_t i = 0; i < vec_size(element->children); i++)
    uxml_freeElement(static_cast<uxml_element *>(vec_elementAt(element->children, i)));
  vec_destroy(element->children);
  free(element);
}

namespace {

void uxml_freeAttributeRecords(uxml_element *element) {
  for (uint32_t i = 0; i < vec_size(element->attributes); i++) {
    auto *a = static_cast<uxml_attribute *>(vec_elementAt(element->attributes, i));
    free(a->name);
    free(a->value);
    free(a);
  }
  for (uint32_t i = 0; i < vec_size(element->children); i++)
    uxml_freeAttributeRecords(static_cast<uxml_element *>(vec_elementAt(element->children, i)));
}

}  // namespace

void uxml_freeDocument(uxml_element *root) {
  if (root == nullptr) return;
  uxml_freeAttributeRecords(root);
  uxml_freeElement(root);
}

const char *uxml_name(const uxml_element *element) { return element->name; }

const char *uxml_name(const uxml_attribute *attribute) { return attribute->name; }

const char *uxml_name(const void *record) {
  // Both records begin with their name.
  return *static_cast<char *const *>(record);
}

const char *uxml_text(const uxml_element *element) { return element->text; }

const char *uxml_text(const uxml_attribute *attribute) { return attribute->value; }

const char *uxml_attrValue(const uxml_attribute *attribute) { return attribute->value; }

void uxml_setText(uxml_element *element, const char *text) {
  char *copy = uxml_dup(text);
  free(element->text);
  element->text = copy;
}

void uxml_setText(uxml_attribute *attribute, const char *value) {
  uxml_setAttrValue(attribute, value);
}

void uxml_setAttrValue(uxml_attribute *attribute, const char *value) {
  char *copy = uxml_dup(value);
  free(attribute->value);
  attribute->value = copy;
}

void uxml_addChild(uxml_element *element, uxml_element *child) {
  vec_add(element->children, child);
}

void uxml_addAttribute(uxml_element *element, uxml_attribute *attribute) {
  vec_add(element->attributes, attribute);
}

vector *uxml_children(const uxml_element *element) {
  vector *v = vec_new();
  vec_addAll(v, element->children);
  return v;
}

vector *uxml_attributes(const uxml_element *element) {
  vector *v = vec_new();
  vec_addAll(v, element->attributes);
  return v;
}

uxml_attribute *uxml_findAttribute(const uxml_element *element, const char *name) {
  for (uint32_t i = 0; i < vec_size(element->attributes); i++) {
    uxml_attribute *a = static_cast<uxml_attribute *>(vec_elementAt(element->attributes, i));
    if (strcmp(a->name, name) == 0) return a;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Document

uxml_element *uxml_read(FILE *stream) {
  static const char declaration[] = "<?xml version=\"1.";
  char line[256];
  if (stream == nullptr || fgets(line, sizeof line, stream) == nullptr) return nullptr;
  if (strncmp(line, declaration, sizeof declaration - 1) != 0) return nullptr;

  uxml_reader r = {};
  r.stream = stream;
  r.buffer = vec_new();
  uxml_element *root = nullptr;
  if (uxml_readChar(&r) == '<') root = uxml_readElement(&r);
  vec_destroy(r.buffer);
  return root;
}

bool uxml_write(const uxml_element *element, FILE *stream) {
  if (fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", stream) == EOF) return false;
  if (!uxml_writeElement(element, stream, 0)) return false;
  // Buffered output fails at the latest when it is flushed.
  return fflush(stream) == 0 && !ferror(stream);
}
