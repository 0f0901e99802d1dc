# Sourced by the suite's scripts that test against a tool the build does
# not need (RetroArch, the Debian packaging tools, the validators):
#
#   skip_without TOOL...   the test is skipped (status 77, which ctest
#                          counts as skipped), saying which tool is missing,
#                          unless every TOOL is installed
skip_without() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
      exit 77
    fi
  done
}
