"""The shrinker: takes objects away one at a time, then clauses, while the same pipeline still fails the
same step; what is left is the smallest schema that shows the fault."""
import re
import time


def signature(failure):
    """A failure's step and first line of error with names, texts and numbers left out, to tell one
    fault from another."""
    lines = [l for l in failure.detail.splitlines() if l.strip()]
    first = next((l for l in lines if "error" in l.lower() or "only in" in l or "-" == l[:1]), lines[0] if lines else "")
    first = re.sub(r"\| in: .*", "", first)
    m = re.match(r"(only in [\w -]+: )(\S+ \S+)", first)
    if m:
        first = m.group(1) + m.group(2)
    text = re.sub(r"\[[^]]*\]", "[]", failure.step) + " | " + first[:80]
    return re.sub(r"'[^']*'|\"[^\"]*\"|/tmp/\S+|\b\w*\d\w*\b|[^\x00-\x7f]+", "_", text)


def without_keys(pair, keys):
    a, b = pair
    for k in keys:
        a = a.without(k)
        b = b.without(k) if b is not None else None
    return a, b


def shrink(pair, fails, budget=600):
    """pair: (schema, changed schema or None); fails(pair) -> bool. Returns the smallest pair found."""
    start = time.time()
    changed = True
    # Halves, quarters ... of the objects first, then one at a time.
    n = len(pair[0].objects) // 2
    while n > 1 and time.time() - start < budget:
        at = 0
        while at < len(pair[0].objects) and time.time() - start < budget:
            keys = [o.key for o in pair[0].objects[at:at + n]]
            cand = without_keys(pair, keys)
            if len(cand[0].objects) < len(pair[0].objects) and fails(cand):
                pair = cand
            else:
                at += n
        n //= 2
    while changed and time.time() - start < budget:
        changed = False
        i = len(pair[0].objects) - 1
        while i >= 0 and time.time() - start < budget:
            key = pair[0].objects[i].key
            cand = (pair[0].without(key), pair[1].without(key) if pair[1] else None)
            if len(cand[0].objects) < len(pair[0].objects) and fails(cand):
                pair, changed = cand, True
                i = min(i, len(pair[0].objects)) - 1
                continue
            i -= 1
        for i in range(len(pair[0].objects) - 1, -1, -1):
            j = len(pair[0].objects[i].parts) - 1 if i < len(pair[0].objects) else -1
            while j >= 0 and i < len(pair[0].objects) and time.time() - start < budget:
                o = pair[0].objects[i]
                if j >= len(o.parts):
                    j -= 1
                    continue
                part = o.parts[j]
                if not part.removable:
                    j -= 1
                    continue
                cand0 = pair[0].without_part(i, j)
                cand1 = None
                if pair[1]:
                    cand1 = pair[1].without(part.key) if part.key else pair[1]
                if fails((cand0, cand1)):
                    pair, changed = (cand0, cand1), True
                j -= 1
    return pair
