# The start every check under Xvfb shares, sourced from the repository's root
# with the build target (empty: everything) and the check's own arguments
# ([--no-build] [output folder]): builds unless told not to, and sets out to
# the output folder, made and absolute.
check_target="$1"
shift
if [ "${1:-}" = "--no-build" ]; then
  shift
else
  bash scripts/setup.sh
  bash scripts/build.sh ${check_target:+"$check_target"}
fi
out="${1:-$PWD/out}"
mkdir -p "$out"
out=$(cd "$out" && pwd)
