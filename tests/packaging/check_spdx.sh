#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/spdx on a small tree of its own: --check names exactly the source files without the
# licence line and fails; --apply puts the line in each file's comment form at the right place
# (after a #! line, a Python coding line, an HTML doctype), keeps line ends and permissions,
# leaves data and build folders alone; a second --apply changes nothing and --check then passes.
# Usage: check_spdx.sh path/to/scripts/spdx
set -u
spdx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
tree=$work/tree
mkdir -p "$tree"/{src,scripts,web,examples,tests/data,build/gen,fuzz/corpus/x,node_modules/m}

line='SPDX-License-Identifier: GPL-3.0-or-later'
printf '#pragma once\nint f();\n' >"$tree/src/f.h"
printf 'int f() { return 1; }\r\n' >"$tree/src/crlf.cpp"
printf '// %s\n#include "f.h"\n' "$line" >"$tree/src/has.cpp"
printf 'add_library(f f.cpp)\n' >"$tree/src/CMakeLists.txt"
printf '#!/usr/bin/env bash\necho hi\n' >"$tree/scripts/tool"
chmod 755 "$tree/scripts/tool"
printf '#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\nprint(1)\n' >"$tree/scripts/gen.py"
printf '#!/usr/bin/env node\nconsole.log(1);\n' >"$tree/scripts/serve"
printf '#!/bin/sh' >"$tree/scripts/bare"  # only a #! line, no line end
printf '<!DOCTYPE html>\n<html></html>\n' >"$tree/web/index.html"
printf 'body { margin: 0; }\n' >"$tree/web/style.css"
printf 'export const a = 1;\n' >"$tree/web/main.mjs"
printf 'Just words.\n' >"$tree/README"
printf 'const unsigned char img[] = {0x01};\n' >"$tree/examples/picture.c"
printf '#!/bin/sh\n' >"$tree/examples/run-all"
printf 'const unsigned char img[] = {0x02};\n' >"$tree/tests/data/input.c"
printf 'int generated;\n' >"$tree/build/gen/g.cpp"
printf 'int corpus;\n' >"$tree/fuzz/corpus/x/seed.c"
printf 'module.exports = 1;\n' >"$tree/node_modules/m/index.js"

want="examples/run-all
scripts/bare
scripts/gen.py
scripts/serve
scripts/tool
src/CMakeLists.txt
src/crlf.cpp
src/f.h
web/index.html
web/main.mjs
web/style.css"
listed=$("$spdx" --check "$tree" 2>/dev/null | sort)
[ "$("$spdx" --check "$tree" >/dev/null 2>&1; echo $?)" = 1 ] || fail "--check on files without the line did not exit 1"
[ "$listed" = "$want" ] || fail "--check listed:
$listed
instead of:
$want"

"$spdx" --apply "$tree" >/dev/null || fail "--apply failed"
# expect FILE CONTENT: the whole file after --apply
expect() {
  local got
  got=$(od -c <"$tree/$1")
  [ "$got" = "$(printf "$2" | od -c)" ] || fail "$1 after --apply:
$(cat -A "$tree/$1")"
}
expect src/f.h "// $line\n#pragma once\nint f();\n"
expect src/crlf.cpp "// $line\r\nint f() { return 1; }\r\n"
expect src/has.cpp "// $line\n#include \"f.h\"\n"
expect src/CMakeLists.txt "# $line\nadd_library(f f.cpp)\n"
expect scripts/tool "#!/usr/bin/env bash\n# $line\necho hi\n"
expect scripts/gen.py "#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\n# $line\nprint(1)\n"
expect scripts/serve "#!/usr/bin/env node\n// $line\nconsole.log(1);\n"
expect scripts/bare "#!/bin/sh\n# $line\n"
expect web/index.html "<!DOCTYPE html>\n<!-- $line -->\n<html></html>\n"
expect web/style.css "/* $line */\nbody { margin: 0; }\n"
expect web/main.mjs "// $line\nexport const a = 1;\n"
expect README "Just words.\n"
expect examples/picture.c "const unsigned char img[] = {0x01};\n"
expect tests/data/input.c "const unsigned char img[] = {0x02};\n"
expect build/gen/g.cpp "int generated;\n"
expect fuzz/corpus/x/seed.c "int corpus;\n"
expect node_modules/m/index.js "module.exports = 1;\n"
[ "$(stat -c %a "$tree/scripts/tool")" = 755 ] || fail "--apply changed the script's permissions"
[ "$("$tree/scripts/tool")" = hi ] || fail "the script does not run after --apply"

before=$(cd "$tree" && find . -type f -exec md5sum {} + | sort)
"$spdx" --apply "$tree" >/dev/null || fail "a second --apply failed"
[ "$(cd "$tree" && find . -type f -exec md5sum {} + | sort)" = "$before" ] || fail "a second --apply changed files"
out=$("$spdx" --check "$tree" 2>&1) || fail "--check after --apply failed: $out"
[ -z "$out" ] || fail "--check after --apply printed: $out"

"$spdx" --frobnicate "$tree" >/dev/null 2>&1
[ $? = 2 ] || fail "an unknown option is not a usage error"

[ $failed = 0 ] && echo PASS
exit $failed
