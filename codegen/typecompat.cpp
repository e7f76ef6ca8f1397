// typecompat: when two types are the same type across the modules of a
// program, when a pointer conversion is safe, when two structure
// definitions of different modules are one, and the layout of structures
// and unions.
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "msgids.h"
#include "ptrset.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"

namespace {

// Two missing names count as the same name, and a missing one never equals a present one. The test
// also keeps null away from strcmp.
bool sameText(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

// Works on a copy of the member list, because comparisons recurse and may walk one structure at
// several depths at once. The cursor behind typeFirstMember and typeNextMember belongs to the list
// itself and could not serve two such walks. A type without a member list gives an empty result,
// so callers need no null test.
std::vector<CgSymbol *> membersOf(CgType *t) {
  std::vector<CgSymbol *> out;
  CgType *tt = typeUnqual(t);
  if (tt == nullptr || tt->t_members == nullptr) return out;
  for (uint32_t i = 0; i < vec_size(tt->t_members); ++i)
    out.push_back(static_cast<CgSymbol *>(vec_elementAt(tt->t_members, i)));
  return out;
}

// Pairwise member comparison of two structures in order: bit-field flag,
// width and offset of bit-fields, compatible types; both lists end
// together.
bool membersInOrder(CgType *s1, CgType *s2) {
  std::vector<CgSymbol *> a = membersOf(s1), b = membersOf(s2);
  // Equal counts let one index serve both lists. Member names play no part here, so structures
  // holding int x and int y pass; structMembersEqual is the stricter test that looks at names.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i]->s_isbitfield != b[i]->s_isbitfield) return false;
    if (a[i]->s_isbitfield &&
        (a[i]->s_bitwidth != b[i]->s_bitwidth || a[i]->s_offset != b[i]->s_offset))
      return false;
    if (!typeCompatible(a[i]->s_type, b[i]->s_type)) return false;
  }
  return true;
}

// Union members under the C99 rules: as sets by name.
bool unionMembersAsSets(CgType *s1, CgType *s2) {
  std::vector<CgSymbol *> a = membersOf(s1), b = membersOf(s2);
  std::vector<bool> matched(b.size(), false);
  for (CgSymbol *m : a) {
    for (size_t j = 0; j < b.size(); ++j) {
      if (!sameText(m->s_basename, b[j]->s_basename)) continue;
      // The matched flag stops one member of s2 from answering for two members of s1, so a name
      // that repeats in s1 fails at its second hit.
      if (matched[j] || !typeCompatible(m->s_type, b[j]->s_type)) return false;
      matched[j] = true;
      break;
    }
  }
  return true;
}

bool structsCompatible(CgType *s1, CgType *s2) {
  if ((s1->t_bits & TF_UNION) != (s2->t_bits & TF_UNION)) return false;
  // Size zero means no layout yet, as with the placeholder that fromString makes for a structure
  // it has not met. There are no members to compare, so the tag names decide, and a structure
  // without a tag symbol is refused.
  if (s1->t_size == 0 || s2->t_size == 0) {
    CgSymbol *a = s1->t_tagsym, *b = s2->t_tagsym;
    return a != nullptr && b != nullptr && sameText(a->s_realname, b->s_realname);
  }
  if (typeSize(s1) != typeSize(s2)) return false;
  // A structure under comparison meets itself through a pointer member: the
  // comparison already under way decides.
  if ((s1->t_bits | s2->t_bits) & TF_COMPARING) return true;
  // Both records are marked before the first member is visited and unmarked on the single path
  // out. A mark left behind would make later comparisons of that structure succeed as soon as the
  // sizes agree.
  s1->t_bits |= TF_COMPARING;
  s2->t_bits |= TF_COMPARING;
  bool same = (!cg_run.c90mode && (s1->t_bits & TF_UNION)) ? unionMembersAsSets(s1, s2)
                                                           : membersInOrder(s1, s2);
  s1->t_bits &= ~TF_COMPARING;
  s2->t_bits &= ~TF_COMPARING;
  return same;
}

// Enumerator values are compared by their low 16 bits, so -1 and 0xFFFF both give 65535 and count
// as equal.
uint16_t low16(const CgSymbol *e) { return static_cast<uint16_t>(e->s_absaddr); }

const char *enumeratorName(const CgSymbol *e) {
  return e->s_realname != nullptr ? e->s_realname : e->s_basename;
}

bool enumsCompatible(CgType *e1, CgType *e2) {
  if (typeSize(e1) != typeSize(e2) || e1->t_arith != e2->t_arith) return false;
  std::vector<CgSymbol *> a = membersOf(e1), b = membersOf(e2);
  // In C90 mode the constants must agree in number, order and value, and their names are ignored.
  // Otherwise order is free, but each constant of e1 needs its own partner in e2 with the same
  // name and value.
  if (cg_run.c90mode) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (low16(a[i]) != low16(b[i])) return false;
    return true;
  }
  std::vector<bool> matched(b.size(), false);
  for (CgSymbol *m : a) {
    bool found = false;
    for (size_t j = 0; j < b.size() && !found; ++j) {
      if (matched[j] || !sameText(enumeratorName(m), enumeratorName(b[j]))) continue;
      if (low16(m) != low16(b[j])) continue;
      matched[j] = true;
      found = true;
    }
    if (!found) return false;
  }
  return true;
}

