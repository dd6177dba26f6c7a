#!/usr/bin/env bash
# Shell helpers the Windows tree's scripts share (sourced).

# Waits up to $1 seconds for the command after it (a program or a function) to succeed.
wait_for() {
  local seconds="$1" i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# The process $1 has ended.
ended() { ! kill -0 "$1"; }
