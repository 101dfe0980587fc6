#!/usr/bin/env bats
# The three intake checks as a bats file, a peer of the intake suite.
#   BIN_EXE_yex=/path/to/yex bats bench/intake.bats

bats_require_minimum_version 1.5.0

setup() {
  home="$(mktemp -d "${TMPDIR:-/tmp}/.tmpXXXXXX")"
  mkdir -p "$home/.claude" "$home/kvr"
  printf '{"env":{"YEX":"%s","LIVE":"%s live"},"hooks":{}}' "$BIN_EXE_yex" "$BIN_EXE_yex" >"$home/.claude/settings.json"
  printf '{"ids":[],"last_used":""}' >"$home/.claude/LIVE_AGENT_IDS.json"
}

teardown() {
  rm -rf "$home"
}

yex() {
  HOME="$home" USERPROFILE="$home" KVR_HOME="$home/kvr" "$BIN_EXE_yex" "$@"
}

@test "message_file_body_accepted" {
  printf 'reminder from file\n' >"$home/msg.txt"
  run --separate-stderr yex new-alarm test-id +1h --message-file "$home/msg.txt" </dev/null
  [ "$status" -eq 0 ]
  [[ "$stderr" == *NEW-ALARM-SCHEDULED* ]]
}

@test "positional_mangled_body_rejected" {
  run --separate-stderr yex new-alarm test-id +1h -- "C:/Program Files/Git/gsd-plan-phase 19" </dev/null
  [ "$status" -ne 0 ]
  [[ "$stderr" == *MSYS-mangled* || "$stderr" == *NEW-ALARM-INVALID* ]]
}

@test "stdin_body_accepted" {
  run --separate-stderr yex new-alarm test-id +1h < <(printf 'stdin reminder body')
  [ "$status" -eq 0 ]
  [[ "$stderr" == *NEW-ALARM-SCHEDULED* ]]
}
