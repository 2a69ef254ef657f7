#!/usr/bin/env python3
"""Single-point mutants of C and C++ sources, each built and run against the CTest
suite (scripts/mutate.sh is the command; its header describes the use).

A mutant is one small change of one token or statement:
  ror   a relational operator swapped: < <= > >= by its boundary and its mirror,
        == and != by each other
  lit   an integer literal moved by one (so `+ 1` becomes `+ 0` and `+ 2`)
  lor   && and || exchanged
  neg   the condition of an if, a while or a ternary negated
  del   a call, an assignment or a return statement deleted
  sts   a status constant exchanged: SQL_OK by an error, an error by SQL_OK and by
        the next error
None is made inside comments, string or character literals, preprocessor lines,
static_assert, attributes, template argument lists or operator names.

A mutant's id is `HASH[.DUP]:OP:ORIG@K:MUT`: HASH is taken from the text of its line
(so edits elsewhere leave it alone), DUP counts earlier lines of the same text, K
numbers the occurrences of ORIG on the line. Equivalent mutants are listed in
scripts/mutants/<basename>.equivalent, one per line: the id, then the reason.
"""

import argparse
import hashlib
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# ---- Tokens ------------------------------------------------------------------------

PUNCT = sorted(
    """>>= <<= <=> ->* ... -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= ::
    .* ## { } [ ] ( ) ; : , ? ~ ! + - * / % ^ & | = < > . #""".split(),
    key=len,
    reverse=True,
)
ASSIGN = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
RELATIONAL = {"<", "<=", ">", ">=", "==", "!="}
ROR = {
    "<": ["<=", ">"],
    "<=": ["<", ">="],
    ">": [">=", "<"],
    ">=": [">", "<="],
    "==": ["!="],
    "!=": ["=="],
}
NOT_STATEMENT = set(
    """if for while switch case default do else break continue goto typedef using
    namespace struct class union enum template static_assert static const constexpr
    extern inline auto volatile register unsigned signed int char long short bool
    float double void friend public private protected typename delete new throw try
    catch operator explicit virtual""".split()
)
NUMBER = re.compile(r"\.?\d(?:[eEpP][+-]|[\w.'])*")
IDENT = re.compile(r"[A-Za-z_]\w*")
INTEGER = re.compile(r"(0[xX][0-9a-fA-F]+|0[bB][01]+|\d+)([uUlL]*)$")


class Tok:
    __slots__ = ("kind", "text", "start", "end", "line")

    def __init__(self, kind, text, start, end, line):
        self.kind, self.text, self.start, self.end, self.line = kind, text, start, end, line


