#!/usr/bin/env bash
# Tries the project as a newcomer on a fresh Debian 12 machine would. For each of root and a
# user with sudo, in a root of its own: makes a minimal Debian 12 root with debootstrap (plus
# git, ca-certificates and sudo, nothing else), clones the committed main branch into it and
# follows the README there: `bash scripts/play.sh` must build the game and show it, then
# `bash scripts/test.sh` must pass. The game's window opens on an X server of this machine
# (Xvfb), as it would on a desktop; a screenshot of it must show the counters, and Escape must
# end it. Then, in a third root with nothing but debootstrap's minimal system, a player installs
# the Debian package that test.sh built (tests/package/fresh_install.sh): apt-get install of the
# .deb, the game started from several folders (a second copy with its message box), apt-get
# purge leaving no file behind.
# Takes a long time, and is not part of the test command.
#
# Usage: bash scripts/fresh-machine.sh [COMMIT]   (default: main)
# Needs root, or sudo. Everything lives in build-fresh/: the roots while they run, the cached
# Debian packages, and the logs, screenshots and timings (summary.txt) afterwards. A root is
# deleted once its run passed and kept (unmounted) for a look when it failed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=JOBS bash "$0" "$@"
fi

commit="$(git rev-parse --verify "${1:-main}^{commit}")"
repo="$(git rev-parse --path-format=absolute --git-common-dir)"
area="$PWD/build-fresh"
user=player
bash scripts/setup.sh debootstrap
mkdir -p "$area/debs"

# The Debian archive this machine's apt uses for a suite: the new root gets the same one.
mirror_of() {
  apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' 'Target-Of: deb' |
    awk -v suite="$1" '$1 == suite { print $2; exit }'
}
mirror="$(mirror_of bookworm)"
if [ -z "$mirror" ]; then
  echo "no Debian 12 (bookworm) archive in this machine's apt sources" >&2
  exit 1
fi

root=""
mounted=()
xvfb=""
play=""

# Ends what runs inside the root (nothing else lives there), then unmounts it, innermost first.
release_root() {
  local -
  set +e  # a process that ended before its kill must not stop the rest
  [ -n "$play" ] && kill "$play" 2>/dev/null
  play=""
  if [ -n "$root" ]; then
    local p
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -KILL "${p#/proc/}" 2>/dev/null
    done
    sleep 1
  fi
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount --lazy "${mounted[i]}"
  done
  mounted=()
  # And what debootstrap mounted in the root, should it have been stopped halfway.
  if [ -n "$root" ]; then
    local point
    for point in $(awk -v under="$root/" 'index($5, under) == 1 { print $5 }' /proc/self/mountinfo | sort -r); do
      umount "$point" 2>/dev/null || umount --lazy "$point"
    done
  fi
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  xvfb=""
  return 0
}
mount_in_root() {  # mount_in_root TARGET MOUNT-ARGUMENTS...
  mkdir -p "$root$1"
  mount "${@:2}" "$root$1"
  mounted+=("$root$1")
}

# Runs a shell command in the root as WHO, with the environment of a fresh login.
in_root() {
  local who="$1" command="$2"
  [ -n "${JOBS:-}" ] && command="export JOBS=$JOBS; $command"
  if [ "$who" = root ]; then
    chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root TERM=dumb \
      /bin/bash -l -c "cd && $command"
  else
    chroot "$root" /usr/sbin/runuser -l "$who" -c "$command"
  fi
}

# Near-white pixels in a region WxH+X+Y of a picture.
white_count() {
  convert "$1" -crop "$2" +repage -fuzz 25% -fill black +opaque white \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}

