#!/usr/bin/env bash
# Fails on an #include that goes against the direction of use between the
# folders: each folder may include the folders listed for it and no others.
#
#   core  <-  files  <-  images, panels, demo, video, reference, telemetry  <-  pipeline, studio  <-  console, cli
#   settings (the module's settings record)  <-  demo, studio, console, cli
#
# The module's folders may include one another as they do now, but never the
# stand-in host. A folder missing from the table is an error too, so a new
# room states its place when it is added.
#
# Usage: scripts/check-layering.sh [ROOT]   (default: the repository)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

module="host shell render persist panels"
declare -A allowed=(
  [host]="host"
  [shell]="$module"
  [render]="$module"
  [persist]="$module"
  [panels]="$module"
  [standin/core]="host standin/core"
  [standin/files]="host standin/core standin/files"
  [standin/images]="host standin/core standin/files standin/images"
  [standin/panels]="host standin/core standin/files standin/panels"
  [standin/settings]="$module standin/settings"
  [standin/demo]="$module standin/core standin/settings standin/demo"
  [standin/reference]="$module standin/reference"
  [standin/process]="standin/core standin/process"
  [standin/video]="host standin/core standin/files standin/video"
  [standin/telemetry]="host standin/core standin/files standin/process standin/telemetry"
  [standin/pipeline]="host standin/core standin/files standin/images standin/video standin/demo standin/pipeline"
  [standin/studio]="$module standin/core standin/files standin/images standin/panels standin/process standin/settings standin/demo standin/telemetry standin/video standin/studio"
  [standin/console]="$module standin/core standin/files standin/panels standin/settings standin/demo standin/console"
  [standin/cli]="$module standin/core standin/files standin/images standin/panels standin/settings standin/demo standin/video standin/pipeline standin/studio standin/reference standin/telemetry standin/cli"
)

# The folder an include names or a file lives in: standin/X for the host's
# rooms, the top folder for the module's.
room() {
  case $1 in
    standin/*/*) local rest=${1#standin/}; echo "standin/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

bad=0
while IFS= read -r file; do
  from=$(room "$file")
  [ -n "$from" ] || continue
  if [ -z "${allowed[$from]+set}" ]; then
    echo "$file: folder $from has no place in scripts/check-layering.sh" >&2
    bad=1
    continue
  fi
  while IFS=: read -r line target; do
    to=$(room "$target")
    [ -n "$to" ] || continue
    case " ${allowed[$from]} " in
      *" $to "*) ;;
      *) echo "$file:$line: $from must not include $target" >&2; bad=1 ;;
    esac
  done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$file" |
           sed -E 's/^([0-9]+):.*"([^"]+)"/\1:\2/')
done < <(find host shell render persist panels standin -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) | sort)

[ "$bad" -eq 0 ] && echo "layering: every include goes the allowed way" >&2
exit "$bad"
