#!/usr/bin/env bash
# Checks what installing the suite puts in place, in one of three parts:
#   tree  `cmake --install` into a scratch prefix: exactly the seven programs in bin/,
#         their man pages in share/man/man1, README.md in share/doc/tess and
#         docs/*.md in share/doc/tess/docs, copied as they are, every relative link
#         of the installed README leading to an installed file; the installed
#         tessload and tesscheck make and check a new church.
#   man   the man pages in man/: one for each program, with the sections a reader
#         looks for, and no warning from groff (nor from mandoc, where installed).
#   deb   `cpack -G DEB`: the package's name, version and dependencies, its file list
#         the same files under usr/, and its programs, unpacked, at work.
# A part whose tools are missing is skipped (exit 77) with the reason.
#
# Usage: install_test.sh tree|man|deb SOURCE_DIR BUILD_DIR VERSION
# (CMAKE and CPACK in the environment name the commands of the build.)
set -euo pipefail

part=$1
source_dir=$(realpath "$2")
build_dir=$(realpath "$3")
version=$4
programs=(TESSMAIN TESSUTIL TESSREP TESSHIST tessload tesscheck tessbackup)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

skip() {
  echo "$*"
  exit 77
}

# The files an installation holds, relative to its prefix, one a line, sorted.
expected_files() {
  local program doc
  for program in "${programs[@]}"; do
    echo "bin/$program"
    echo "share/man/man1/$program.1"
  done
  echo "share/doc/tess/README.md"
  for doc in "$source_dir"/docs/*.md; do echo "share/doc/tess/docs/$(basename "$doc")"; done
}

# same_list WHAT EXPECTED ACTUAL: fails showing the difference.
same_list() {
  local difference
  if ! difference=$(diff <(echo "$2" | sort) <(echo "$3" | sort)); then
    fail "$1 differ from what is expected (< expected, > found):
$difference"
  fi
}

# The programs in BIN at work: a new church made in an empty folder and found whole.
programs_work() {
  local bin=$1 church=$work/church-$RANDOM output
  mkdir "$church"
  output=$(cd "$church" && "$bin/tessload" --new </dev/null) || fail "tessload --new failed: $output"
  [[ -f $church/CHIDENT.DAT && -f $church/MAIL.TBF ]] || fail "tessload --new made no church: $output"
  output=$(cd "$church" && "$bin/tesscheck" </dev/null) || fail "tesscheck found the new church wrong: $output"
  [[ $output == *"All is well."* ]] || fail "tesscheck did not say all is well: $output"
  output=$(cd "$church" && "$bin/TESSMAIN" </dev/null) || fail "TESSMAIN failed: $output"
  [[ $output == *"Records in the Family Database"* ]] || fail "TESSMAIN showed no start screen: $output"
}

# Every relative link of a Markdown file, [text](target) with no scheme, names a file
# beside it (an #anchor after the name is passed over).
links_lead_to_files() {
  local page=$1 target count=0
  while IFS= read -r target; do
    target=${target%%#*}
    [[ -z $target || $target == *://* || $target == mailto:* ]] && continue
    [[ -f $(dirname "$page")/$target ]] || fail "$(basename "$page") links to $target, which is not installed"
    count=$((count + 1))
  done < <(grep -o '\]([^)]*)' "$page" | sed 's/^](//; s/)$//')
  ((count > 0)) || fail "found no link in $(basename "$page")"
}

check_tree() {
  local prefix=$work/prefix log=$work/install.log program file
  "${CMAKE:-cmake}" --install "$build_dir" --prefix "$prefix" >"$log" 2>&1 ||
    fail "cmake --install failed: $(cat "$log")"
  same_list "the installed files" "$(expected_files)" \
    "$(cd "$prefix" && find . ! -type d | sed 's|^\./||')"
  for program in "${programs[@]}"; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is not executable"
    cmp -s "$source_dir/man/$program.1" "$prefix/share/man/man1/$program.1" ||
      fail "share/man/man1/$program.1 is not man/$program.1"
  done
  for file in README.md "$source_dir"/docs/*.md; do
    file=${file#"$source_dir"/}
    cmp -s "$source_dir/$file" "$prefix/share/doc/tess/$file" || fail "share/doc/tess/$file is not $file"
  done
  links_lead_to_files "$prefix/share/doc/tess/README.md"
  programs_work "$prefix/bin"
  echo "installed: ${#programs[@]} programs, their man pages and the docs; a new church made and checked"
}

check_man_pages() {
  command -v groff >/dev/null || skip "groff is not installed (scripts/setup installs groff-base)"
  local program page title section warnings
  same_list "the man pages in man/" "$(printf '%s.1\n' "${programs[@]}")" \
    "$(cd "$source_dir/man" && ls)"
  for program in "${programs[@]}"; do
    page=$source_dir/man/$program.1
    title=$(awk '$1 == ".TH" { print $2 " " $3; exit }' "$page")
    [[ $title == "${program^^} 1" ]] || fail "$program.1: the title line is '.TH $title', not '${program^^} 1'"
    for section in NAME SYNOPSIS DESCRIPTION FILES 'EXIT STATUS' 'SEE ALSO'; do
      grep -Eqx "\.SH \"?$section\"?" "$page" || fail "$program.1 has no section $section"
    done
    grep -A1 -x '\.SH NAME' "$page" | grep -q "^$program \\\\- " ||
      fail "$program.1: the NAME section does not begin with '$program \\- '"
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [[ -z $warnings ]] || fail "groff warns about $program.1: $warnings"
    if command -v mandoc >/dev/null; then
      warnings=$(mandoc -T lint -W warning "$page" 2>&1) || true
      [[ -z $warnings ]] || fail "mandoc warns about $program.1: $warnings"
    fi
  done
  echo "${#programs[@]} man pages, each with its sections and without warnings"
}

check_deb() {
  [[ -n ${CPACK:-} && -x $CPACK ]] || skip "cpack is not at hand (CPACK='${CPACK:-}')"
  command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed: no Debian package can be made here"
  local log=$work/cpack.log deb field depends package
  (cd "$build_dir" && "$CPACK" -G DEB -B "$work/out") >"$log" 2>&1 || fail "cpack -G DEB failed: $(cat "$log")"
  deb=("$work"/out/tess_*.deb)
  [[ ${#deb[@]} -eq 1 && -f ${deb[0]} ]] || fail "cpack made no single tess_*.deb: $(ls "$work/out")"
  package=$(basename "${deb[0]}")
  [[ $package == "tess_${version}_$(dpkg-deb -f "${deb[0]}" Architecture).deb" ]] ||
    fail "the package is named $package"
  [[ $(dpkg-deb -f "${deb[0]}" Package) == tess ]] || fail "the package is not called tess"
  [[ $(dpkg-deb -f "${deb[0]}" Version) == "$version" ]] || fail "the package's version is not $version"
  for field in Maintainer Description; do
    [[ -n $(dpkg-deb -f "${deb[0]}" $field) ]] || fail "the package has no $field"
  done
  depends=$(dpkg-deb -f "${deb[0]}" Depends)
  for package in libc6 libstdc++6 libncursesw6; do
    tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | grep -Fqx "$package" ||
      fail "the package does not depend on $package: $depends"
  done
  # Regular files only: `-rwxr-xr-x root/root 12345 2025-01-01 00:00 ./usr/bin/TESSMAIN`.
  same_list "the package's files" "$(expected_files)" \
    "$(dpkg-deb -c "${deb[0]}" | awk '/^-/ { print $NF }' | sed 's|^\./usr/||')"
  dpkg-deb -x "${deb[0]}" "$work/root"
  programs_work "$work/root/usr/bin"
  echo "$(basename "${deb[0]}"): the same files under usr/, depends on $depends"
}

case $part in
  tree) check_tree ;;
  man) check_man_pages ;;
  deb) check_deb ;;
  *) fail "unknown part '$part' (tree, man or deb)" ;;
esac