# Builds and starts the game with the README's command, waits for its window, takes a
# screenshot and ends the game with Escape.
play_and_look() {
  local who="$1" log="$area/$who-play.log" shot="$area/$who-game.png" display win=""
  : >"$area/display"  # not the number of the run before
  # -noreset: the probes below connect and leave while play.sh builds, and an X server that
  # resets when its last client leaves drops a game that connects meanwhile.
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$area/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 600); do [ -s "$area/display" ] && break; sleep 0.05; done
  [ -s "$area/display" ] || { echo "Xvfb did not start"; return 1; }
  display=":$(cat "$area/display")"
  in_root "$who" "cd perumia && DISPLAY=$display bash scripts/play.sh" >"$log" 2>&1 &
  play=$!
  # The first build comes before the window: wait as long as it runs.
  while kill -0 "$play" 2>/dev/null; do
    win="$(DISPLAY=$display xdotool search --onlyvisible --name . 2>/dev/null | head -n 1)" || true
    [ -n "$win" ] && break
    sleep 1
  done
  if [ -z "$win" ]; then
    echo "the game showed no window; the end of $log:"
    tail -n 20 "$log"
    return 1
  fi
  local caption
  caption="$(DISPLAY=$display LC_ALL=C.UTF-8 xprop -id "$win" _NET_WM_NAME)"
  if ! grep -q '"ぺるみあ"' <<<"$caption"; then
    echo "a window that is not the game's: $caption"
    return 1
  fi
  sleep 3  # a few hundred frames
  DISPLAY=$display import -window "$win" "$shot"
  local white
  white="$(white_count "$shot" 120x40+0+0)"
  DISPLAY=$display xdotool windowfocus --sync "$win" key Escape
  local code=0
  timeout 30 tail --pid="$play" -f /dev/null || true
  if kill -0 "$play" 2>/dev/null; then
    echo "the game did not end on Escape"
    return 1
  fi
  wait "$play" || code=$?
  play=""
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
  echo "  window shown; $white near-white pixels where the counters are ($shot); exit code $code"
  [ "$white" -gt 40 ] && [ "$code" -eq 0 ]
}

now() { date +%s; }

# make_root WHO [DEBOOTSTRAP-OPTIONS...]: a minimal Debian 12 root in $root from this machine's
# archive, with the updates and security suites, and the file systems programs expect.
make_root() {
  debootstrap --variant=minbase "${@:2}" --cache-dir="$area/debs" \
    bookworm "$root" "$mirror" >"$area/$1-debootstrap.log" 2>&1 ||
    { echo "debootstrap failed: $area/$1-debootstrap.log"; return 1; }
  {
    echo "deb $mirror bookworm main"
    local updates security
    updates="$(mirror_of bookworm-updates)"
    security="$(mirror_of bookworm-security)"
    [ -n "$updates" ] && echo "deb $updates bookworm-updates main"
    [ -n "$security" ] && echo "deb $security bookworm-security main"
  } >"$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  echo "127.0.0.1 localhost $(hostname)" >"$root/etc/hosts"
  mount_in_root /proc -t proc proc
  mount_in_root /sys -t sysfs sysfs
  mount_in_root /dev/pts -t devpts devpts -o newinstance,ptmxmode=0666
  ln -sf pts/ptmx "$root/dev/ptmx"
  mount_in_root /dev/shm -t tmpfs tmpfs -o mode=1777
  [ -c "$root/dev/null" ] || { echo "debootstrap made no device files in $root/dev"; return 1; }
  # The root reaches the network as this machine does, through its resolver, and so trusts
  # what this machine has added to its certificates (a proxy's own, say), or npm cannot fetch.
  if [ -x "$root/usr/sbin/update-ca-certificates" ] &&
    compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
    chroot "$root" update-ca-certificates >/dev/null 2>&1 ||
      { echo "the root did not take this machine's added certificates"; return 1; }
    # node keeps a list of its own unless told of the system's.
    echo "export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt" \
      >"$root/etc/profile.d/added-certificates.sh"
  fi
}