// The number of derived levels (pointer, function, array) below t.
uint32_t derivedLevels(CgType *t) {
  uint32_t n = 0;
  for (CgType *tt = typeUnqual(t);
       tt != nullptr && (tt->t_item == T_PTR || tt->t_item == T_FTN || tt->t_item == T_ARRAY);
       tt = typeUnqual(tt->t_sub))
    ++n;
  return n;
}

// The number of pointer levels at the top of t.
uint32_t pointerLevels(CgType *t) {
  uint32_t n = 0;
  for (CgType *tt = typeUnqual(t); tt != nullptr && tt->t_item == T_PTR; tt = typeUnqual(tt->t_sub))
    ++n;
  return n;
}

// Whether a pointer member points back to its own structure.
bool pointsTo(CgType *member, CgType *structure) {
  CgType *m = typeUnqual(member);
  return m != nullptr && m->t_item == T_PTR && typeUnqual(m->t_sub) == structure;
}

// Here t1 is the target and t2 the source. The target may be a leading part of the source: extra
// members at the end of t2 do no harm, while a t1 that outlasts t2 is refused unless an earlier
// member has settled the answer.
bool structAssignCompatible(CgType *t1, CgType *t2) {
  std::vector<CgSymbol *> a = membersOf(t1), b = membersOf(t2);
  bool result = true, decided = false;
  size_t i = 0;
  // The walk goes on after the answer is decided, because it also links the points of paired
  // pointer members with pointArcTo. Leaving at the first mismatch would lose the arcs of the
  // members that follow.
  for (; i < a.size(); ++i) {
    if (i >= b.size()) {
      if (!decided) result = false;
      decided = true;
      break;
    }
    CgSymbol *m1 = a[i], *m2 = b[i];
    bool p1 = typeIsKind(m1->s_type, T_PTR), p2 = typeIsKind(m2->s_type, T_PTR);
    if (p1 && p2) pointArcTo(symPoint(m2), symPoint(m1), 1);
    if (decided || typeCompatible(m1->s_type, m2->s_type)) continue;
    // Accepts a source that begins with the target structure. If t1 is struct A and t2 starts with
    // a member of type A, the first members do not match, but A against A does, and the conversion
    // is accepted whatever follows.
    if (typeIsKind(m2->s_type, T_STRUCT) && i == 0 && typeAssignCompatible(t1, m2->s_type)) {
      result = true;
      decided = true;
      continue;
    }
    if (typeSize(m1->s_type) != typeSize(m2->s_type)) {
      result = false;
      decided = true;
      continue;
    }
    bool ok;
    if (p1 && !p2) {
      // A member that cannot be dereferenced as far as the pointer member
      // is no safe target for it (not the internal error of typeSub).
      ok = derivedLevels(m2->s_type) >= pointerLevels(m1->s_type) &&
           typeAssignCompatible(m1->s_type, m2->s_type);
    } else if (p1 && p2) {
      // Two list nodes whose next members each point to their own structure are taken as matching.
      // Following those pointers would bring the comparison back to the same two structures
      // without end.
      ok = (pointsTo(m1->s_type, typeUnqual(t1)) && pointsTo(m2->s_type, typeUnqual(t2))) ||
           typeAssignCompatible(m1->s_type, m2->s_type);
    } else {
      ok = typeAssignCompatible(m1->s_type, m2->s_type);
    }
    if (!ok) {
      result = false;
      decided = true;
    }
  }
  return result;
}

