# Shared by ./test and bench/fuzz.sh (sourced).
# fuzz_max_len TARGET: the largest input a target is given: structured text
# files up to 1 MiB (deep nesting needs room), the preference database as
# large as a real one grows (a larger file only makes each run slower).
fuzz_max_len() {
  case "$1" in
    preference_db) echo 65536 ;;
    *) echo 1048576 ;;
  esac
}