# One newcomer's run: WHO is root or the sudo user. Prints the step times; fails on the first
# step that does.
fresh_run() {
  local who="$1" start step
  root="$area/root-$who"
  start="$(now)"
  if [ -e "$root" ]; then
    if grep -q " $root[/ ]" /proc/self/mountinfo; then
      echo "$root still has something mounted; not deleting it" >&2
      return 1
    fi
    rm -rf "$root"
  fi

  step="$(now)"
  make_root "$who" --include=git,ca-certificates,sudo || return 1
  echo "  debootstrap: $(($(now) - step)) s"

  local home=/root
  if [ "$who" != root ]; then
    chroot "$root" useradd --create-home --shell /bin/bash --groups sudo "$who"
    echo "$who ALL=(ALL:ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$who"
    chmod 0440 "$root/etc/sudoers.d/$who"
    home="/home/$who"
  fi
  git clone --quiet --no-checkout --no-hardlinks "$repo" "$root$home/perumia"
  git -C "$root$home/perumia" checkout --quiet "$commit"
  [ "$who" != root ] && chroot "$root" chown -R "$who:$who" "$home/perumia"

  step="$(now)"
  play_and_look "$who" || { echo "  play.sh: FAILED ($area/$who-play.log)"; return 1; }
  echo "  play.sh, first build to the game's window: $(($(now) - step)) s"

  step="$(now)"
  if ! in_root "$who" "cd perumia && CI=true bash scripts/test.sh" >"$area/$who-test.log" 2>&1; then
    echo "  test.sh: FAILED; the end of $area/$who-test.log:"
    tail -n 30 "$area/$who-test.log"
    return 1
  fi
  echo "  test.sh: $(($(now) - step)) s"
  # The package the test command built, for a player's install in a root of its own.
  cp "$root$home"/perumia/build-package/perumia_*.deb "$area/"
  release_root
  rm -rf "$root"
  echo "  all: $(($(now) - start)) s"
}

# A player's install of that package in a fresh minimal root: apt-get pulls in what the game
# needs, the game starts from any folder and shows the field, and apt-get purge leaves nothing.
package_run() {
  local start deb
  root="$area/root-package"
  start="$(now)"
  deb="$(ls "$area"/perumia_*.deb 2>/dev/null | tail -n 1)" || true  # none: said below
  [ -n "$deb" ] || { echo "  no package was built in the runs before"; return 1; }
  if [ -e "$root" ]; then
    if grep -q " $root[/ ]" /proc/self/mountinfo; then
      echo "$root still has something mounted; not deleting it" >&2
      return 1
    fi
    rm -rf "$root"
  fi
  make_root package || return 1
  bash tests/package/fresh_install.sh "$root" "$deb" "$area/package-game.png" >"$area/package-install.log" 2>&1 ||
    { echo "  the package's install: FAILED; the end of $area/package-install.log:"
      tail -n 30 "$area/package-install.log"; return 1; }
  grep -E '^(apt pulled|perumia depends|of them|started from|a second copy|after the purge)' "$area/package-install.log" |
    sed 's/^/  /'
  release_root
  rm -rf "$root"
  echo "  all: $(($(now) - start)) s"
}

# Each run in a subshell of its own that stops at its first failing step and always releases
# its root on the way out. The summary's tee outlives a Ctrl-C or kill: it keeps the messages of
# a run being stopped, and that run is not ended by a broken pipe before it released its root.
{
  echo "fresh Debian 12 from $mirror, commit $commit"
  status=0
  rm -f "$area"/perumia_*.deb
  for who in root "$user" package; do
    [ "$who" = package ] && echo "a player installing the package:" || echo "as $who:"
    set +e
    (
      set -e
      trap release_root EXIT
      trap 'exit 130' INT TERM
      if [ "$who" = package ]; then package_run; else fresh_run "$who"; fi
    )
    code=$?
    set -e
    [ "$code" -ne 130 ] || { echo "  stopped"; exit 130; }  # by Ctrl-C or kill: no further runs
    if [ "$code" -eq 0 ]; then
      echo "  passed"
    else
      status=1
      echo "  FAILED (the root is kept in $area/root-$who)"
    fi
  done
  exit "$status"
} 2>&1 | (trap '' INT TERM; exec tee "$area/summary.txt")
exit "${PIPESTATUS[0]}"