// structMembersEqual of nested structures under the comparison mark, so
// that a structure that holds itself (malformed p-code) ends the recursion.
bool nestedMembersEqual(CgType *a, CgType *b) {
  CgType *x = typeUnqual(a), *y = typeUnqual(b);
  // Uses the same mark as structsCompatible, so a structure already being compared at an outer
  // level counts as equal here and the outer comparison gives the verdict.
  if ((x->t_bits | y->t_bits) & TF_COMPARING) return true;
  x->t_bits |= TF_COMPARING;
  y->t_bits |= TF_COMPARING;
  bool equal = structMembersEqual(a, b);
  x->t_bits &= ~TF_COMPARING;
  y->t_bits &= ~TF_COMPARING;
  return equal;
}

}  // namespace

// ---------------------------------------------------------------------------
// Compatibility

bool typeCompatible(CgType *t1, CgType *t2) {
  for (;;) {
    if (t1 == t2) return true;
    if (t1 == nullptr || t2 == nullptr) return false;
    bool q1 = t1->t_item == T_QUAL, q2 = t2->t_item == T_QUAL;
    if (!q1 && !q2) {
      if (t1->t_item != t2->t_item) return false;
      switch (t1->t_item) {
        case T_PTR:
          break;
        case T_FTN:
          // Parameters are compared when both sides have a prototype. If either lacks one, the
          // return types alone decide, on the next turn of the loop.
          if (!((t1->t_bits | t2->t_bits) & TF_NO_PROTO)) {
            if (!typeParamsCompatible(t1, t2)) return false;
            if (((t1->t_bits ^ t2->t_bits) & (TF_VARIADIC | TF_FTN_F)) && t1->t_dim != t2->t_dim)
              return false;
          }
          break;
        case T_ARRAY:
          // A dimension of 0 stands for an unknown length and matches any other, so int[] agrees
          // with int[4] while int[3] does not.
          if (t1->t_dim != 0 && t2->t_dim != 0 && t1->t_dim != t2->t_dim) return false;
          break;
        case T_BASIC:
          return t1->t_arith == t2->t_arith && t1->t_size == t2->t_size;
        case T_STRUCT:
          return structsCompatible(t1, t2);
        case T_ENUM:
          return enumsCompatible(t1, t2);
        default:
          return false;
      }
      t1 = t1->t_sub;
      t2 = t2->t_sub;
      continue;
    }
    if (q1 && q2) {
      if (t1->t_qual != t2->t_qual) return false;
      t1 = t1->t_sub;
      t2 = t2->t_sub;
      continue;
    }
    // One side is qualified and the other is not. This passes for a structure against its volatile
    // form when one of the two records has TF_HAS_PTR set; any other one-sided qualifier makes the
    // types differ.
    CgType *wrapper = q1 ? t1 : t2, *other = q1 ? t2 : t1;
    if (other->t_item != T_STRUCT) return false;
    CgType *base = wrapper->t_sub;
    if (!(wrapper->t_qual & QUAL_VOLATILE)) return false;
    if (!((t1->t_bits | t2->t_bits) & TF_HAS_PTR)) return false;
    if (base == nullptr || base->t_item != T_STRUCT) return false;
    return structsCompatible(base, other);
  }
}

bool typeParamsCompatible(CgType *f1, CgType *f2) {
  uint32_t n1 = f1->t_members != nullptr ? vec_size(f1->t_members) : 0;
  uint32_t n2 = f2->t_members != nullptr ? vec_size(f2->t_members) : 0;
  if (n1 != n2) return false;
  for (uint32_t i = 0; i < n1; ++i)
    if (!typeCompatible(static_cast<CgType *>(vec_elementAt(f1->t_members, i)),
                        static_cast<CgType *>(vec_elementAt(f2->t_members, i))))
      return false;
  return true;
}

// Strips one level from t2 for each pointer level of t1 and compares what is left, ignoring
// qualifiers. A t2 that runs out of levels makes typeSub raise its alert and return void, so
// structAssignCompatible counts the levels before it calls this with a member that is no pointer.
bool typeAssignCompatible(CgType *t1, CgType *t2) {
  while (typeIsKind(t1, T_PTR)) {
    t1 = typeUnqual(t1)->t_sub;
    t2 = typeSub(t2);
  }
  t1 = typeUnqual(t1);
  t2 = typeUnqual(t2);
  if (t1 == t2) return true;
  if (t1 == nullptr || t2 == nullptr) return false;
  if (t1->t_item == T_FTN) {
    if (t2->t_item == T_FTN) return true;
    if (t2->t_item == T_STRUCT) return false;
  } else if (t1->t_item == T_STRUCT) {
    return structAssignCompatible(t1, t2);
  } else if (t2->t_item == T_STRUCT) {
    return false;
  }
  // Size and arithmetic class decide here. Since typeArith calls a pointer unsigned, a 2-byte
  // unsigned target accepts a 2-byte pointer.
  return typeSize(t1) == typeSize(t2) && typeArith(t1) == typeArith(t2);
}

