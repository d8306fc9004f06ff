# Helpers of the whole-program benchmarks that run a live station: a
# Mosquitto on a free loopback port, vorn-sim on a pseudo-terminal, the
# station joined to both, and what /proc tells of a process. Sourced by
# bench/battery/run, bench/flood/run and bench/network_queue/run.
#
# The caller sets $root (the checkout) and $build (the build folder), and
# $work (a scratch folder it removes).

live_station=${VORN_STATION:-$build/app/vorn-station}
live_sim=${VORN_SIM:-$build/tools/vorn-sim/vorn-sim}
live_pids=()

live_check() {
  for exe in "$live_station" "$live_sim"; do
    [ -x "$exe" ] || { echo "bench: $exe is missing; build vorn-station and vorn-sim in $build" >&2; exit 1; }
  done
  command -v mosquitto >/dev/null || { echo "bench: mosquitto is missing (scripts/setup installs it)" >&2; exit 1; }
}

# Ends every process the bench started, newest first.
live_cleanup() {
  local i
  for ((i = ${#live_pids[@]} - 1; i >= 0; i--)); do
    kill "${live_pids[$i]}" 2>/dev/null || true
    wait "${live_pids[$i]}" 2>/dev/null || true
  done
  live_pids=()
}

live_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# live_broker DIR: starts a broker for anonymous clients; sets $live_broker_port.
live_broker() {
  local dir=$1
  live_broker_port=$(live_free_port)
  printf 'listener %s 127.0.0.1\nallow_anonymous true\nmax_packet_size 66560\n' "$live_broker_port" >"$dir/mosquitto.conf"
  mosquitto -c "$dir/mosquitto.conf" >"$dir/mosquitto.log" 2>&1 &
  live_pids+=($!)
  local _
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$live_broker_port") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "bench: mosquitto did not start" >&2
  return 1
}

# live_sim DIR ARGS...: vorn-sim on a pseudo-terminal; sets $live_pty.
live_sim() {
  local dir=$1
  shift
  rm -f "$dir/pty"
  "$live_sim" --path-file "$dir/pty" "$@" >"$dir/sim.log" 2>&1 &
  live_pids+=($!)
  local _
  for _ in $(seq 100); do
    [ -s "$dir/pty" ] && break
    sleep 0.1
  done
  [ -s "$dir/pty" ] || { echo "bench: vorn-sim gave no device" >&2; return 1; }
  live_pty=$(cat "$dir/pty")
}

# live_station_dir DIR STATION [EXTRA_SETTINGS]: the station's files, COM1 on
# $live_pty, on the flight "bench" of the broker $live_broker_port.
live_station_dir() {
  local dir=$1 name=$2 extra=${3:-}
  mkdir -p "$dir"
  cp "$root/tests/data/Equation.txt" "$dir/Equation.txt"
  printf '1\r\n9600\r\nN\r\n8\r\n1\r\n' >"$dir/RS232.cfg"
  printf '[ports]\nCOM1=%s\n[network]\nbroker=127.0.0.1:%s\nstation=%s\nflight=bench\n[station]\nsource=fixe\nlatitude=45.70\nlongitude=4.78\naltitude=200\n%s' \
    "$live_pty" "$live_broker_port" "$name" "$extra" >"$dir/vorn-station.ini"
}

# live_start DIR ARGS...: the station in DIR with --open-link and ARGS; sets
# $live_station_pid. LIVE_DISPLAY=xvfb runs it on an Xvfb of its own (the
# default when xvfb-run is installed), offscreen otherwise.
live_start() {
  local dir=$1
  shift
  local display=${LIVE_DISPLAY:-$(command -v xvfb-run >/dev/null && echo xvfb || echo offscreen)}
  if [ "$display" = xvfb ]; then
    (cd "$dir" && VORN_STATION_SETTINGS="$dir/vorn-station.ini" exec xvfb-run -a -s "-screen 0 1366x768x24" \
      "$live_station" --open-link "$@" >"$dir/station.log" 2>&1) &
  else
    (cd "$dir" && VORN_STATION_SETTINGS="$dir/vorn-station.ini" QT_QPA_PLATFORM=offscreen exec \
      "$live_station" --open-link "$@" >"$dir/station.log" 2>&1) &
  fi
  live_pids+=($!)
  # The station's own process (under xvfb-run, a child of its shell).
  local _ pid=""
  for _ in $(seq 200); do
    pid=$(live_find_station "$dir")
    [ -n "$pid" ] && break
    sleep 0.1
  done
  [ -n "$pid" ] || { echo "bench: the station did not start" >&2; return 1; }
  live_station_pid=$pid
  # Ended first: xvfb-run then ends by itself and takes its Xvfb with it.
  live_pids+=("$pid")
}

# The station process whose working directory is DIR.
live_find_station() {
  local dir=$1 p
  for p in $(pgrep -f "^$live_station "); do
    [ "$(readlink "/proc/$p/cwd" 2>/dev/null)" = "$dir" ] && { echo "$p"; return 0; }
  done
  return 0
}

# Processor time of PID in clock ticks (utime + stime of all its threads).
live_cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Context switches of all its threads (voluntary and not): its wake-ups.
live_switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n + 0}'
}
live_rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
live_threads() { ls "/proc/$1/task" | wc -l; }
# Per thread: "tid name switches", for a breakdown (BENCH_THREADS=1).
live_thread_switches() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v tid="${t##*/}" '/^Name:/ {n = $2} /^(non)?voluntary_ctxt_switches/ {s += $2} END {print tid, n, s}' "$t/status" 2>/dev/null
  done
}
