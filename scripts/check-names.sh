#!/usr/bin/env bash
# Checks the naming style of the C++ files changed since a commit (NAMES_BASE, default 30
# commits back; every file when that commit does not exist, or with --all): clang-tidy's
# readability-identifier-naming as .clang-tidy sets it, and the prefixes and Win32 names the
# style leaves out, which no case rule can see. Needs build/compile_commands.json.
set -euo pipefail
cd "$(dirname "$0")/.."

folders='^(data|io|forth|expr|plot|analysis|app|platform|tools|tests|bench)/'
base=${NAMES_BASE:-HEAD~30}
if [ "${1:-}" = "--all" ] || ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -E "$folders")
else
  mapfile -t files < <(git diff --name-only --diff-filter=AMR "$base" -- '*.cpp' '*.h' |
                       grep -E "$folders" || true)
fi
echo "naming check: ${#files[@]} files"
[ ${#files[@]} -eq 0 ] && exit 0

status=0
# Type letters after m_ (m_pPlot, m_nPoints, m_strName, m_bDone), a C before a class name
# (CDataset), Win32 names. The partner protocol's record keeps its lParam (what peers speak),
# and the metafile encoder its record names.
prefixes='\bm_(p|n|b|str|sz|dw|lp)[A-Z]|\b(class|struct) C[A-Z0-9][A-Za-z0-9_]*\b'
win32='\b(POINT|RECT|LPARAM|WPARAM|HWND|UINT|DWORD|COLORREF|IDOK|IDCANCEL|IDYES|IDNO|PS_SOLID|PS_DOT|PS_NULL|IDC_[A-Z_]+)\b'
adapter='^(io/ExchangeSocket\.(h|cpp)|tools/partner/)'
for f in "${files[@]}"; do
  if grep -nHE "$prefixes" "$f"; then status=1; fi
  if ! [[ $f =~ $adapter ]] && grep -nHE "$win32" "$f"; then status=1; fi
done

# clang-tidy reads the build's compile commands, without the options only g++ knows.
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
sed -e 's/ -fno-gcse//g' -e 's/ -fno-tree-pre//g' build/compile_commands.json > "$db/compile_commands.json"
sources=()
for f in "${files[@]}"; do
  [[ $f == *.cpp ]] && grep -q "\"file\": \"$PWD/$f\"" "$db/compile_commands.json" && sources+=("$PWD/$f")
done
if [ ${#sources[@]} -gt 0 ]; then
  out=$(printf '%s\n' "${sources[@]}" |
        xargs -P "$(nproc)" -n 4 clang-tidy -p "$db" --quiet 2>/dev/null || true)
  if echo "$out" | grep -E 'readability-identifier-naming' >/dev/null; then
    echo "$out" | grep -E -A2 'readability-identifier-naming'
    status=1
  fi
fi
[ $status -eq 0 ] && echo "naming check: passed"
exit $status
