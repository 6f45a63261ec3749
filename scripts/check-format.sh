#!/usr/bin/env bash
# Checks every tracked C++ source against .clang-format with clang-format 14, the version the house
# style is pinned to (another version lays out some code differently). Lists the files it would
# change and fails when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null; then
    formatter="$(command -v "$candidate")"
    break
  fi
done
if [ -z "$formatter" ]; then
  echo "check-format: clang-format 14 is not installed (bash scripts/install-packages.sh)" >&2
  exit 2
fi
version="$("$formatter" --version)"
echo "check-format: $formatter: $version"
if ! [[ "$version" =~ clang-format\ version\ 14\. ]]; then
  echo "check-format: clang-format 14 is needed, not this one" >&2
  exit 2
fi

files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(git ls-files -z '*.cpp' '*.h')
if report="$("$formatter" --dry-run --Werror "${files[@]}" 2>&1)"; then
  echo "check-format: all ${#files[@]} files are formatted"
  exit 0
fi
findings="$(grep -E '^.+:[0-9]+:[0-9]+: error: code should be clang-formatted' <<<"$report" || true)"
if [ -z "$findings" ]; then
  # It failed for another reason, a broken .clang-format for one.
  echo "$report" >&2
  exit 2
fi
mapfile -t unformatted < <(sed -E 's/:[0-9]+:[0-9]+: error: .*//' <<<"$findings" | sort -u)
echo "check-format: $(wc -l <<<"$findings") findings in ${#unformatted[@]} of ${#files[@]} files:" >&2
printf '  %s\n' "${unformatted[@]}" >&2
exit 1
