#!/usr/bin/env bash
# Checks that the C++ files of src/, tests/, tools/, bench/ and fuzz/ are formatted as
# .clang-format says, changing nothing; fails with the list of files to format.
#   scripts/check-format.sh     the tracked files and new files that git does not ignore
# To format them: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$clang_format" ]]; then
    echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi

folders=(src tests tools bench fuzz)
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # New files count too, or a file would first be checked after its commit; deleted but not
    # yet committed ones are left out.
    while IFS= read -r -d '' f; do
        [[ -f "$f" ]] && files+=("$f")
    done < <(git ls-files -z --cached --others --exclude-standard -- \
        "${folders[@]/%//*.cpp}" "${folders[@]/%//*.h}" | sort -zu)
else
    while IFS= read -r -d '' f; do files+=("$f"); done \
        < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
fi

# One clang-format for all files (a process per file takes a minute); it names each file that
# differs in lines "FILE:LINE:COLUMN: error: code should be clang-formatted".
status=0
report=$(printf '%s\0' "${files[@]}" |
    xargs -0 "$clang_format" --dry-run -Werror --ferror-limit=1 2>&1) || status=$?
bad=()
while IFS= read -r f; do
    [[ -n "$f" ]] && bad+=("$f")
done < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
    <<<"$report" | sort -u)
# A failure without such a line (a broken .clang-format, an unreadable file) is one too.
if [[ $status -ne 0 && ${#bad[@]} -eq 0 ]]; then
    echo "check-format: clang-format failed:"
    awk '!seen[$0]++ && n++ < 20' <<<"$report"
    exit 1
fi

if [[ ${#bad[@]} -gt 0 ]]; then
    echo "check-format: ${#bad[@]} of ${#files[@]} C++ files need formatting ($("$clang_format" --version | sed 's/.*version //')):"
    printf '  %s\n' "${bad[@]}"
    echo "check-format: format them with: clang-format -i FILE..."
    exit 1
fi
echo "check-format: ${#files[@]} C++ files formatted as .clang-format says"
