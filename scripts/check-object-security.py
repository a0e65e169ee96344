#!/usr/bin/env python3
"""Fails when the sources open a kernel object to everyone or hand a handle to child processes.

  scripts/check-object-security.py              checks the repository's sources
  scripts/check-object-security.py FILE...      checks those files as product code
  scripts/check-object-security.py --self-test  runs the checks over the fixtures in
                                                scripts/object-security/: each must give
                                                exactly the lines marked "// finds: KIND"

What fails:
  null-dacl    a security descriptor without a DACL (SetSecurityDescriptorDacl with a present
               but null DACL, SDDL "D:NO_ACCESS_CONTROL"): everyone may do anything;
  broad-ace    an SDDL ACE that allows Everyone, anonymous, authenticated or interactive users
               or the local Users group (WD, AN, AU, IU, BU or their SIDs);
  inheritable  a handle children inherit: SECURITY_ATTRIBUTES with bInheritHandle TRUE,
               SetHandleInformation setting HANDLE_FLAG_INHERIT, DuplicateHandle or an
               Open... function asked for an inheritable handle, CreateProcess handing
               handles down.

The first two apply to product code only: tests build such objects on purpose, to play a
careless host. Inheritable handles are looked for in tests too, with one exception: a test
may read a child's output through a pipe whose write end alone is inheritable (CreatePipe
with the inheritable attributes, the read end made not inheritable at once, the write end
given to the child's STARTUPINFO and closed after CreateProcess).
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join("scripts", "object-security")
SOURCE_EXTENSIONS = (".c", ".cpp", ".h", ".hpp", ".rc")
SKIPPED_DIRS = {"build", "third_party", ".git"}
TEST_DIRS = ("tests", "fuzz", "bench")

BROAD_TRUSTEES = ("WD", "AN", "AU", "IU", "BU", "S-1-1-0", "S-1-5-7", "S-1-5-11", "S-1-5-4", "S-1-5-32-545")
ALLOW_ACE_TYPES = ("A", "OA", "XA", "ZA")
ACE = re.compile(r"\(([A-Z]{1,2});[^;()]*;[^;()]*;[^;()]*;[^;()]*;([A-Za-z0-9-]+)(?:;[^()]*)?\)")
TRUTHY = re.compile(r"^(TRUE|true|1|!0|HANDLE_FLAG_INHERIT)$")
NULLISH = re.compile(r"^(NULL|nullptr|0|\(PACL\)\s*(NULL|nullptr|0))$")


def strip_comments(text):
    """Blanks out comments, keeping string literals, line breaks and offsets."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def string_literals(code):
    """The string literals of the code, adjacent ones joined, with their offsets."""
    parts = list(re.finditer(r'(?:L|u8|u|U)?"((?:[^"\\\n]|\\.)*)"', code))
    joined = []
    for m in parts:
        if joined and code[joined[-1][2]:m.start()].strip() == "":
            start, value, _ = joined[-1]
            joined[-1] = (start, value + m.group(1), m.end())
        else:
            joined.append((m.start(), m.group(1), m.end()))
    return [(start, value) for start, value, _ in joined]


def calls(code, names):
    """Each call of one of the functions: (offset, name, [top-level arguments])."""
    for m in re.finditer(r"\b(%s)\s*\(" % "|".join(names), code):
        depth, args, current = 0, [], []
        i = m.end()
        while i < len(code):
            c = code[i]
            if c in "([{":
                depth += 1
            elif c in ")]}":
                if depth == 0:
                    break
                depth -= 1
            elif c == "," and depth == 0:
                args.append("".join(current).strip())
                current = []
                i += 1
                continue
            elif c == '"':
                j = i + 1
                while j < len(code) and code[j] != '"':
                    j += 2 if code[j] == "\\" else 1
                current.append(code[i:j + 1])
                i = j + 1
                continue
            current.append(c)
            i += 1
        args.append("".join(current).strip())
        yield m.start(), m.group(1), args


def line_of(code, offset):
    return code.count("\n", 0, offset) + 1


def allowed_child_pipes(code):
    """The inheritable attributes and CreateProcess calls of a test that reads a child's
    output through a pipe whose write end alone is inheritable."""
    attributes, processes = set(), set()
    pipes = [(pos, args) for pos, _, args in calls(code, ["CreatePipe"]) if len(args) == 4]
    creations = [(pos, args) for pos, _, args in calls(code, ["CreateProcessW", "CreateProcessA", "CreateProcess"])]
    for pos, args in pipes:
        read, write, attrs = (a.lstrip("&").strip() for a in args[:3])
        if not re.fullmatch(r"\w+", read) or not re.fullmatch(r"\w+", write) or not re.fullmatch(r"\w+", attrs):
            continue
        later = [c for c in creations if c[0] > pos]
        if not later:
            continue
        create_pos, _ = later[0]
        between = code[pos:create_pos]
        read_closed_to_children = re.search(
            r"SetHandleInformation\s*\(\s*%s\s*,\s*HANDLE_FLAG_INHERIT\s*,\s*0\s*\)" % re.escape(read), between)
        write_to_child = re.search(r"\.hStd(Output|Error)\s*=\s*%s\s*;" % re.escape(write), between)
        # The parent's copy of the write end is closed by the statement right after.
        after = code[code.find(";", create_pos) + 1:]
        write_closed = re.match(r"\s*CloseHandle\s*\(\s*%s\s*\)\s*;" % re.escape(write), after)
        # The attributes serve this pipe and nothing else.
        uses = len(re.findall(r"(?<!sizeof )(?<!sizeof\()\b%s\b" % re.escape(attrs), code))
        if read_closed_to_children and write_to_child and write_closed and uses == 2:
            attributes.add(attrs)
            processes.add(create_pos)
    return attributes, processes


