"""The mutant maker of scripts/mutate.sh: which mutants a source gets, and ids that
stay when other lines change."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import mutants  # noqa: E402

TREE = os.path.join(os.path.dirname(__file__), "..", "..")

SOURCE = r'''#include <stdio.h> /* a < b */
#define LIMIT (1 + 2)
static_assert(sizeof(int) >= 4, "int < 4");
// if (a < b) return 1;
/* x == y && z */
template <class T, int N = 3>
struct box : base<N + 1> {
  box(box &&other) noexcept;
};
int f(int a, int b) {
  const char *s = "a < b || c";
  char c = '<';
  if (a < b && b != 0) return SQL_OK;
  while (a) a--;
  g(a, 7);
  return a > 1 ? SQL_ERR_INTERNAL : b;
}
'''


def made(src):
    return {(m.op, m.orig, m.mut) for m in mutants.mutants_of(src, TREE)}


class MutantsTest(unittest.TestCase):
    def test_each_operator_on_code_only(self):
        got = made(SOURCE)
        expected = {
            ("ror", "<", "<="), ("ror", "<", ">"), ("ror", "!=", "=="), ("ror", ">", ">="),
            ("ror", ">", "<"), ("lit", "0", "1"), ("lit", "0", "-1"), ("lit", "7", "8"),
            ("lit", "7", "6"), ("lit", "1", "0"), ("lit", "1", "2"), ("lor", "&&", "||"),
            ("neg", "if", "!"), ("neg", "while", "!"), ("neg", "?", "!"),
            ("del", "return", "{}"), ("del", "assign", "{}"), ("del", "call", "{}"),
            ("sts", "SQL_OK", "SQL_ERR_INTERNAL"), ("sts", "SQL_ERR_INTERNAL", "SQL_OK"),
        }
        self.assertTrue(expected <= got, expected - got)
        # Nothing of the comments, literals, directives, static_assert, template
        # arguments or the rvalue reference.
        for op, orig, _ in got:
            self.assertNotIn(orig, ("2", "3", "4", "||", "=="), (op, orig))
        self.assertFalse(any(op == "ror" and orig == ">=" for op, orig, _ in got))
        ms = mutants.mutants_of(SOURCE, TREE)
        self.assertEqual([m.line for m in ms if m.op == "lor"], [13])
        self.assertEqual(sorted({m.line for m in ms if m.op == "ror"}), [13, 16])

    def test_ids_stay_when_other_lines_change(self):
        before = {m.id: m.line for m in mutants.mutants_of(SOURCE, TREE)}
        edited = SOURCE.replace("int f(int a, int b) {", "int f(int a, int b) {\n  h();\n")
        after = {m.id: m.line for m in mutants.mutants_of(edited, TREE)}
        self.assertTrue(set(before) <= set(after))
        self.assertTrue(any(after[i] != line for i, line in before.items()))

    def test_equal_lines_have_ids_of_their_own(self):
        src = "int f(int a) {\n  g(a);\n  g(a);\n  return a;\n}\n"
        ids = [m.id for m in mutants.mutants_of(src, TREE) if m.op == "del" and m.orig == "call"]
        self.assertEqual(len(ids), 2)
        self.assertEqual(len(set(ids)), 2)

    def test_deletions_keep_the_lines(self):
        src = "int f(int a) {\n  g(a,\n    a);\n  return a;\n}\n"
        for m in mutants.mutants_of(src, TREE):
            out = src[:m.start] + m.repl + src[m.end:]
            self.assertEqual(out.count("\n"), src.count("\n"), m.id)


if __name__ == "__main__":
    unittest.main()
