#!/usr/bin/env bash
# Runs a test program against private Secret Services: first inside a private
# D-Bus session with gnome-keyring unlocked by a throwaway password, then in
# a session with no Secret Service at all. Everything lives in a scratch home;
# the user's session bus and keyring are never reached. Without the tools the
# program runs once without a service and its keyring tests skip.
set -u

program="$1"
shift

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  echo "dbus-run-session or gnome-keyring-daemon is missing: the keyring tests skip"
  LARKMOOR_TEST_KEYRING=missing exec "$program" "$@"
fi

# A session bus that starts no service by itself, so that only the keyring
# started here can answer.
cat >"$scratch/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$scratch</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

run_in_session() {
  local mode="$1"
  shift
  LARKMOOR_TEST_KEYRING="$mode" timeout --kill-after=10 150 \
    dbus-run-session --config-file="$scratch/session.conf" -- bash -c '
      mode="$LARKMOOR_TEST_KEYRING"
      if [ "$mode" = unlocked ]; then
        head -c 24 /dev/urandom | base64 | timeout 20 gnome-keyring-daemon --unlock --components=secrets >/dev/null
        # The daemon makes its keyring after it returns: wait, at most 10 s,
        # until the default collection is there and unlocked.
        ready=""
        for _ in $(seq 50); do
          if dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets/aliases/default \
               org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null |
             grep -q "boolean false"; then
            ready=yes
            break
          fi
          sleep 0.2
        done
        if [ -z "$ready" ]; then
          echo "gnome-keyring-daemon did not start: the keyring tests skip"
          export LARKMOOR_TEST_KEYRING=missing
        fi
      fi
      exec "$@"' bash "$program" "$@"
}

status=0
run_in_session unlocked "$@" || status=$?
run_in_session none "$@" || status=$?
exit "$status"
