#!/usr/bin/env bash
# Time per file with a huge report template: 65,530 "$" and 32,760 "$X"
# (131,050 bytes, about the most an environment variable can hold), over N
# pictures (default 100). Not part of the test suite.
#
#   bench/huge_template.sh [PRUVO_BINARY] [N]
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
pruvo="${1:-$top/build/pruvo}"
count="${2:-100}"
work=$(mktemp -d "${TMPDIR:-/tmp}/pruvo-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$count" <<'PY'
import struct, sys
work, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(f"{work}/P{i:05d}.GIF", "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHB", 640, 480, 0xF7) + b"\0\0")
with open(f"{work}/template", "w") as f:
    f.write("$" * 65530 + "$X" * 32760)
with open(f"{work}/keys", "wb") as f:
    f.write(b"y" * (count + 1))
PY

start=$(date +%s%N)
PRUVO="$(cat "$work/template")" PRUVO_DRIVES="D=$work" "$pruvo" 'D:\*.GIF' <"$work/keys" >/dev/null
end=$(date +%s%N)
echo "$count files: $(( (end - start) / 1000000 )) ms, $(( (end - start) / 1000 / count )) us a file"
