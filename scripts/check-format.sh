#!/usr/bin/env bash
# Checks the C++ sources of the repository against .clang-format, as CI does: lists every file
# that differs and fails. --fix rewrites them in place instead. Other arguments: the files or
# folders to look at (default: every tracked source).
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
if [ "${1:-}" = "--fix" ]; then
    fix=1
    shift
fi
format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$format" >/dev/null; then
    echo "check-format: $format is not installed (scripts/setup.sh installs it)" >&2
    exit 2
fi
patterns=('*.cpp' '*.h' '*.hpp' '*.cc')
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- "${@:-.}" | grep -E '\.(cpp|h|hpp|cc)$' || true)
else
    mapfile -t files < <(find "${@:-src tests tools bench}" -type f \( -name "${patterns[0]}" -o -name "${patterns[1]}" \
        -o -name "${patterns[2]}" -o -name "${patterns[3]}" \) | sort)
fi
if [ "${#files[@]}" -eq 0 ]; then
    echo "check-format: no sources"
    exit 0
fi
if [ "$fix" -eq 1 ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$format" -i
    echo "check-format: ${#files[@]} files formatted"
    exit 0
fi
status=0
log="$(mktemp)"
printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$format" --dry-run -Werror 2>"$log" || status=$?
if [ "$status" -ne 0 ]; then
    grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$log" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
    echo "check-format: run scripts/check-format.sh --fix" >&2
fi
rm -f "$log"
exit "$status"
