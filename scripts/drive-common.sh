# Shared by the scripts that drive real windows as a designer would (scripts/demo-drive,
# scripts/expand-drive, scripts/fusion-drive, scripts/lang-drive); sourced, not run. Before
# sourcing, set `demo` (the run's folder: PIXVANE_DEMO_DIR when set, so that everything of the run
# goes under it), `shots` (where the screenshots go) and `trace` (the windows' trace file, begun
# afresh here: a folder used before keeps the records of its earlier run).
# Without DISPLAY (or with PIXVANE_DEMO_XVFB=1) it starts a private Xvfb with a window manager.

mkdir -p "$demo" "$shots"
: >"$trace"

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ] || [ "${PIXVANE_DEMO_XVFB:-0}" = 1 ]; then
  Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$demo/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$demo/display" ] && break; sleep 0.05; done
  export DISPLAY=:$(cat "$demo/display")
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 0.5
fi

step=0
shot() {
  step=$((step + 1))
  import -window root "$shots/$(printf '%02d' $step)-$1.png"
  echo "step $step: $1 ($shots/$(printf '%02d' $step)-$1.png)"
}
# Keeps a copy of the file $1 among the screenshots as the next step, named $2.
keep() {
  step=$((step + 1))
  cp "$1" "$shots/$(printf '%02d' $step)-$2"
  echo "step $step: $2 ($shots/$(printf '%02d' $step)-$2)"
}
fail() {
  echo "$1; see $demo/run.log and $demo/ps-sim.log" >&2
  exit 1
}

# The last trace record of an event that matches a jq condition, waited for up to 60 s.
wait_record() {
  local record=
  for _ in $(seq 600); do
    [ -f "$trace" ] && record=$(jq -c "select(.event == \"$1\" and ($2))" "$trace" 2>/dev/null | tail -n1)
    [ -n "$record" ] && break
    sleep 0.1
  done
  echo "$record"
}
click_in() {
  # shellcheck disable=SC2046
  xdotool mousemove --window "$1" $2 click 1
}

# The main window once it shows its pages (its trace record), activated; the panel tests its
# engine when it first shows, so this waits a little beyond.
main_window() {
  local main
  main=$(wait_record mainFrame '.inited == true and .hasConnCfg == true')
  [ -n "$main" ] || fail "the main window did not show its pages"
  sleep 1.5
  local window
  window=$(jq -r '.nativeWindow' <<<"$main")
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  echo "$window"
}
# A point of window $1 as fractions $2 and $3 of its width and height, as "x y".
at() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$(awk -v w="$WIDTH" -v f="$2" 'BEGIN{printf "%d", w*f}') $(awk -v h="$HEIGHT" -v f="$3" 'BEGIN{printf "%d", h*f}')"
}
# Waits up to 60 s for the plug-in simulator to write its document more often than $1 times.
wait_document_written() {
  for _ in $(seq 600); do
    [ "$(grep -c 'written to' "$demo/ps-sim.log")" -gt "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
