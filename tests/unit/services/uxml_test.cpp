// The XML document model: what the reader accepts and how, what the writer
// writes, and that the writer's output reads back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "uxml2.h"
#include "vector.h"

namespace {

// name[attr=value]...{text}(child,child)
std::string dump(const uxml_element *e) {
  // The string is built depth first: name, attributes in order, text, then the children by
  // recursion. An element without children gets no parentheses, so a leaf a with k=v and no text
  // gives a[k=v]{}.
  std::string s = uxml_name(e);
  // This vector and the one of the children are copies made for the caller, so both are destroyed
  // here. The records they point to are still in use by the tree and must not be freed.
  vector *attrs = uxml_attributes(e);
  for (uint32_t i = 0; i < vec_size(attrs); i++) {
    auto *a = static_cast<uxml_attribute *>(vec_elementAt(attrs, i));
    s += std::string("[") + uxml_name(a) + "=" + uxml_attrValue(a) + "]";
  }
  vec_destroy(attrs);
  s += std::string("{") + uxml_text(e) + "}";
  vector *kids = uxml_children(e);
  if (vec_size(kids) > 0) {
    s += "(";
    for (uint32_t i = 0; i < vec_size(kids); i++) {
      if (i > 0) s += ",";
      s += dump(static_cast<uxml_element *>(vec_elementAt(kids, i)));
    }
    s += ")";
  }
  vec_destroy(kids);
  return s;
}

// The rewind puts the position back at the first byte and also makes the switch from writing to
// reading that C requires on one stream. The caller closes the stream, which deletes the temporary
// file.
FILE *streamOf(const std::string &text) {
  FILE *f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  return f;
}

// The dump of the document read from text, or "NULL" when it is rejected.
std::string readDoc(const std::string &text) {
  FILE *f = streamOf(text);
  uxml_element *root = uxml_read(f);
  // The stream is closed before the tree is dumped, so names, values and texts must not depend on
  // the file still being open.
  fclose(f);
  if (root == nullptr) return "NULL";
  std::string s = dump(root);
  uxml_freeElement(root);
  return s;
}

std::string written(const uxml_element *root) {
  FILE *f = tmpfile();
  EXPECT_TRUE(uxml_write(root, f));
  // The file started empty, so the position after the write is the length of the output. It has to
  // be taken before the rewind sets it back to 0.
  long n = ftell(f);
  rewind(f);
  std::string s(static_cast<size_t>(n), '\0');
  EXPECT_EQ(fread(s.data(), 1, s.size(), f), s.size());
  fclose(f);
  return s;
}

const std::string decl = "<?xml version=\"1.0\"?>\n";

struct ReadCase {
  const char *label;
  std::string input;
  std::string expected;
};

TEST(UxmlRead, AcceptedSubset) {
  // Some rows pin down less obvious rules. References are decoded once, so &amp;amp; gives &amp;
  // and not a bare ampersand. An unknown reference becomes ~; with no semicolon in reach, the ten
  // characters a to j are dropped with it and kl stays as text. Text on both sides of a child is
  // joined, so x and y give xy.
  const ReadCase cases[] = {
      {"plain", decl + "<r><a x=\"1\">t</a></r>", "r{}(a[x=1]{t})"},
      {"start-tag name ending in /", decl + "<r/ >", "NULL"},
      {"version 1.1 declaration", "<?xml version=\"1.1\" encoding=\"x\"?>\n<r />", "r{}"},
      {"version 2 declaration", "<?xml version=\"2.0\"?>\n<r />", "NULL"},
      {"no declaration", "<r />", "NULL"},
      {"blank line before the root", decl + "\n<r />", "NULL"},
      {"blank before the root", decl + " <r />", "NULL"},
      {"comment before the root", decl + "<!-- c --><r />", "r{}"},
      {"two comments in a row", decl + "<!-- a --><!-- b --><r />", "NULL"},
      {"comment in content", decl + "<r>a<!-- <b> -->b</r>", "r{ab}"},
      {"empty element without blank", decl + "<r><a/></r>", "NULL"},
      {"empty element with blank", decl + "<r><a /></r>", "r{}(a{})"},
      {"empty element with attribute", decl + "<r><a k='v'/></r>", "r{}(a[k=v]{})"},
      {"blank before end-tag >", decl + "<r>x</r >", "NULL"},
      {"blank before end-tag name", decl + "<r>x</ r>", "r{x}"},
      {"blank before start-tag >", decl + "<r >x</r>", "r{x}"},
      {"end tag of another name", decl + "<r>x</s>", "NULL"},
      {"attribute without value", decl + "<r a b=\"2\"></r>", "r[a=][b=2]{}"},
      {"quotes inside other quotes", decl + "<r a='say \"hi\"' b=\"it's\"></r>",
       "r[a=say \"hi\"][b=it's]{}"},
      {"blank between = and quote", decl + "<r a= \"1\"></r>", "NULL"},
      {"unquoted value", decl + "<r a=1></r>", "NULL"},
      {"attributes of one name stay in order", decl + "<r a=\"1\" a=\"2\"></r>", "r[a=1][a=2]{}"},
      {"text around a child", decl + "<r>x<c />y</r>", "r{xy}(c{})"},
      {"blank text", decl + "<r>  \n\t <c>\n</c>\n </r>", "r{}(c{})"},
      {"text trimmed at both ends", decl + "<r>\n  a b \n</r>", "r{a b}"},
      {"entities", decl + "<r v=\"&lt;&quot;&amp;\">&gt;&apos;&amp;amp;</r>", "r[v=<\"&]{>'&amp;}"},
      {"unknown and numeric references", decl + "<r>a&nbsp;b&#65;c</r>", "r{a~b~c}"},
      {"reference without ; in 10", decl + "<r>&abcdefghijkl</r>", "r{~kl}"},
      {"input ends inside the root", decl + "<r><a>t</a>", "NULL"},
      {"input ends inside a comment", decl + "<r><!-- ", "NULL"},
      {"input ends inside a value", decl + "<r a=\"1", "NULL"},
      {"whatever follows the root is not read", decl + "<r /><<<", "r{}"},
      {"nested", decl + "<a><b><c k=\"1\">x</c></b><d /></a>", "a{}(b{}(c[k=1]{x}),d{})"},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(readDoc(c.input), c.expected);
  }
}

// The tree mixes what the writer has to tell apart: an element with both text and children,
// childless elements with and without an attribute, and characters that need escaping. The caller
// frees the root.
uxml_element *sampleTree() {
  uxml_element *root = uxml_newElement("devices");
  uxml_attribute *ver = uxml_newAttribute("version");
  uxml_setAttrValue(ver, "1 & \"2\"");
  uxml_addAttribute(root, ver);
  uxml_element *family = uxml_newElement("family");
  uxml_setText(family, "kor<18>");
  uxml_element *dev = uxml_newElement("device");
  uxml_attribute *name = uxml_newAttribute("name");
  uxml_setAttrValue(name, "18f1'2");
  uxml_addAttribute(dev, name);
  uxml_addChild(family, dev);
  uxml_addChild(family, uxml_newElement("empty"));
  uxml_addChild(root, family);
  uxml_element *leaf = uxml_newElement("leaf");
  uxml_setText(leaf, "t");
  uxml_addChild(root, leaf);
  return root;
}

TEST(UxmlWrite, LayoutAndEscaping) {
  uxml_element *root = sampleTree();
  // Of the special characters here, the apostrophe alone stays as it is. An empty element without
  // attributes is written with a blank before the slash, because the reader rejects <a/>; after a
  // quoted value no blank is needed. Text follows its start tag directly, which is why the first
  // child of family shares its line.
  EXPECT_EQ(written(root),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<devices version=\"1 &amp; &quot;2&quot;\">\n"
            "  <family>kor&lt;18&gt;"
            "    <device name=\"18f1'2\"/>\n"
            "    <empty />\n"
            "</family>\n"
            "  <leaf>t</leaf>\n"
            "</devices>\n");
  uxml_freeElement(root);

  uxml_element *lone = uxml_newElement("r");
  EXPECT_EQ(written(lone), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r />\n");
  uxml_setText(lone, "x");
  // A root with text gets a newline before its end tag, unlike the nested leaf above. The reader
  // trims it off again.
  EXPECT_EQ(written(lone), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>x\n</r>\n");
  uxml_freeElement(lone);
}

TEST(UxmlWrite, OutputReadsBack) {
  uxml_element *root = sampleTree();
  std::string text = written(root);
  // Comparing dumps rather than files ignores the layout: the indentation the writer adds inside
  // family ends up at the end of its text, where the reader trims it.
  EXPECT_EQ(readDoc(text), dump(root));
  uxml_freeElement(root);
}

TEST(UxmlWrite, FailedWriteIsReported) {
  FILE *full = fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  uxml_element *root = sampleTree();
  // Output this short can sit in the stdio buffer, so the error may not appear until the buffer is
  // flushed. The writer has to notice it before it returns, not leave it to fclose.
  EXPECT_FALSE(uxml_write(root, full));
  fclose(full);
  uxml_freeElement(root);
}

TEST(UxmlModel, Attributes) {
  uxml_element *e = uxml_newElement("e");
  uxml_attribute *a1 = uxml_newAttribute("Name");
  uxml_attribute *a2 = uxml_newAttribute("name");
  uxml_attribute *a3 = uxml_newAttribute("name");
  uxml_setAttrValue(a2, "second");
  uxml_addAttribute(e, a1);
  uxml_addAttribute(e, a2);
  uxml_addAttribute(e, a3);
  EXPECT_EQ(uxml_findAttribute(e, "name"), a2);  // exact, first match
  EXPECT_EQ(uxml_findAttribute(e, "NAME"), nullptr);
  // A value that was never set reads as an empty string, not as null.
  EXPECT_STREQ(uxml_attrValue(a1), "");
  EXPECT_STREQ(uxml_text(a2), "second");
  // Even with the type erased, uxml_name finds the name of both kinds of record.
  EXPECT_STREQ(uxml_name(static_cast<const void *>(a2)), "name");
  EXPECT_STREQ(uxml_name(static_cast<const void *>(e)), "e");

  // The vectors handed out are copies.
  vector *v = uxml_attributes(e);
  // Emptying the copy must not detach anything from the element, which the lookup after it checks.
  vec_removeAll(v);
  vec_destroy(v);
  EXPECT_EQ(uxml_findAttribute(e, "Name"), a1);

  // Attribute records outlive their element.
  uxml_freeElement(e);
  EXPECT_STREQ(uxml_attrValue(a2), "second");
}

}  // namespace