def tokenize(src):
    """The code tokens of a source (kinds: id, num, punct); comments, literals and
    preprocessor lines are left out, string literals kept as kind str."""
    toks, i, n, line = [], 0, len(src), 1
    at_line_start = True
    while i < n:
        c = src[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "\\" and src.startswith("\\\n", i):
            i += 2
            line += 1
            continue
        if src.startswith("//", i):
            while i < n and src[i] != "\n":
                i += 2 if src.startswith("\\\n", i) else 1
            continue
        if src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += src.count("\n", i, j)
            i = j
            continue
        if c == "#" and at_line_start:
            # A directive runs to the end of its logical line; its comments too.
            while i < n and src[i] != "\n":
                if src.startswith("\\\n", i):
                    line += 1
                    i += 2
                elif src.startswith("/*", i):
                    j = src.find("*/", i + 2)
                    j = n if j < 0 else j + 2
                    line += src.count("\n", i, j)
                    i = j
                else:
                    i += 1
            continue
        at_line_start = False
        m = re.compile(r'(?:u8|[uUL])?R"([^(\s]*)\(').match(src, i)
        if m:
            j = src.find(")" + m.group(1) + '"', m.end())
            j = n if j < 0 else j + len(m.group(1)) + 2
            toks.append(Tok("str", src[i:j], i, j, line))
            line += src.count("\n", i, j)
            i = j
            continue
        m = re.compile(r"(?:u8|[uUL])?(['\"])").match(src, i)
        if m and (c in "'\"" or not IDENT.match(src, i + len(m.group(0)) - 1)):
            q, j = m.group(1), m.end()
            while j < n and src[j] != q:
                j += 2 if src[j] == "\\" else 1
            j += 1
            toks.append(Tok("str", src[i:j], i, j, line))
            i = j
            continue
        m = IDENT.match(src, i)
        if m:
            toks.append(Tok("id", m.group(0), i, m.end(), line))
            i = m.end()
            continue
        m = NUMBER.match(src, i)
        if m:
            toks.append(Tok("num", m.group(0), i, m.end(), line))
            i = m.end()
            continue
        for p in PUNCT:
            if src.startswith(p, i):
                toks.append(Tok("punct", p, i, i + len(p), line))
                i += len(p)
                break
        else:
            i += 1
    return toks


# ---- Structure ---------------------------------------------------------------------


def matching(toks, i):
    """The index of the bracket that closes toks[i]."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    open_, close, depth = toks[i].text, pairs[toks[i].text], 0
    for j in range(i, len(toks)):
        if toks[j].text == open_:
            depth += 1
        elif toks[j].text == close:
            depth -= 1
            if depth == 0:
                return j
    return len(toks) - 1


TEMPLATE_OK = {"::", ",", "*", "&", "(", ")", "[", "]", "<", ">", ">>", "...", "+", "-"}


def template_close(toks, i):
    """When toks[i] (a <) opens a template argument list, the index of the token that
    closes it; None when it is a comparison."""
    prev = toks[i - 1] if i else None
    if prev is None or prev.kind != "id":
        return None
    if prev.text == "operator":
        return i
    depth, paren = 0, 0
    for j in range(i, min(len(toks), i + 64)):
        t = toks[j]
        if t.kind == "str" or (t.kind == "punct" and t.text not in TEMPLATE_OK):
            return None
        if t.text == "(":
            paren += 1
        elif t.text == ")":
            paren -= 1
            if paren < 0:
                return None
        elif t.text == "<":
            depth += 1
        elif t.text in (">", ">>"):
            depth -= len(t.text)
            if depth <= 0:
                return j
    return None


def protected_spans(toks):
    """Token index ranges where no mutant is made: static_assert, attributes,
    alignas, template argument lists, operator names, decltype and sizeof of types."""
    spans, i = [], 0
    while i < len(toks):
        t = toks[i]
        nxt = toks[i + 1].text if i + 1 < len(toks) else ""
        if t.kind == "id" and t.text in ("static_assert", "__attribute__", "alignas",
                                         "__declspec", "decltype") and nxt == "(":
            j = matching(toks, i + 1)
            spans.append((i, j))
        elif t.text == "[" and nxt == "[":
            j = matching(toks, i)
            spans.append((i, j))
        elif t.text == "operator":
            spans.append((i, i + 1))
        elif t.text == "template" and nxt == "<":
            depth, j = 0, i + 1
            while j < len(toks) and toks[j].text not in ("{", ";"):
                if toks[j].text == "(":
                    j = matching(toks, j)
                elif toks[j].text == "<":
                    depth += 1
                elif toks[j].text in (">", ">>"):
                    depth -= len(toks[j].text)
                    if depth <= 0:
                        break
                j += 1
            spans.append((i, j))
        elif t.text == "<":
            j = template_close(toks, i)
            if j is not None:
                spans.append((i, j))
        i += 1
    mask = [False] * len(toks)
    for a, b in spans:
        for k in range(a, min(b + 1, len(toks))):
            mask[k] = True
    return mask


def brace_kinds(toks):
    """For each {, whether it opens code (a function body or a block in one) or
    something else (a class, a namespace, an initialiser)."""
    kinds, stack, since = {}, [], 0  # since: the token after the last boundary
    for i, t in enumerate(toks):
        if t.text == "{":
            inside_code = bool(stack) and stack[-1] == "code"
            prev = toks[i - 1].text if i else ""
            head = [x.text for x in toks[since:i]]
            if prev in ("=", ",", "(", "return", "[") or (inside_code and toks[i - 1].kind == "id"
                                                           and prev not in ("else", "do", "try")):
                kind = "init"
            elif inside_code:
                kind = "code"
            elif any(w in head for w in ("class", "struct", "union", "enum")) and "(" not in head:
                kind = "class"
            elif "namespace" in head or "extern" in head and prev not in (")",):
                kind = "other"
            elif "(" in head:
                kind = "code"
            else:
                kind = "init"
            kinds[i] = kind
            stack.append(kind)
            since = i + 1
        elif t.text == "}":
            if stack:
                stack.pop()
            since = i + 1
        elif t.text == ";":
            since = i + 1
    return kinds


# ---- Mutants -----------------------------------------------------------------------


class Mutant:
    __slots__ = ("op", "orig", "mut", "start", "end", "repl", "line", "id", "key")

    def __init__(self, op, orig, mut, start, end, repl, line):
        self.op, self.orig, self.mut = op, orig, mut
        self.start, self.end, self.repl, self.line = start, end, repl, line
        self.id = self.key = None


def status_names(tree):
    path = os.path.join(tree, "code", "sql", "sql_utils.h")
    try:
        with open(path, encoding="utf-8") as f:
            names = re.findall(r"^#define (SQL_OK|SQL_ERR_\w+) ", f.read(), re.M)
    except OSError:
        return {}
    errors = [x for x in names if x != "SQL_OK"]
    if "SQL_OK" not in names or not errors:
        return {}
    table = {"SQL_OK": ["SQL_ERR_INTERNAL" if "SQL_ERR_INTERNAL" in errors else errors[0]]}
    for k, e in enumerate(errors):
        table[e] = ["SQL_OK"] + ([errors[(k + 1) % len(errors)]] if len(errors) > 1 else [])
    return table


def moved(text):
    m = INTEGER.match(text)
    if not m:
        return []
    digits, suffix = m.groups()
    if digits[:2] in ("0x", "0X"):
        v, fmt = int(digits, 16), lambda x: digits[:2] + format(x, "x")
    elif digits[:2] in ("0b", "0B"):
        v, fmt = int(digits[2:], 2), lambda x: digits[:2] + format(x, "b")
    elif len(digits) > 1 and digits[0] == "0":
        v, fmt = int(digits, 8), lambda x: "0" + format(x, "o")
    else:
        v, fmt = int(digits), str
    out = [fmt(v + 1) + suffix]
    out.append(fmt(v - 1) + suffix if v > 0 else "(-1)")
    return out


def operand_end(t):
    return t.kind in ("id", "num", "str") or t.text in (")", "]")


def condition_start(toks, q):
    """The first token of the condition of the ternary whose ? is toks[q]."""
    depth, j = 0, q - 1
    stops = {"(", "[", "{", ",", ";", "?", ":", "}", "return"} | ASSIGN
    while j >= 0:
        t = toks[j].text
        if t in (")", "]"):
            depth += 1
        elif t in ("(", "[") and depth:
            depth -= 1
        elif depth == 0 and t in stops:
            return j + 1
        j -= 1
    return 0


def is_declaration(head):
    """Whether a statement's first tokens declare something (a type, then a name)."""
    k, last_id = 0, False
    while k < len(head):
        t = head[k]
        if t.kind == "id":
            if last_id:
                return True
            last_id = True
        elif t.text in ("*", "&", "&&") and last_id:
            # `type *name` or `a * b`: a declaration when a name follows.
            if k + 1 < len(head) and head[k + 1].kind == "id":
                return k == 1 or head[k - 2].text == "::" or head[k - 2].kind == "id"
        elif t.text == "::":
            last_id = False
        elif t.text == "<":
            return False
        else:
            return False
        k += 1
    return False


def statements(toks, kinds):
    """(first, last) token indexes of the statements in code, each ending at its ;."""
    out, stack, paren_kw = [], [], []
    starts = set()
    for i, t in enumerate(toks):
        if t.text == "{":
            stack.append(kinds.get(i, "init"))
            if stack[-1] == "code":
                starts.add(i + 1)
        elif t.text == "}":
            if stack:
                stack.pop()
            if stack and stack[-1] == "code":
                starts.add(i + 1)
        elif t.text == "(":
            paren_kw.append(toks[i - 1].text if i else "")
        elif t.text == ")":
            kw = paren_kw.pop() if paren_kw else ""
            if kw in ("if", "while", "for", "switch") and not paren_kw:
                starts.add(i + 1)
        elif t.text == ";" and not paren_kw and stack and stack[-1] == "code":
            starts.add(i + 1)
        elif t.text in ("else", "do") and stack and stack[-1] == "code":
            starts.add(i + 1)
        elif t.text == ":" and stack and stack[-1] == "code" and not paren_kw:
            # After a case label or default: only when no ? is open on the statement.
            j = i - 1
            while j >= 0 and toks[j].text not in (";", "{", "}", "case", "default", "?"):
                j -= 1
            if j >= 0 and toks[j].text in ("case", "default"):
                starts.add(i + 1)
    for s in sorted(starts):
        if s >= len(toks) or toks[s].text in ("}", ";", "{"):
            continue
        depth, e = 0, s
        while e < len(toks):
            x = toks[e].text
            if x in ("(", "[", "{"):
                depth += 1
            elif x in (")", "]", "}"):
                depth -= 1
                if depth < 0:
                    break
            elif x == ";" and depth == 0:
                break
            e += 1
        if e < len(toks) and toks[e].text == ";":
            out.append((s, e))
    return out


def mutants_of(src, tree):
    toks = tokenize(src)
    mask = protected_spans(toks)
    kinds = brace_kinds(toks)
    statuses = status_names(tree)
    found = []

    def add(op, orig, mut, start, end, repl, line):
        found.append(Mutant(op, orig, mut, start, end, repl, line))

    for i, t in enumerate(toks):
        if mask[i] or t.kind == "str":
            continue
        prev = toks[i - 1] if i else None
        if t.kind == "punct" and t.text in ROR:
            for r in ROR[t.text]:
                add("ror", t.text, r, t.start, t.end, r, t.line)
        elif t.kind == "num":
            for r in moved(t.text):
                add("lit", t.text, r.strip("()"), t.start, t.end, r, t.line)
        elif t.text in ("&&", "||"):
            nxt = toks[i + 1] if i + 1 < len(toks) else None
            if (prev is not None and operand_end(prev) and nxt is not None
                    and nxt.text not in (")", "=", ";", ",", "{", "noexcept", "const", "override",
                                         "final", "->")
                    # `T &&name`, as the formatter writes a reference, is none.
                    and not (t.text == "&&" and nxt.kind == "id" and nxt.start == t.end)):
                r = "||" if t.text == "&&" else "&&"
                add("lor", t.text, r, t.start, t.end, r, t.line)
        elif t.kind == "id" and t.text in statuses:
            for r in statuses[t.text]:
                add("sts", t.text, r, t.start, t.end, r, t.line)
        elif t.kind == "id" and t.text in ("if", "while") and i + 1 < len(toks) and toks[i + 1].text == "(":
            a, b = i + 1, matching(toks, i + 1)
            if b > a + 1 and not any(mask[a:b]):
                inner = src[toks[a + 1].start:toks[b - 1].end]
                add("neg", t.text, "!", toks[a + 1].start, toks[b - 1].end, "!(" + inner + ")", t.line)
        elif t.text == "?":
            s = condition_start(toks, i)
            if s < i:
                inner = src[toks[s].start:toks[i - 1].end]
                add("neg", "?", "!", toks[s].start, toks[i - 1].end, "!(" + inner + ")", toks[s].line)

    for s, e in statements(toks, kinds):
        if any(mask[s:e + 1]):
            continue
        first = toks[s]
        if first.text == "return":
            kind = "return"
        elif first.kind == "id" and first.text in NOT_STATEMENT:
            continue
        else:
            body = toks[s:e]
            cast_void = [x.text for x in body[:3]] == ["(", "void", ")"]
            if not cast_void and first.kind != "id" and first.text not in ("*", "++", "--", "::", "("):
                continue
            if not cast_void and first.kind == "id" and is_declaration(body):
                continue
            depth, assign = 0, False
            for x in body:
                if x.text in ("(", "[", "{"):
                    depth += 1
                elif x.text in (")", "]", "}"):
                    depth -= 1
                elif depth == 0 and (x.text in ASSIGN or x.text in ("++", "--")):
                    assign = True
            if assign:
                kind = "assign"
            elif any(x.text == "(" for x in body):
                kind = "call"
            else:
                continue
        # The line ends stay, so that no later line moves.
        gone = src.count("\n", first.start, toks[e].end)
        add("del", kind, "{}", first.start, toks[e].end, "{}" + "\n" * gone, first.line)

    # Ids: the line's text, its rank among equal lines, then the occurrence.
    lines = src.split("\n")
    seen, dup_of_line = {}, {}
    for no, text in enumerate(lines, 1):
        key = text.strip()
        dup_of_line[no] = seen.get(key, 0)
        seen[key] = seen.get(key, 0) + 1
    found.sort(key=lambda m: (m.start, m.op, m.mut))
    counts = {}
    for m in found:
        text = lines[m.line - 1].strip()
        h = hashlib.sha1(text.encode()).hexdigest()[:8]
        dup = dup_of_line[m.line]
        base = h + ("." + str(dup) if dup else "")
        occ_key = (m.line, m.op, m.orig)
        k = counts.get(occ_key, {})
        if m.start not in k:
            k[m.start] = len(k)
        counts[occ_key] = k
        m.id = "%s:%s:%s@%d:%s" % (base, m.op, m.orig, k[m.start], m.mut)
    unique, ids = [], set()
    for m in found:
        if m.id not in ids:
            ids.add(m.id)
            unique.append(m)
    return unique


def mutated_line(src, m):
    if m.op == "del":
        return "deleted: " + " ".join(src[m.start:m.end].split())
    text = src[:m.start] + m.repl + src[m.end:]
    a = text.rfind("\n", 0, m.start) + 1
    b = text.find("\n", m.start + len(m.repl))
    return text[a:b if b >= 0 else len(text)].strip()


# ---- Equivalents -------------------------------------------------------------------


def equivalents(tree, rel):
    path = os.path.join(tree, "scripts", "mutants", os.path.basename(rel) + ".equivalent")
    listed = {}
    try:
        with open(path, encoding="utf-8") as f:
            for no, line in enumerate(f, 1):
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                parts = line.split(None, 1)
                if len(parts) < 2:
                    print("mutate: %s:%d: %s has no reason" % (path, no, parts[0]), file=sys.stderr)
                listed[parts[0]] = parts[1] if len(parts) > 1 else ""
    except OSError:
        pass
    return listed


# ---- Workers -----------------------------------------------------------------------


def tree_files(tree):
    try:
        out = subprocess.run(["git", "-C", tree, "ls-files", "-co", "--exclude-standard", "-z"],
                             check=True, capture_output=True).stdout.decode()
        files = [f for f in out.split("\0") if f]
    except (subprocess.CalledProcessError, FileNotFoundError):
        files = []
        for root, dirs, names in os.walk(tree):
            rel = os.path.relpath(root, tree)
            dirs[:] = [d for d in dirs if d != ".git" and not (rel == "." and d.startswith("build"))]
            files += [os.path.normpath(os.path.join(rel, n)) for n in names]
    return [f for f in files if not f.split("/")[0].startswith("build")]


# As the asan test preset runs them: a finding fails the test.
SANITIZERS = {
    "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1:strict_string_checks=1:disable_coredump=1",
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
}


def run(cmd, cwd, timeout):
    """Runs a command in a process group of its own, which is killed whole when the
    command takes longer than timeout seconds (a mutant's hanging test included)."""
    p = subprocess.Popen(cmd, cwd=cwd, env=dict(os.environ, **SANITIZERS), stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, start_new_session=True)
    RUNNING.add(p)
    try:
        out, _ = p.communicate(timeout=timeout)
        return p.returncode, out.decode(errors="replace")
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        return "timeout", out.decode(errors="replace")
    finally:
        RUNNING.discard(p)


RUNNING = set()  # the commands the workers are running


def stop_running():
    for p in list(RUNNING):
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except OSError:
            pass


class Worker:
    def __init__(self, args, files, n):
        self.args, self.n = args, n
        self.dir = tempfile.mkdtemp(prefix="mutate-%d-" % n)
        for f in files:
            dst = os.path.join(self.dir, f)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            src = os.path.join(args.tree, f)
            if os.path.islink(src):
                os.symlink(os.readlink(src), dst)
            elif os.path.isfile(src):
                shutil.copy2(src, dst)
        self.build = os.path.join(self.dir, "build-" + args.preset)

    def setup(self):
        rc, out = run(["cmake", "--preset", self.args.preset, "-DULMORA_BENCH=OFF"], self.dir, 600)
        if rc == 0:
            rc, out = run(["cmake", "--build", self.build, "-j", "2"], self.dir, 1800)
        if rc == 0:
            rc, out = self.test()
        return rc == 0, out

    def objects(self):
        found = {}
        for root, _, names in os.walk(self.build):
            for n in names:
                if n.endswith((".o", ".obj")):
                    p = os.path.join(root, n)
                    found[p] = os.stat(p).st_mtime_ns
        return found

    def test(self):
        base = ["ctest", "--test-dir", self.build, "-j", "2", "--stop-on-failure",
                "--timeout", str(self.args.timeout), "--no-tests=ignore", "-L", self.args.labels]
        if self.args.slow:
            rc, out = run(base + ["-E", self.args.slow], self.dir, self.args.timeout * 20)
            if rc != 0:
                return rc, out
            return run(base + ["-R", self.args.slow], self.dir, self.args.timeout * 20)
        return run(base, self.dir, self.args.timeout * 20)

    def digest(self, paths):
        h = hashlib.sha1()
        for p in sorted(paths):
            with open(p, "rb") as f:
                h.update(f.read())
        return h.hexdigest()

    def verdict(self, rel, src, m):
        path = os.path.join(self.dir, rel)
        before = self.objects()
        with open(path, "w", encoding="utf-8") as f:
            f.write(src[:m.start] + m.repl + src[m.end:])
        try:
            rc, out = run(["ninja", "-C", self.build, "-j", "2"], self.dir, 1800)
            if rc != 0:
                return "stillborn"
            after = self.objects()
            rebuilt = [p for p, t in after.items() if before.get(p) != t]
            if rebuilt and self.baseline.get(rel) == self.digest(rebuilt):
                return "unchanged"
            rc, out = self.test()
            return "survived" if rc == 0 else "killed"
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(src)

    def remember(self, rel):
        """The objects that the file builds into, unmutated: touched and rebuilt."""
        path = os.path.join(self.dir, rel)
        before = self.objects()
        time.sleep(0.01)
        os.utime(path)
        rc, _ = run(["ninja", "-C", self.build, "-j", "2"], self.dir, 1800)
        after = self.objects()
        rebuilt = [p for p, t in after.items() if before.get(p) != t]
        self.baseline = getattr(self, "baseline", {})
        self.baseline[rel] = self.digest(rebuilt) if rc == 0 and rebuilt else None


def main():
    ap = argparse.ArgumentParser(prog="mutate.sh")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--tree", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--labels", default="^(unit|cpp|where|fuzz-replay)$")
    ap.add_argument("--slow", default=r"^ThreadsTest\.")
    ap.add_argument("--preset", default="asan")
    ap.add_argument("--timeout", type=int, default=60)
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--only", action="append", default=[])
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()
    # A stopped run cleans up as an interrupted one does.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    args.tree = os.path.abspath(args.tree)
    args.jobs = max(1, args.jobs)

    plan = []
    for rel in args.files:
        with open(os.path.join(args.tree, rel), encoding="utf-8") as f:
            src = f.read()
        ms = mutants_of(src, args.tree)
        eq = equivalents(args.tree, rel)
        for stale in sorted(set(eq) - {m.id for m in ms}):
            print("mutate: %s: listed as equivalent, no such mutant: %s" % (rel, stale), file=sys.stderr)
        if args.only:
            ms = [m for m in ms if m.id in args.only]
        plan.append((rel, src, ms, eq))

    if args.list:
        for rel, src, ms, eq in plan:
            for m in ms:
                mark = " (equivalent)" if m.id in eq else ""
                print("%s:%d %s%s\n    %s" % (rel, src.count("\n", 0, m.start) + 1, m.id, mark,
                                              mutated_line(src, m)))
        return 0

    work = queue.Queue()
    for rel, src, ms, eq in plan:
        for m in ms:
            if m.id not in eq:
                work.put((rel, src, m))
    total = work.qsize()
    files = tree_files(args.tree)
    workers, errors = [], []
    verdicts = {}
    lock = threading.Lock()
    done = [0]

    def serve(n):
        try:
            w = Worker(args, files, n)
            workers.append(w)
            ok, out = w.setup()
            if not ok:
                errors.append("worker %d: the unmutated tree does not build or pass:\n%s" % (n, out[-4000:]))
                return
            for rel, _, _, _ in plan:
                w.remember(rel)
            while True:
                try:
                    rel, src, m = work.get_nowait()
                except queue.Empty:
                    return
                v = w.verdict(rel, src, m)
                with lock:
                    verdicts[(rel, m.id)] = v
                    done[0] += 1
                    if sys.stderr.isatty() or done[0] % 25 == 0 or done[0] == total:
                        print("mutate: %d/%d" % (done[0], total), file=sys.stderr)
        except Exception as e:  # a worker's fault is reported, the others go on
            errors.append("worker %d: %r" % (n, e))

    threads = [threading.Thread(target=serve, args=(n,), daemon=True)
               for n in range(min(args.jobs, max(total, 1)))]
    try:
        for t in threads:
            t.start()
        while any(t.is_alive() for t in threads):
            time.sleep(0.5)
    finally:
        stop_running()
        for w in workers:
            shutil.rmtree(w.dir, ignore_errors=True)
    for e in errors:
        print("mutate: " + e, file=sys.stderr)
    if len(verdicts) < total:
        print("mutate: %d of %d mutants not run" % (total - len(verdicts), total), file=sys.stderr)
        return 2

    failed = False
    for rel, src, ms, eq in plan:
        ids = {m.id for m in ms}
        count = {"killed": 0, "survived": 0, "stillborn": 0, "unchanged": 0}
        survivors = []
        for m in ms:
            if m.id in eq:
                continue
            v = verdicts[(rel, m.id)]
            count[v] += 1
            if v == "survived":
                survivors.append(m)
        scored = count["killed"] + count["survived"]
        score = 100.0 * count["killed"] / scored if scored else 100.0
        print("%s: %d mutants, %d killed, %d survived, %d stillborn, %d equivalent "
              "(%d listed, %d unchanged in the build), score %.1f%%"
              % (rel, len(ms), count["killed"], count["survived"], count["stillborn"],
                 len(ids & set(eq)) + count["unchanged"], len(ids & set(eq)), count["unchanged"], score))
        for m in survivors:
            print("  survived %s line %d: %s" % (m.id, src.count("\n", 0, m.start) + 1, mutated_line(src, m)))
        if score < 99.0:
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
