# Sourced by scripts/run: the demo's Photoshop installation. The program starts an installation of
# its list (the open-Photoshop dialog's "打开", a release build at its start) with no arguments and
# lets it outlive itself, as it must for a real Photoshop. The demo's installation is therefore a
# small launcher that starts the plug-in simulator exactly as scripts/run starts it, on the demo's
# port and recording into the demo's folder, and notes the process, which the demo ends with itself.

# A JSON string of a text.
pixvane_json_text() {
  local text=${1//\\/\\\\}
  text=${text//\"/\\\"}
  printf '"%s"' "$text"
}

# pixvane_demo_photoshop ENV_DIR SIMULATOR PORT RECORD_DIR LOG STARTED
#   Writes ENV_DIR/ps-sim, which starts SIMULATOR on PORT recording into RECORD_DIR, its output
#   added to LOG, and adds its process id to the file STARTED; and ENV_DIR/ps.json, which names it
#   as the one Photoshop installation.
pixvane_demo_photoshop() {
  local env=$1 sim=$2 port=$3 record=$4 log=$5 started=$6
  local launcher=$env/ps-sim
  mkdir -p "$env"
  {
    echo '#!/usr/bin/env bash'
    echo '# The demo'"'"'s Photoshop: the plug-in simulator as scripts/run starts it (written by scripts/run).'
    printf 'echo $$ >>%q\n' "$started"
    printf 'exec %q --port %q --record %q >>%q 2>&1\n' "$sim" "$port" "$record" "$log"
  } >"$launcher"
  chmod +x "$launcher"
  printf '{"photoshops":[{"path":%s,"name":"Photoshop simulator (ps-sim)","dir":%s,"exec":"ps-sim"}],"current_name":"Photoshop simulator (ps-sim)","current_index":0}\n' \
    "$(pixvane_json_text "$launcher")" "$(pixvane_json_text "$env")" >"$env/ps.json"
}

# pixvane_demo_end_photoshops STARTED RECORD_DIR
#   Ends every simulator the launcher started (their ids in the file STARTED) that still runs and
#   still records into RECORD_DIR: a process id the system gave to another program since is left
#   alone.
pixvane_demo_end_photoshops() {
  local started=$1 record=$2 pid
  [ -f "$started" ] || return 0
  while read -r pid; do
    [ -n "$pid" ] || continue
    if tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "$record"; then
      kill "$pid" 2>/dev/null || true
    fi
  done <"$started"
  rm -f "$started"
}