void typeCheckPtrConversion(CgType *to, CgType *from) {
  // The check has an effect besides the alert: for structures, typeAssignCompatible adds arcs to
  // the pointer graph. Neither happens once the graph is complete.
  if (cg_points.pointGraphCompleted || !cg_run.convWarnings) return;
  if (typeAssignCompatible(to, from)) return;
  // typeString builds each text in one shared buffer, so the first must be copied before the
  // second call overwrites it.
  std::string toText = typeString(to);
  std::string fromText = typeString(from);
  alert_msg(msg::unsafe_pointer_conversion, toText.c_str(), fromText.c_str());
}

bool typePtrQualsMatch(CgType *t1, CgType *t2) {
  if (t1 == t2) return true;
  DB_ASSERT(t1 != NULL && t1->t_item == T_PTR && t2 != NULL && t2->t_item == T_PTR);
  if (t1 == nullptr || t2 == nullptr) return false;
  CgType *a = t1->t_sub, *b = t2->t_sub;
  while (a != nullptr && a->t_item == T_ARRAY) a = a->t_sub;
  while (b != nullptr && b->t_item == T_ARRAY) b = b->t_sub;
  if (a == nullptr || b == nullptr) return false;
  // What the pointers lead to, below any arrays, must carry identical qualifier bits or none on
  // either side. The types underneath are not compared, except that a function needs a function.
  switch (a->t_item) {
    case T_PTR:
    case T_ARRAY:
    case T_BASIC:
    case T_STRUCT:
    case T_ENUM:
      return b->t_item != T_QUAL;
    case T_QUAL:
      return b->t_item == T_QUAL && b->t_qual == a->t_qual;
    case T_FTN:
      return b->t_item == T_FTN;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// The structure-definition table

uint32_t structDefHash(const void *key) {
  const CgSymbol *tag = static_cast<const CgSymbol *>(key);
  uint32_t h = 0;
  if (tag->s_realname != nullptr)
    for (const char *p = tag->s_realname; *p != '\0'; ++p)
      h = static_cast<uint32_t>(static_cast<unsigned char>(*p)) + 2 * h;
  for (CgSymbol *m : membersOf(tag->s_type))
    if (m->s_realname != nullptr)
      h = static_cast<uint32_t>(static_cast<unsigned char>(m->s_realname[0])) + 2 * h;
  return h;
}

// Returns 0 for equal and 1 for different, with no ordering, so it suits a hash lookup and not a
// sort. The last step is needed because typeCompatible ignores the member names of structures.
int structDefCompare(const void *a, const void *b) {
  const CgSymbol *t1 = static_cast<const CgSymbol *>(a), *t2 = static_cast<const CgSymbol *>(b);
  if (!sameText(t1->s_realname, t2->s_realname)) return 1;
  if (!typeCompatible(t1->s_type, t2->s_type)) return 1;
  if (typeMemberCount(t1->s_type) != typeMemberCount(t2->s_type)) return 1;
  return structMembersEqual(t1->s_type, t2->s_type) ? 0 : 1;
}

bool structMembersEqual(CgType *t1, CgType *t2) {
  if (typeSameStruct(t1, t2)) return true;
  std::vector<CgSymbol *> a = membersOf(t1), b = membersOf(t2);
  // Compares the part both lists share and leaves the length test to the end, so the index stays
  // inside the shorter list.
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    CgSymbol *m1 = a[i], *m2 = b[i];
    if (!sameText(m1->s_realname, m2->s_realname)) return false;
    if (m1->s_isbitfield != m2->s_isbitfield) return false;
    if (m1->s_isbitfield && (m1->s_bitwidth != m2->s_bitwidth || m1->s_offset != m2->s_offset))
      return false;
    if (!typeCompatible(m1->s_type, m2->s_type)) return false;
    if (typeIsKind(m1->s_type, T_STRUCT)) {
      if (typeMemberCount(m1->s_type) != typeMemberCount(m2->s_type)) return false;
      if (!nestedMembersEqual(m1->s_type, m2->s_type)) return false;
    }
  }
  return a.size() == b.size();
}

// ---------------------------------------------------------------------------
// Layout

bool typeLayoutStruct(CgType *t) {
  CgType *st = typeUnqual(t);
  DB_ASSERT(st != NULL && st->t_item == T_STRUCT);
  if (st == nullptr || st->t_item != T_STRUCT) return false;
  uint32_t oldSize = st->t_size;
  std::vector<CgSymbol *> members = membersOf(st);
  for (CgSymbol *m : members) m->s_flags |= SF_MEMBER;
  uint32_t maxMask = cg_spaces.maxAlignMask;
  uint32_t size = 0;
  if (st->t_bits & TF_UNION) {
    for (CgSymbol *m : members) {
      m->s_offset = 0;
      uint32_t s = typeSize(m->s_type);
      if (s > size) size = s;
    }
  } else {
    uint32_t offset = 0, pending = 0;
    for (CgSymbol *m : members) {
      uint32_t mask = typeAlignMask(m->s_type);
      if (mask > maxMask) mask = maxMask;
      // Alignment masks are the alignment less one: offset 5 with mask 3 becomes 8, and with mask
      // 0 stays 5.
      offset = ((offset + mask) & ~mask) & 0xFFFF;
      m->s_offset = static_cast<int16_t>(offset);
      if (!m->s_isbitfield) {
        if (pending != 0) m->s_offset = static_cast<int16_t>(++offset);
        if (m->s_point != nullptr && typeIsKind(typeFtnArrayBase(m->s_type), T_PTR)) {
          if (m->s_point->p_sym == nullptr) m->s_point->p_sym = m;
          // The pointer's final size must be in the type before typeSize is added to the offset
          // below, or the following members would be placed by the old size.
          if (cg_points.pointGraphCompleted) m->s_type = typeSizedForPoint(m->s_type, m->s_point);
        }
        pending = 0;
        offset += typeSize(m->s_type);
        continue;
      }
      uint32_t w = m->s_bitwidth;
      if (w > 8) alert_msg(msg::bitfield_too_large_bits, static_cast<int>(w));
      uint32_t start = pending;
      // Bit-fields share a byte while they fit. Widths 3, 4 and 2 start at bits 0 and 3 of byte 0,
      // then at bit 0 of byte 1, because 7 + 2 exceeds 8; the size before rounding is 2. A width
      // of 0 closes a partly filled byte.
      if (pending != 0 && (pending + w > 8 || w == 0)) {
        m->s_offset = static_cast<int16_t>(++offset);
        start = 0;
      }
      m->s_bitoff = static_cast<uint16_t>(start);
      pending = start + w;
      if (pending >= 8) {
        ++offset;
        pending = 0;
      }
    }
    // A last byte that bit-fields fill only in part has not been counted in offset yet.
    size = offset + (pending != 0 ? 1 : 0);
    size = (size + maxMask) & ~maxMask;
  }
  st->t_size = size;
  st->t_align = 0;
  return size != oldSize;
}

// Averages recursively over nested structures and keeps the result in t_avgsize, so a later change
// of layout does not alter it. The result is never 0.
uint32_t typeAvgMemberSize(CgType *t) {
  while (t != nullptr && (t->t_item == T_ARRAY || t->t_item == T_QUAL)) t = t->t_sub;
  if (t == nullptr) return 1;
  if (t->t_avgsize != 0) return t->t_avgsize;
  if (t->t_item == T_STRUCT) {
    std::vector<CgSymbol *> members = membersOf(t);
    // Provisional while the members are summed: a structure that holds
    // itself (malformed p-code) counts 1 for itself.
    t->t_avgsize = 1;
    if (members.empty()) return 1;
    uint32_t sum = 0;
    for (CgSymbol *m : members) sum += typeAvgMemberSize(m->s_type);
    uint32_t n = static_cast<uint32_t>(members.size());
    // Adding n / 2 rounds to the nearest whole number: members of 1, 2 and 2 bytes give (5 + 1) /
    // 3 = 2.
    uint32_t avg = (sum + n / 2) / n;
    return t->t_avgsize = avg != 0 ? avg : 1;
  }
  uint32_t s = typeSize(t);
  return s != 0 ? s : 1;
}
