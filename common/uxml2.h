// uxml2: a small XML document model with its reader and writer.
//
// A document is a tree of elements; each element has a name, one text (all
// character data outside its children, joined and trimmed), its children and
// its attributes, both in document order.  The reader accepts a plain subset
// of XML (no namespaces, DTD, CDATA or processing instructions; bytes only)
// and reports nothing: input it does not accept yields NULL.  The writer uses
// a fixed indentation of two blanks per level.
#ifndef ZV_UXML2_H
#define ZV_UXML2_H

#include <cstdio>

struct vector;

struct uxml_element {
  char *name;          // owned
  char *text;          // owned; "" when the element has no text
  vector *children;    // of uxml_element, owned, in document order
  vector *attributes;  // of uxml_attribute, owned, in document order
};

struct uxml_attribute {
  char *name;   // owned
  char *value;  // owned; "" when none was given
};

// Reader state: the stream, one character of look-ahead (0 when none is
// held, -1 at the end of the input) and the buffer for the name or value
// being collected (a vector of characters).
struct uxml_reader {
  FILE *stream;
  int lookahead;
  vector *buffer;
  // Characters examined after "<" that did not begin a comment and wait
  // to be read again (newest last).
  int pushback[3];
  int pushed;
};

uxml_element *uxml_newElement(const char *name);
uxml_attribute *uxml_newAttribute(const char *name);

// Frees the element's name and text, its attribute vector and, recursively,
// its children.  The attribute records are not freed: names and values taken
// from them stay valid.
void uxml_freeElement(uxml_element *element);

// Frees a whole document: every element as uxml_freeElement does, and the
// attribute records with their names and values, for a caller that keeps
// nothing of it.
void uxml_freeDocument(uxml_element *root);

// The name of an element or of an attribute (both records begin with it).
const char *uxml_name(const uxml_element *element);
const char *uxml_name(const uxml_attribute *attribute);
const char *uxml_name(const void *record);

// The text of an element; given an attribute, its value.
const char *uxml_text(const uxml_element *element);
const char *uxml_text(const uxml_attribute *attribute);
const char *uxml_attrValue(const uxml_attribute *attribute);

// The text or value becomes a copy of the argument (NULL counts as "").
void uxml_setText(uxml_element *element, const char *text);
void uxml_setText(uxml_attribute *attribute, const char *value);
void uxml_setAttrValue(uxml_attribute *attribute, const char *value);

// Append; the element owns the child or attribute from then on.
void uxml_addChild(uxml_element *element, uxml_element *child);
void uxml_addAttribute(uxml_element *element, uxml_attribute *attribute);

// New vectors holding the children / attributes; the caller destroys the
// vector (vec_destroy), not its elements.
vector *uxml_children(const uxml_element *element);
vector *uxml_attributes(const uxml_element *element);

// The first attribute whose name equals `name` exactly, or NULL.
uxml_attribute *uxml_findAttribute(const uxml_element *element, const char *name);

// Reads a document from an open stream: the root element, or NULL when the
// input is not accepted.  The first line must begin with
// "<?xml version=\"1." and the root's start tag must begin the second line.
uxml_element *uxml_read(FILE *stream);

// Writes the declaration line and the tree; true when every write succeeded.
bool uxml_write(const uxml_element *element, FILE *stream);

#endif