def check(path, text, product):
    """Findings in one file: (line, kind, what)."""
    code = strip_comments(text)
    found = []
    allowed_attributes, allowed_processes = (set(), set()) if product else allowed_child_pipes(code)

    if product:
        for pos, _, args in calls(code, ["SetSecurityDescriptorDacl"]):
            if len(args) >= 3 and TRUTHY.match(args[1]) and NULLISH.match(args[2]):
                found.append((line_of(code, pos), "null-dacl", "a present DACL that is null"))
        for pos, value in string_literals(code):
            if "NO_ACCESS_CONTROL" in value:
                found.append((line_of(code, pos), "null-dacl", 'SDDL "%s"' % value))
            for ace in ACE.finditer(value):
                if ace.group(1) in ALLOW_ACE_TYPES and ace.group(2).upper() in BROAD_TRUSTEES:
                    found.append((line_of(code, pos), "broad-ace", "SDDL ACE %s" % ace.group(0)))

    # SECURITY_ATTRIBUTES built inheritable, in one go or member by member.
    for m in re.finditer(r"\bSECURITY_ATTRIBUTES\s+(\w+)\s*(?:=\s*)?\{([^{};]*)\}", code):
        fields = [f.strip() for f in m.group(2).split(",")]
        if len(fields) >= 3 and TRUTHY.match(fields[2]) and m.group(1) not in allowed_attributes:
            found.append((line_of(code, m.start()), "inheritable", "attributes %s with bInheritHandle TRUE" % m.group(1)))
    for m in re.finditer(r"(\w+)\s*(?:\.|->)\s*bInheritHandle\s*=\s*([^;]+);", code):
        if not re.fullmatch(r"FALSE|false|0", m.group(2).strip()) and m.group(1) not in allowed_attributes:
            found.append((line_of(code, m.start()), "inheritable", "bInheritHandle set to %s" % m.group(2).strip()))
    for pos, _, args in calls(code, ["SetHandleInformation"]):
        if len(args) == 3 and "HANDLE_FLAG_INHERIT" in args[1] and not re.fullmatch(r"0|FALSE", args[2]):
            found.append((line_of(code, pos), "inheritable", "SetHandleInformation(..., %s)" % args[2]))
    for pos, name, args in calls(code, ["DuplicateHandle"]):
        if len(args) == 7 and not re.fullmatch(r"FALSE|false|0", args[5]):
            found.append((line_of(code, pos), "inheritable", "DuplicateHandle asked for an inheritable handle"))
    open_functions = [f + s for f in ("OpenMutex", "OpenEvent", "OpenSemaphore", "OpenFileMapping",
                                       "OpenWaitableTimer", "OpenJobObject") for s in ("W", "A", "")]
    for pos, name, args in calls(code, open_functions + ["OpenProcess", "OpenThread"]):
        if len(args) == 3 and not re.fullmatch(r"FALSE|false|0", args[1]):
            found.append((line_of(code, pos), "inheritable", "%s asked for an inheritable handle" % name))
    for pos, name, args in calls(code, ["CreateProcessW", "CreateProcessA", "CreateProcess",
                                        "CreateProcessAsUserW", "CreateProcessAsUserA"]):
        index = 5 if "AsUser" in name else 4
        if len(args) > index and not re.fullmatch(r"FALSE|false|0", args[index]) and pos not in allowed_processes:
            found.append((line_of(code, pos), "inheritable", "%s hands handles to the child" % name))
    return sorted(set(found))


def is_product(relative):
    first = relative.split(os.sep, 1)[0]
    return first not in TEST_DIRS


def sources():
    for folder, dirs, files in os.walk(ROOT):
        relative = os.path.relpath(folder, ROOT)
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build")
                         and os.path.normpath(os.path.join(relative, d)) != os.path.normpath(FIXTURES))
        for name in sorted(files):
            if name.endswith(SOURCE_EXTENSIONS):
                yield os.path.normpath(os.path.join(relative, name))


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def report(findings):
    for path, line, kind, what in findings:
        print("%s:%d: %s: %s" % (path, line, kind, what))


def self_test():
    """Each line of a fixture that must be found ends in "// finds: KIND"; every other line
    must pass. A fixture whose name starts with "test_" is read as test code."""
    folder = os.path.join(ROOT, FIXTURES)
    failures = 0
    for name in sorted(os.listdir(folder)):
        text = read(os.path.join(folder, name))
        wanted = sorted((number, m.group(1)) for number, line in enumerate(text.splitlines(), 1)
                        for m in [re.search(r"// finds: ([\w-]+)\s*$", line)] if m)
        got = sorted((line, kind) for line, kind, _ in check(name, text, product=not name.startswith("test_")))
        if got != wanted:
            print("%s: expected %s, found %s" % (name, wanted or "nothing", got or "nothing"))
            failures += 1
    print("object security check over its fixtures: %s" % ("FAILED" if failures else "as expected"))
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    findings = []
    paths = argv[1:] or list(sources())
    for relative in paths:
        full = relative if os.path.isabs(relative) else os.path.join(ROOT, relative)
        product = bool(argv[1:]) or is_product(relative)
        findings += [(relative, line, kind, what) for line, kind, what in check(relative, read(full), product)]
    report(findings)
    if findings:
        print("object security: %d finding(s); no object may be open to everyone, no handle inherited" % len(findings))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
