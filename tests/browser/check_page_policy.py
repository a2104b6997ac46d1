"""Checks the page template's Content-Security-Policy against its own script.

    python3 check_page_policy.py TEMPLATE

The page runs under the policy that the template declares in a <META> before its script: its
script is allowed by the sha256 hash of its text and nothing else may run. A change of the
script without a new hash would switch the page off, so this fails and names the right value.
It also fails when the policy is not the first thing before the script or lets more through
than the page's own script.
"""

import base64
import hashlib
import re
import sys

POLICY = re.compile(
    r'<META\s+http-equiv="Content-Security-Policy"\s+content="([^"]*)"\s*>', re.IGNORECASE)
SCRIPT = re.compile(r"<SCRIPT>(.*?)</SCRIPT>", re.IGNORECASE | re.DOTALL)


def script_hash(text):
    # A browser hashes the script's text as its parser sees it: UTF-8, with every CR LF and
    # lone CR read as LF (the page reaches the disk with CR LF line ends).
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: check_page_policy.py TEMPLATE\n")
        return 2
    with open(argv[1], encoding="utf-8", newline="") as f:
        template = f.read()
    problems = []
    policies = list(POLICY.finditer(template))
    scripts = list(SCRIPT.finditer(template))
    if len(policies) != 1:
        problems.append(f"the template must declare one policy, not {len(policies)}")
    if not scripts:
        problems.append("the template has no script")
    if problems:
        print("\n".join(problems))
        return 1
    policy = policies[0]
    if policy.start() > scripts[0].start():
        problems.append("the policy must come before the first script")
    directives = {}
    for part in policy.group(1).split(";"):
        words = part.split()
        if words:
            directives[words[0].lower()] = words[1:]
    wanted = [script_hash(s.group(1)) for s in scripts]
    allowed = directives.get("script-src", [])
    if sorted(allowed) != sorted(wanted):
        problems.append("script-src must be exactly the hash of the template's script: "
                        f"script-src {' '.join(wanted)} (it says: script-src {' '.join(allowed)})")
    for name in ("object-src", "base-uri"):
        if directives.get(name) != ["'none'"]:
            problems.append(f"{name} must be 'none' (it says: {' '.join(directives.get(name, []))})")
    if "default-src" in directives:
        problems.append("default-src would also govern the pictures and styles")
    if re.search(r"\son[a-z]+\s*=", SCRIPT.sub("", template), re.IGNORECASE):
        problems.append("the template has an inline event handler, which the policy refuses")
    if problems:
        print("\n".join(problems))
        return 1
    print(f"policy matches the script: script-src {' '.join(wanted)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
