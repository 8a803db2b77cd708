#!/usr/bin/env bash
# Fails unless every workflow in .github/workflows parses as YAML and fits the
# schema of workflows, checked by the validator that scripts/install-deps.sh
# installs into tools/node at a pinned version. It carries its schema and
# needs no network.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
validator=tools/node/node_modules/.bin/action-validator
if [ ! -x "$validator" ]; then
  echo "check-workflows.sh: $validator not found; bash scripts/install-deps.sh installs it" >&2
  exit 1
fi
shopt -s nullglob
workflows=(.github/workflows/*.yml .github/workflows/*.yaml)
if [ "${#workflows[@]}" -eq 0 ]; then
  echo "check-workflows.sh: no workflow in .github/workflows" >&2
  exit 1
fi
status=0
for workflow in "${workflows[@]}"; do
  if report=$("$validator" "$workflow" 2>&1); then
    echo "$workflow: a valid workflow"
  else
    status=1
    echo "check-workflows.sh: $workflow is not a valid workflow:" >&2
    echo "$report" | head -n 80 >&2
  fi
done
exit $status
