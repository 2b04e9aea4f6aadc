#!/usr/bin/env bash
# Fault matrix, end to end: the real host program with its plug-in runs against sitesim on a
# display with a window manager, while the site misbehaves in one way per scenario. Each
# scenario checks, from outside as a user would, what appears on screen (the main window,
# pop-ups, the "Error" boxes), that the program keeps answering, that it ends in time when
# closed, that its threads and memory stay bounded, and that nothing crashed.
#
#   fault-matrix.sh BIN_DIR
#
# BIN_DIR holds roduviriz, roduviriz.so, roduviriz.skin and sitesim. Without DISPLAY the
# driver runs itself on a private Xvfb display with openbox (tests/support/gui-session).
# One line per scenario ("PASS name - detail" / "FAIL name - why"), then "N passed, M failed";
# the exit status is 1 when a scenario failed, 2 for a bad command line.
#
# Bounds the scenarios rely on (set in the program, checked here from outside):
#   - a download's body is capped at 8 MiB (DownloadThread::MAX_BODY): the 50 MiB thumbnail
#     fails early and shows the placeholder;
#   - a picture whose header announces a side over 4096 pixels is not decoded
#     (PopupDialog::MAX_PICTURE_SIDE): the 10 000 x 10 000 thumbnail shows the placeholder;
#   - a performer-script line is read up to 64 KiB (PerformerScriptParser::MAX_LINE_BYTES);
#   - after a failed download of the performer script the program waits 1 s, then twice as
#     long each time up to the refresh interval (1 s here), and gives up at the tenth failure;
#   - the performer script gives up after 3 s without an answer, a thumbnail or the login
#     check after 10 s, an update download after 5 s; a body may keep the program waiting 30 s
#     in all plus a second per 8 KiB it announces; every wait notices a stop within 0.1 s, so
#     closing the main window ends the program within 2 s whatever a server does.
#   Peak resident memory stays under ROD_FAULTS_HWM_MIB throughout (about 50 MiB is usual;
#   decoding the 10 000 x 10 000 picture alone would take some 290 MiB).
#
# Environment:
#   ROD_FAULTS_ONLY=REGEX   run only the scenarios whose name matches
#   ROD_FAULTS_HWM_MIB=N    peak resident memory allowed to the program (default 320)
#   ROD_FAULTS_SLOW=N       multiply every time bound by N (sanitizer builds are slower)
#   ROD_FAULTS_KEEP=1       keep the work folder (logs, screenshots) and print its name
#   ROD_FAULTS_REPORT=FILE  also write the scenario lines and the tally to FILE
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: fault-matrix.sh BIN_DIR" >&2
    exit 2
fi
bin=$(cd "$1" && pwd)
for program in roduviriz roduviriz.so roduviriz.skin sitesim; do
    if [ ! -e "$bin/$program" ]; then
        echo "fault-matrix: $bin/$program is missing" >&2
        exit 2
    fi
done
if [ -z "${DISPLAY:-}" ]; then
    ROD_WM=1 exec "$here/../support/gui-session" bash "$0" "$@"
fi
for tool in xdotool xprop import compare curl tinyproxy; do
    command -v $tool >/dev/null || { echo "fault-matrix: $tool is needed" >&2; exit 2; }
done

# Proxies are chosen per scenario: none from the caller's environment (curl obeys them too).
unset http_proxy HTTP_PROXY no_proxy NO_PROXY
only=${ROD_FAULTS_ONLY:-}
report_file=${ROD_FAULTS_REPORT:-}
[ -z "$report_file" ] || : >"$report_file"
# A line of the outcome: on the output, and in the report file when one is asked for.
say() {
    echo "$1"
    [ -z "$report_file" ] || echo "$1" >>"$report_file"
}
hwm_limit_mib=${ROD_FAULTS_HWM_MIB:-320}
slow=${ROD_FAULTS_SLOW:-1}
work=$(mktemp -d /tmp/rod-faults-XXXXXX)
passed=0
failed=0

# Every process started here, so that a failing scenario never leaves one behind.
own_pids=()
wm_pid=""
stop_own() {
    local pid
    for pid in "${own_pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${own_pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    own_pids=()
}
leave() {
    stop_own
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    if [ "${ROD_FAULTS_KEEP:-0}" = 1 ]; then
        echo "fault-matrix: work folder $work"
    else
        rm -rf "$work"
    fi
}
trap leave EXIT
trap 'exit 130' INT TERM

# A window manager is needed for activation and for closing windows the way a user does.
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
fi

now_ms() { date +%s%3N; }

# wait_for SECONDS COMMAND...: polls the command until it succeeds; false after the limit.
wait_for() {
    local limit_ms end
    limit_ms=$(awk -v s="$1" -v k="$slow" 'BEGIN { printf "%d", s * k * 1000 }')
    end=$(($(now_ms) + limit_ms))
    shift
    while :; do
        "$@" && return 0
        [ "$(now_ms)" -ge "$end" ] && return 1
        sleep 0.1
    done
}

# Holds for the whole period unless the command fails on some poll: for "nothing happens".
holds_for() {
    local end
    end=$(($(now_ms) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000 }')))
    shift
    while [ "$(now_ms)" -lt "$end" ]; do
        "$@" || return 1
        sleep 0.1
    done
}

# ---------------------------------------------------------------------------------------------
# The simulated site.

site_pid=""
port=""
site_log=""
# start_site [sitesim options...]
start_site() {
    site_log=$sc/site.log
    : >"$site_log"
    "$bin/sitesim" --port 0 --log "$site_log" --tick 0 --seed 11 --performers 24 "$@" \
        >"$sc/site.out" 2>"$sc/site.err" &
    site_pid=$!
    own_pids+=("$site_pid")
    port=""
    site_port() {
        port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$sc/site.out" 2>/dev/null | head -n1)
        [ -n "$port" ]
    }
    wait_for 10 site_port || { note "sitesim did not start"; return 1; }
}

# site PATH: the body of a GET on the site, for the control paths.
site() {
    curl -s --max-time 10 "http://127.0.0.1:$port$1"
}

urlencode() {
    local s=$1 out="" c i
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        case $c in
        [A-Za-z0-9._~-]) out+=$c ;;
        *) out+=$(printf '%%%02X' "'$c") ;;
        esac
    done
    printf '%s' "$out"
}

# fault PATH_PREFIX MODE [extra query]
fault() {
    [ "$(site "/_control/fault?path=$(urlencode "$1")&mode=$2${3:+&$3}")" = ok ] ||
        note "sitesim refused the fault $2 on $1"
}
clear_faults() { site /_control/clear >/dev/null; }
set_state() { site "/_control/set?name=$1&state=$2" >/dev/null; }

# Requests the program made whose path starts with the prefix.
requests() { awk -F'\t' -v p="$1" 'index($2, p) == 1' "$site_log" | wc -l; }
at_least_requests() { [ "$(requests "$1")" -ge "$2" ]; }

readonly SCRIPT=/include/js/online_performers.js
readonly THUMBS=/WebArchive/
readonly LOGIN=/zirovudaroro
readonly UPDATE=/cgi-bin/app/update.cgi

# A performer the site has never had: bringing one online makes a pop-up.
fresh_name() { printf 'Fresh_%s%s' "$RANDOM" "$RANDOM"; }

# ---------------------------------------------------------------------------------------------
# The program.

app=$work/app
mkdir -p "$app"
cp "$bin/roduviriz" "$bin/roduviriz.so" "$bin/roduviriz.skin" "$app/"

host_pid=""
host_rc=""
# write_config [SECONDS]: the site on sitesim (or on site_address over site_scheme, when a
# scenario sets them), quick refreshes, pop-ups for SECONDS (2).
site_address=""
site_scheme=""
write_config() {
    local address=${site_address:-127.0.0.1:$port}
    mkdir -p "$sc/home"
    {
        printf '[Site]\nwebHost=%s\nimageHost=%s\npreviewHost=%s\nscheme=%s\n' \
            "$address" "$address" "$address" "${site_scheme:-http}"
        printf '[System]\nsyncinterval=1\n[SplashScreen]\nduration=1\n[PopupDialog]\nduration=%s\n' \
            "${1:-2}"
    } >"$sc/home/.Roduviriz"
    chmod 600 "$sc/home/.Roduviriz"
}

run_in_home() {
    HOME=$sc/home XDG_CONFIG_HOME=$sc/home/.config XDG_DATA_HOME=$sc/home/.local/share \
        XDG_CACHE_HOME=$sc/home/.cache "$@"
}

# Extra environment of the program ("NAME=value" words), for example its proxy.
host_env=()
start_host() {
    (cd "$sc" && exec env HOME="$sc/home" XDG_CONFIG_HOME="$sc/home/.config" \
        XDG_DATA_HOME="$sc/home/.local/share" XDG_CACHE_HOME="$sc/home/.cache" \
        "${host_env[@]}" "$app/roduviriz" >"$sc/host.out" 2>"$sc/host.err") &
    host_pid=$!
    own_pids+=("$host_pid")
    host_rc=""
    wait_for 20 frame_shown || { note "the main window did not appear"; return 1; }
}

host_gone() {
    local state=""
    [ -r "/proc/$host_pid/stat" ] || return 0
    read -r _ _ state _ <"/proc/$host_pid/stat" 2>/dev/null || return 0
    [ "$state" = Z ]
}
host_alive() { ! host_gone; }

# wait_exit SECONDS: the program ends within the bound; sets host_rc.
wait_exit() {
    if wait_for "$1" host_gone; then
        wait "$host_pid"
        host_rc=$?
        return 0
    fi
    return 1
}

status_field() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$host_pid/status" 2>/dev/null; }
threads() { status_field Threads; }
hwm_mib() { echo $(($(status_field VmHWM) / 1024)); }

# The scenarios name the program's windows by their English titles, but the windows are found
# by the program's process and their kind (tests/support/program-windows): the catalogue
# translates the titles.
window_kind() {
    case $1 in
    "Orlavin ZirovUdaroro") echo main ;;
    Popup) echo popup ;;
    Authentication | Preferences) echo dialog ;;
    Error | Confirm) echo box ;;
    esac
}
visible() {
    local kind
    kind=$(window_kind "$1")
    if [ -n "$kind" ]; then
        "$here/../support/program-windows" "$host_pid" "$kind"
    else
        # A window of no known kind by its title, which holds in the C locale only. (--all:
        # the conditions are otherwise joined by "or", and every window of the program matches.)
        xdotool search --all --onlyvisible --pid "$host_pid" --name "^$1\$"
    fi 2>/dev/null
}
count_visible() { visible "$1" | wc -l; }
shown() { [ "$(count_visible "$1")" -gt 0 ]; }
not_shown() { [ "$(count_visible "$1")" -eq 0 ]; }
frame_id() { visible "Orlavin ZirovUdaroro" | head -n1; }
frame_shown() { [ -n "$(frame_id)" ]; }
popups() { count_visible Popup; }
popups_at_least() { [ "$(popups)" -ge "$1" ]; }
no_popups() { [ "$(popups)" -eq 0 ]; }
no_error_box() { not_shown Error; }

activate() { timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1; }

# Closes the main window as a user does: the window manager's close key.
close_frame() {
    local frame=""
    wait_for 2 frame_shown && frame=$(frame_id)
    [ -n "$frame" ] || return 1
    activate "$frame"
    xdotool key --clearmodifiers alt+F4
}

# Answers the visible box with the given title by pressing Return in it.
answer_box() {
    local box
    box=$(visible "$1" | head -n1)
    [ -n "$box" ] || return 1
    activate "$box"
    xdotool key --clearmodifiers Return
}

# Opens "&Tool" > "&UpdateFavorite" from the keyboard; the menu needs a moment to open, so the
# item's key is repeated until the account dialog is up (a stray key only selects a tree row).
open_account_dialog() {
    local frame
    frame=$(frame_id)
    [ -n "$frame" ] || return 1
    for _ in 1 2 3; do
        activate "$frame" || continue
        xdotool key --clearmodifiers alt+t
        sleep 0.4
        xdotool key u
        wait_for 3 shown Authentication && return 0
        xdotool key Escape
    done
    return 1
}

# The program's GUI thread answers input: the account dialog opens and closes again.
# (Only while no favourites are loaded: after that the command skips the dialog.)
gui_responds() {
    open_account_dialog || return 1
    activate "$(visible Authentication | head -n1)"
    xdotool key --clearmodifiers Escape
    wait_for 5 not_shown Authentication
}

# Logs in through the menu and the account dialog as a person would.
login_as() {
    open_account_dialog || { note "the account dialog did not open"; return 1; }
    activate "$(visible Authentication | head -n1)"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Tab ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Return
    wait_for 5 not_shown Authentication || note "the account dialog stayed open"
}

# The picture area of a pop-up (inside its 107 x 82 profile image).
popup_picture() {
    local popup
    popup=$(visible Popup | head -n1)
    [ -n "$popup" ] || return 1
    # (import waits forever for a window that closes while it reads it)
    timeout 5 import -window "$popup" -crop 60x40+45+55 +repage "$1" 2>/dev/null
}
same_picture() {
    local diff
    diff=$(compare -metric AE "$1" "$2" null: 2>&1)
    [ "${diff%% *}" = 0 ]
}

# ---------------------------------------------------------------------------------------------
# Scenario bookkeeping.

problems=()
note() { problems+=("$*"); }
# expect "what went wrong otherwise" COMMAND...
expect() {
    local what=$1
    shift
    "$@" || note "$what"
}

sc=""
name=""
# begin NAME: a scenario with a work folder and processes of its own.
begin() {
    sc=$work/$1
    mkdir -p "$sc"
    host_pid=""
    site_pid=""
    site_address=""
    site_scheme=""
    next_case "$1"
}
# next_case NAME: another scenario line within the same run of the program.
next_case() {
    name=$1
    problems=()
}

# Crash signs in what the program wrote.
# (the toolkit's own assertions read "file(line): assert ... failed"; GTK's warnings are not crashes)
readonly CRASH_SIGNS='AddressSanitizer|LeakSanitizer|ThreadSanitizer|runtime error:|Segmentation fault|terminate called|[)]: assert |wxWidgets Debug Alert'
check_stderr() {
    local first
    first=$(grep -E -m1 -i "$CRASH_SIGNS" "$1" | cut -c1-160)
    [ -z "$first" ] || note "$(basename "$1"): $first"
}

# report DETAIL: prints the scenario's line.
report() {
    if [ -n "$host_pid" ] && host_gone && [ -z "$host_rc" ]; then
        wait "$host_pid"
        host_rc=$?
        note "the program ended unasked (status $host_rc)"
    fi
    [ -s "$sc/host.err" ] && check_stderr "$sc/host.err"
    if [ ${#problems[@]} -eq 0 ]; then
        say "PASS $name - $1"
        passed=$((passed + 1))
    else
        local IFS=';'
        say "FAIL $name - ${problems[*]}"
        failed=$((failed + 1))
    fi
}

# end DETAIL: stops whatever still runs and prints the scenario's line.
end() {
    if [ -n "$host_pid" ] && host_alive; then
        note "the program was still running at the end"
        kill "$host_pid" 2>/dev/null
        wait_for 5 host_gone
        host_rc=killed
    fi
    [ -s "$sc/update.err" ] && check_stderr "$sc/update.err"
    stop_own
    report "$1"
}

# A scenario runs when no filter is set or its name matches the filter.
wanted() { [ -z "$only" ] || [[ $1 =~ $only ]]; }

# Closes the main window and expects a clean end within the bound.
close_and_expect_clean_exit() {
    local bound=$1 start
    start=$(now_ms)
    expect "the main window could not be closed" close_frame
    if wait_exit "$bound"; then
        [ "$host_rc" = 0 ] || note "exit status $host_rc after closing"
        closing_ms=$(($(now_ms) - start))
    else
        note "still running ${bound}s after the main window was closed"
        closing_ms=-1
    fi
}
closing_ms=0

# The first list has arrived when a second script request follows a successful first one.
first_list_in() { wait_for 10 at_least_requests "$SCRIPT" 2; }

# Brings a new performer online (the pop-up follows); prints the name.
announce_one() {
    local who
    who=$(fresh_name)
    set_state "$who" free
    echo "$who"
}

at_most_requests() { [ "$(requests "$1")" -le "$2" ]; }
popups_at_most() { [ "$(popups)" -le "$1" ]; }

# A fault of the performer script for a few downloads, then the site answers again: no box
# before the tenth failure, and the program keeps its list through the outage, so the one
# performer who comes online afterwards is the only news (a list lost or half-read in the
# outage would announce everybody again). Here and in the other outage scenarios pop-ups stay
# 4 s, so that a slow look at the windows on a loaded machine does not miss the one that counts.
# script_outage NAME MODE COUNT DESCRIPTION [SITE_OPTIONS...]
script_outage() {
    local mode=$2 count=$3 before who
    begin "$1"
    start_site "${@:5}" || { end "-"; return; }
    write_config 4
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    before=$(requests "$SCRIPT")
    fault "$SCRIPT" "$mode" "count=$count"
    expect "the site was not asked again after the outage" \
        wait_for 20 at_least_requests "$SCRIPT" $((before + count + 1))
    expect "an Error box appeared after $count failures" holds_for 2 no_error_box
    expect "pop-ups appeared after the outage: the list was lost" no_popups
    expect "the main window went away" frame_shown
    who=$(announce_one)
    expect "no pop-up for $who after the site answered again" wait_for 8 popups_at_least 1
    expect "more than one pop-up after the outage" holds_for 2 popups_at_most 1
    close_and_expect_clean_exit 10
    end "$4; one pop-up ($who) after it; closed in ${closing_ms} ms, status ${host_rc:-?}"
}

scenario_site_down_at_start() {
    local at_box
    begin site_down_at_start
    start_site || { end "-"; return; }
    fault "$SCRIPT" refuse
    write_config
    start_host || { end "-"; return; }
    if wait_for 30 shown Error; then
        at_box=$(requests "$SCRIPT")
        [ "$at_box" -eq 10 ] || note "the box came with download $at_box, not the tenth"
        # The refresh thread waits for the answer: no download while the box is open.
        expect "downloads went on while the box was open" holds_for 1 at_most_requests "$SCRIPT" 10
        expect "more than one Error box" [ "$(count_visible Error)" -eq 1 ]
        expect "the box could not be answered" answer_box Error
        if wait_exit 10; then
            [ "$host_rc" = 0 ] || note "exit status $host_rc after the box"
        else
            note "still running 10 s after the box was answered"
        fi
    else
        note "no Error box after $(requests "$SCRIPT") failed downloads"
    fi
    end "nine failures silent, the box with the tenth (${at_box:-?} requests), answered: exit status ${host_rc:-?}"
}

scenario_site_down_after_first_list() {
    local before who
    begin site_down_after_first_list
    start_site || { end "-"; return; }
    write_config 4
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    # Two outages of nine refused downloads each, one success between them: the count of
    # failures starts again after the success, so neither outage brings the box.
    for round in 1 2; do
        before=$(requests "$SCRIPT")
        fault "$SCRIPT" refuse count=9
        expect "outage $round: the site was not asked again" \
            wait_for 15 at_least_requests "$SCRIPT" $((before + 10))
        expect "outage $round: an Error box appeared" holds_for 1.5 no_error_box
    done
    expect "pop-ups appeared after the outages: the list was lost" no_popups
    expect "the main window went away" frame_shown
    who=$(announce_one)
    expect "no pop-up for $who once the site was back" wait_for 8 popups_at_least 1
    expect "more than one pop-up once the site was back" holds_for 2 popups_at_most 1
    close_and_expect_clean_exit 10
    end "two outages of 9 refused downloads: no box, list kept, the change ($who) arrived; closed in ${closing_ms} ms"
}

# The site is away for two seconds (a restart, a reconnect): the program waits a second and
# then longer between tries, so it neither gives up nor hammers the site, keeps its list
# through the outage, and the one performer who comes online afterwards is the only news.
scenario_site_away_2s() {
    local before tries who
    begin site_away_2s
    start_site || { end "-"; return; }
    write_config 4
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    before=$(requests "$SCRIPT")
    fault "$SCRIPT" refuse for=2000
    expect "an Error box appeared during the outage" holds_for 2.5 no_error_box
    tries=$(($(requests "$SCRIPT") - before))
    [ "$tries" -le 5 ] || note "$tries tries in the 2-s outage: the site was hammered"
    expect "the site was not asked again after the outage" \
        wait_for 10 at_least_requests "$SCRIPT" $((before + tries + 1))
    expect "an Error box appeared after the outage" holds_for 1.5 no_error_box
    expect "pop-ups appeared after the outage: someone was announced again" no_popups
    expect "the main window went away" frame_shown
    who=$(announce_one)
    expect "no pop-up for $who after the outage" wait_for 8 popups_at_least 1
    expect "more than one pop-up after the outage" holds_for 2 popups_at_most 1
    close_and_expect_clean_exit 10
    end "$tries tries in 2 s away, no box, no one announced again, then $who; closed in ${closing_ms} ms"
}

# The site goes away for good after the first list: ten tries spread over the back-off (nine
# waits of the 1-s interval), then one box; nothing is asked while it is up or after it, and
# answering it ends the program cleanly.
scenario_site_away_for_good() {
    local before start took=-1 tries=0
    begin site_away_for_good
    start_site || { end "-"; return; }
    write_config
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    before=$(requests "$SCRIPT")
    start=$(now_ms)
    fault "$SCRIPT" refuse
    if wait_for 40 shown Error; then
        took=$(($(now_ms) - start))
        tries=$(($(requests "$SCRIPT") - before))
        # The first try went on the connection kept from the last list; one refused there is
        # made once more on a new connection (a connection the site closed meanwhile would be
        # too), so the site may have seen one request more than the ten tries.
        [ "$tries" -eq 10 ] || [ "$tries" -eq 11 ] || note "the box came with try $tries, not the tenth"
        [ "$took" -ge 8500 ] || note "the box came ${took} ms into the outage: no back-off"
        expect "downloads went on while the box was open" \
            holds_for 1.5 at_most_requests "$SCRIPT" $((before + tries))
        expect "more than one Error box" [ "$(count_visible Error)" -eq 1 ]
        expect "the box could not be answered" answer_box Error
        if wait_exit 10; then
            [ "$host_rc" = 0 ] || note "exit status $host_rc after the box"
        else
            note "still running 10 s after the box was answered"
        fi
        expect "downloads after the box" at_most_requests "$SCRIPT" $((before + tries))
    else
        note "no Error box after $(($(requests "$SCRIPT") - before)) failed downloads"
    fi
    end "one box after the tenth try ($tries requests), ${took} ms into the outage; answered: exit status ${host_rc:-?}"
}

scenario_slow_answers() {
    local before start elapsed who
    begin script_slower_than_timeout
    start_site || { end "-"; return; }
    write_config
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    before=$(requests "$SCRIPT")
    start=$(now_ms)
    fault "$SCRIPT" delay "ms=8000&count=2"
    expect "the program did not answer during the slow downloads" gui_responds
    expect "the site was not asked again" wait_for 25 at_least_requests "$SCRIPT" $((before + 3))
    elapsed=$(($(now_ms) - start))
    # Two downloads that give up after 3 s each; waiting out the 8 s answers would take 16 s.
    [ "$elapsed" -lt 13000 ] || note "two slow downloads took ${elapsed} ms: no 3-second time-out"
    expect "an Error box appeared" no_error_box
    who=$(announce_one)
    expect "no pop-up for $who after the slow answers" wait_for 8 popups_at_least 1
    expect "more than one pop-up after the slow answers" holds_for 2 popups_at_most 1
    close_and_expect_clean_exit 10
    end "two answers of 8 s given up after ${elapsed} ms in all, responsive meanwhile, then the change arrived"
}

scenario_script_garbage() {
    local before base storm=0 n
    begin script_garbage
    start_site || { end "-"; return; }
    write_config
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    base=$(threads)
    before=$(requests "$SCRIPT")
    fault "$SCRIPT" garbage count=2
    expect "the site was not asked again" wait_for 15 at_least_requests "$SCRIPT" $((before + 3))
    expect "an Error box appeared" holds_for 1 no_error_box
    # Random bytes hold no performer line: a list of nobody. Everyone online comes back with
    # the next real script, each announced; the program has to live through the burst.
    local end_ms=$(($(now_ms) + 4000))
    while [ "$(now_ms)" -lt $end_ms ]; do
        n=$(popups)
        [ "$n" -gt "$storm" ] && storm=$n
        sleep 0.2
    done
    expect "the pop-ups of the burst did not close" wait_for 10 no_popups
    expect "threads stayed above the idle count of $base after the burst" \
        wait_for 10 threads_at_most "$base"
    expect "the program did not answer after the burst" gui_responds
    close_and_expect_clean_exit 10
    end "garbage read as nobody online; $storm pop-ups at once when all came back; threads back to $base"
}
# Pop-ups seen since seen_popups was emptied, each window counted once.
declare -A seen_popups=()
seen_popups_at_least() {
    local id
    for id in $(visible Popup); do
        seen_popups[$id]=1
    done
    [ "${#seen_popups[@]}" -ge "$1" ]
}
threads_at_most() { [ "$(threads)" -le "$1" ]; }

# A script of 20 000 performers (the reader's rests stop at a tenth of the interval, yet reading
# takes a while on a loaded machine): meanwhile the window answers, and closing it stops the
# reading at once.
scenario_script_20000() {
    local before file=$work/script-20000.js hwm
    begin script_20000_performers
    awk 'BEGIN {
        for (i = 1; i <= 20000; i++) {
            n = sprintf("Crowd_%05d", i)
            printf "var %s = new Performer(\x27%s\x27);\n%s.viewers = %d;\n", n, n, n, i % 300
            printf "online_performers.add(%s);\n%s_performers.add(%s);\n", n, (i % 3 ? "free" : "busy"), n
        }
    }' >"$file"
    start_site || { end "-"; return; }
    write_config
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    before=$(requests "$SCRIPT")
    [ "$(site "/_control/script?file=$file")" = ok ] || note "sitesim did not take the script"
    expect "the big script was not asked for" wait_for 5 at_least_requests "$SCRIPT" $((before + 1))
    expect "the program did not answer while reading" gui_responds
    expect "the program did not answer while reading (again)" gui_responds
    expect "an Error box appeared" no_error_box
    hwm=$(hwm_mib)
    [ "$hwm" -le "$hwm_limit_mib" ] || note "peak memory $hwm MiB"
    close_and_expect_clean_exit 5
    end "$(wc -c <"$file") bytes; responsive while reading; closed in ${closing_ms} ms; peak ${hwm} MiB"
}

# A line of 1 MiB (one run of letters, the hardest case for the performer pattern) with a
# new performer after it: the line is passed over and the performer still counts.
scenario_script_long_line() {
    local before file=$work/script-long-line.js hwm
    begin script_line_of_1MiB
    start_site || { end "-"; return; }
    write_config
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    {
        curl -s --max-time 10 "http://127.0.0.1:$port$SCRIPT"
        head -c 1048576 /dev/zero | tr '\0' 'a'
        printf '\nvar Tail_one = new Performer(\x27Tail_one\x27);\nTail_one.viewers = 12;\n'
        printf 'online_performers.add(Tail_one);\nfree_performers.add(Tail_one);\n'
    } >"$file"
    before=$(requests "$SCRIPT")
    [ "$(site "/_control/script?file=$file")" = ok ] || note "sitesim did not take the script"
    expect "no pop-up for the performer after the long line" wait_for 15 popups_at_least 1
    expect "more than one pop-up" holds_for 1 popups_at_most 1
    expect "the program did not answer after the long line" gui_responds
    expect "an Error box appeared" no_error_box
    hwm=$(hwm_mib)
    [ "$hwm" -le "$hwm_limit_mib" ] || note "peak memory $hwm MiB"
    close_and_expect_clean_exit 10
    end "the performer after the line was announced; peak ${hwm} MiB"
}

# Thumbnails that fail in every way, in one run of the program: each pop-up still appears,
# with the placeholder picture, memory stays bounded, and the download threads all end.
thumbnail_case() {
    local label=$1 mode=$2 extra=${3:-} who hwm
    next_case "$label"
    clear_faults
    [ -n "$mode" ] && fault "$THUMBS" "$mode" "$extra"
    who=$(announce_one)
    if wait_for 12 popups_at_least 1; then
        popup_picture "$sc/$label.png" || note "no picture of the pop-up"
        if [ -n "$placeholder" ]; then
            same_picture "$sc/$label.png" "$placeholder" || note "the pop-up does not show the placeholder"
        fi
    else
        note "no pop-up for $who"
    fi
    expect "the pop-up did not close" wait_for 10 no_popups
    hwm=$(hwm_mib)
    [ "$hwm" -le "$hwm_limit_mib" ] || note "peak memory $hwm MiB, over $hwm_limit_mib"
    expect "the main window went away" frame_shown
    report "pop-up for $who with the placeholder; peak ${hwm} MiB"
}

scenario_thumbnails() {
    local base file=$work/script-ghost.js who many start
    placeholder=""
    begin thumbnail_served
    start_site --performers 40 || { end "-"; return; }
    # Pop-ups stay a little longer, so that a burst split over two refreshes is seen whole.
    write_config 4
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    base=$(threads)

    # The site's own thumbnail: the picture that the placeholder cases must not show.
    who=$(announce_one)
    if wait_for 8 popups_at_least 1; then
        popup_picture "$sc/served.png" || note "no picture of the pop-up"
    else
        note "no pop-up for $who"
    fi
    expect "the pop-up did not close" wait_for 8 no_popups
    report "pop-up for $who with its thumbnail; $base threads when idle"

    # A performer the image host does not know: 404, the placeholder.
    next_case thumbnail_404
    {
        curl -s --max-time 10 "http://127.0.0.1:$port$SCRIPT"
        printf 'var Ghost_one = new Performer(\x27Ghost_one\x27);\nGhost_one.viewers = 40;\n'
        printf 'online_performers.add(Ghost_one);\nfree_performers.add(Ghost_one);\n'
    } >"$file"
    [ "$(site "/_control/script?file=$file")" = ok ] || note "sitesim did not take the script"
    if wait_for 8 popups_at_least 1; then
        expect "the thumbnail was not asked for" [ "$(requests "${THUMBS}Ghost_one/")" -ge 1 ]
        if popup_picture "$sc/placeholder.png"; then
            placeholder=$sc/placeholder.png
            [ -s "$sc/served.png" ] && same_picture "$sc/served.png" "$placeholder" &&
                note "the placeholder looks like a served thumbnail: the pictures cannot be told apart"
        else
            note "no picture of the pop-up"
        fi
    else
        note "no pop-up for Ghost_one"
    fi
    expect "the pop-up did not close" wait_for 8 no_popups
    site "/_control/script?file=" >/dev/null
    report "pop-up for Ghost_one with the placeholder"

    thumbnail_case thumbnail_garbage garbage
    thumbnail_case thumbnail_truncated_jpeg cut
    thumbnail_case thumbnail_10000x10000 bigimage
    thumbnail_case thumbnail_body_50MiB bigbody "bytes=52428800"

    # Many announcements at once, more than fit on the screen (six places on the test display,
    # too few to need a summary): those that fit appear at once, the others as places come
    # free, each with its own download; afterwards no thread is left.
    next_case thumbnail_many_at_once
    clear_faults
    many=0
    start=$(requests "$THUMBS")
    seen_popups=()
    for _ in $(seq 12); do
        set_state "$(fresh_name)" free
        many=$((many + 1))
    done
    expect "fewer than $many pop-ups" wait_for 15 seen_popups_at_least "$many"
    expect "fewer than $many thumbnails asked for" at_least_requests "$THUMBS" $((start + many))
    expect "the pop-ups did not close" wait_for 10 no_popups
    expect "threads stayed above the idle count of $base" wait_for 10 threads_at_most "$base"
    close_and_expect_clean_exit 10
    end "$many pop-ups, those that fit at once and the rest as places came free; threads back to $base; closed in ${closing_ms} ms"
}

# A performer script of nobody online, twice (the second confirms the fall), then the full list
# again: everybody comes back in one refresh. At most the pop-ups that fit in the work area
# appear, plus one summary, none of them outside the work area, and the program still ends
# cleanly.
scenario_empty_then_full() {
    local file=$work/script-nobody.js before area top height places most=0 most_summaries=0
    local seen_summary=0 outside="" n id x y h end_ms
    begin empty_reply_then_full_list
    start_site --performers 60 || { end "-"; return; }
    write_config 4
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    echo "var online_performers = new PerformerSet('online');" >"$file"
    [ "$(site "/_control/script?file=$file")" = ok ] || note "sitesim did not take the script"
    before=$(requests "$SCRIPT")
    expect "the script of nobody was not asked for twice" \
        wait_for 10 at_least_requests "$SCRIPT" $((before + 2))
    site "/_control/script?file=" >/dev/null
    area=$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,/ /g')
    read -r _ top _ height _ <<<"$area"
    places=$((height / 150))
    end_ms=$(($(now_ms) + 8000))
    while [ "$(now_ms)" -lt $end_ms ]; do
        n=$(popups)
        [ "$n" -gt "$most" ] && most=$n
        n=$(count_visible "Popup summary")
        [ "$n" -gt "$most_summaries" ] && most_summaries=$n
        [ "$n" -gt 0 ] && seen_summary=1
        for id in $(visible Popup); do
            read -r x y h < <(xdotool getwindowgeometry "$id" 2>/dev/null |
                sed -n 's/.*Position: \([-0-9]*\),\([-0-9]*\).*/\1 \2/p; s/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p' |
                tr '\n' ' ')
            [ -n "$h" ] || continue
            if [ "$y" -lt "$top" ] || [ $((y + h)) -gt $((top + height)) ]; then
                outside="$outside $x,$y"
            fi
        done
        sleep 0.2
    done
    [ "$most" -le $((places + 1)) ] || note "$most pop-ups at once where $places fit"
    [ "$seen_summary" = 1 ] || note "no summary for the burst"
    [ "$most_summaries" -le 1 ] || note "$most_summaries summaries at once"
    [ -z "$outside" ] || note "pop-ups outside the work area at$outside"
    expect "the pop-ups did not close" wait_for 20 no_popups
    close_and_expect_clean_exit 10
    end "60 back at once: at most $most windows where $places fit, one summary, all inside the work area; closed in ${closing_ms} ms"
}

# "&UpdateFavorite" once favourites are loaded: no dialog, straight to a new login request.
login_again_without_dialog() {
    local before end
    before=$(requests "$LOGIN")
    # A big reply takes a while on a loaded machine: until it has been taken in, the dialog
    # rightly comes again. Only a dialog that keeps coming means the login did not count.
    end=$(($(now_ms) + $(awk -v k="$slow" 'BEGIN { printf "%d", 20 * k * 1000 }')))
    while [ "$(now_ms)" -lt "$end" ]; do
        activate "$(frame_id)" || continue
        xdotool key --clearmodifiers alt+t
        sleep 0.4
        xdotool key u
        if wait_for 5 at_least_requests "$LOGIN" $((before + 1)); then
            not_shown Authentication && return 0
        fi
        if shown Authentication; then
            activate "$(visible Authentication | head -n1)"
            xdotool key --clearmodifiers Escape
            wait_for 5 not_shown Authentication
            sleep 1
            continue
        fi
        xdotool key Escape
    done
    note "the account dialog kept coming: the login did not count"
    return 1
}

login_box_shown() { wait_for "$1" shown Error; }

# login_case NAME FAULT_MODE FAULT_EXTRA PASSWORD EXPECTATION(box|loaded) DETAIL
login_case() {
    local mode=$2 extra=$3 password=$4 outcome=$5 start took
    begin "$1"
    start_site --account "fan:secret:${login_favourites-Fav_one,Fav_two}" || { end "-"; return; }
    [ -n "$mode" ] && fault "$LOGIN" "$mode" "$extra"
    write_config
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    start=$(now_ms)
    login_as fan "$password"
    expect "the login check was not asked" wait_for 10 at_least_requests "$LOGIN" 1
    expect "the login request does not carry the account" \
        grep -q "^GET	$LOGIN?username=fan&password=$password	" "$site_log"
    if [ "$outcome" = box ]; then
        if login_box_shown 10; then
            took=$(($(now_ms) - start))
            expect "the box could not be answered" answer_box Error
            expect "the box stayed" wait_for 5 no_error_box
            # Not logged in: the next try asks for the account again.
            expect "the account dialog did not come again" gui_responds
        else
            note "no Error box after the refused login"
        fi
    else
        expect "an Error box appeared: the login counted as failed" holds_for 3 no_error_box
        expect "a second update did not go straight to the site" login_again_without_dialog
        took=$(($(now_ms) - start))
    fi
    expect "the main window went away" frame_shown
    close_and_expect_clean_exit 10
    end "$6 (${took:-?} ms); closed in ${closing_ms} ms"
}

scenario_login_403() {
    login_case login_403 "" "" wrong box "\"Could not login.\" box, answered; the dialog asks again"
}
scenario_login_empty_body() {
    login_favourites="" login_case login_empty_body "" "" secret loaded \
        "no names: a login without favourites, no box; the next update skips the dialog"
}
scenario_login_100000_lines() {
    # Each of sitesim's padding lines is 56 bytes long and carries one name.
    login_case login_100000_lines bigbody "bytes=$((100000 * 56))" secret loaded \
        "a reply of 100 000 lines read; the next update skips the dialog"
}

scenario_login_window_closed() {
    begin login_window_closed_meanwhile
    start_site --account "fan:secret:Fav_one" || { end "-"; return; }
    fault "$LOGIN" delay ms=20000
    write_config
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    login_as fan secret
    expect "the login check was not asked" wait_for 10 at_least_requests "$LOGIN" 1
    # Closing cuts the connections still open: the program does not wait for the answer.
    close_and_expect_clean_exit 5
    end "main window closed while the login reply was 20 s away; ended in ${closing_ms} ms, status ${host_rc:-?}"
}

# `roduviriz --update` against an update service that offers a newer plug-in, with the
# service failing in one way: nothing is asked, nothing new is reported, and no ".new" file is
# left beside the program; the plug-in stays as it was.
# update_case NAME MODE EXPECTATION(ask|quiet) DETAIL
update_case() {
    local mode=$2 outcome=$3 dir offered start took
    begin "$1"
    dir=$sc/app
    offered=$sc/offered
    mkdir -p "$dir" "$offered"
    cp "$app/roduviriz" "$app/roduviriz.so" "$app/roduviriz.skin" "$dir/"
    cp "$app/roduviriz.so" "$offered/roduviriz.so"
    cp "$app/roduviriz.skin" "$offered/roduviriz.skin"
    printf 'offered manifest\n' >"$offered/roduviriz.manifest"
    start_site --updates "$offered" --latest 9.9.9 || { end "-"; return; }
    [ -n "$mode" ] && fault "$UPDATE" "$mode"
    write_config
    start=$(now_ms)
    # (exec: the process that owns the windows is the one whose number is kept)
    run_in_home exec "$dir/roduviriz" --update >"$sc/update.out" 2>"$sc/update.err" &
    host_pid=$!
    own_pids+=("$host_pid")
    host_rc=""
    if [ "$outcome" = ask ]; then
        # The service works: the question comes, and the user declines.
        if wait_for 20 shown Confirm; then
            activate "$(visible Confirm | head -n1)"
            xdotool key --clearmodifiers Escape
        else
            note "the question did not come"
        fi
    else
        expect "the question came although nothing was downloaded" \
            holds_for 1 not_shown Confirm
    fi
    if wait_exit 25; then
        took=$(($(now_ms) - start))
        [ "$host_rc" = 0 ] || note "exit status $host_rc"
        grep -qx "no new plug-in" "$sc/update.out" ||
            note "it did not say \"no new plug-in\": $(head -c 120 "$sc/update.out")"
    else
        note "--update still running after 25 s"
    fi
    expect "the update service was not asked" [ "$(requests "$UPDATE?version=1.3.0")" -ge 1 ]
    local left
    left=$(cd "$dir" && find . -name '*.new' | tr '\n' ' ')
    [ -z "$left" ] || note "left behind: $left"
    cmp -s "$app/roduviriz.so" "$dir/roduviriz.so" || note "the plug-in was changed"
    end "$4; \"no new plug-in\", status ${host_rc:-?} after ${took:-?} ms, no .new file"
}

scenario_updates() {
    update_case update_offered_declined "" ask "offered and declined"
    update_case update_wrong_length cut quiet "body cut short of its length"
    update_case update_wrong_type ctparam quiet "octet-stream with a parameter"
    update_case update_service_down refuse quiet "service refuses"
}

# Closing while pop-ups still wait for their thumbnails: the program ends without waiting
# for pictures that nobody will see, and nothing of the pop-ups outlives it.
scenario_shutdown_pending_thumbnails() {
    local start n=0 late
    begin shutdown_with_thumbnails_pending
    start_site || { end "-"; return; }
    write_config
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    fault "$THUMBS" delay ms=20000
    start=$(requests "$THUMBS")
    for _ in 1 2 3 4; do
        set_state "$(fresh_name)" free
        n=$((n + 1))
    done
    expect "the thumbnails were not asked for" wait_for 10 at_least_requests "$THUMBS" $((start + n))
    # Closing cuts the connections still open, so the program is gone at once; and a pop-up
    # of a closed program must not show up any more.
    late=0
    gone_without_popups() {
        [ "$(popups)" -eq 0 ] || late=1
        host_gone
    }
    start=$(now_ms)
    expect "the main window could not be closed" close_frame
    if wait_for 5 gone_without_popups; then
        wait "$host_pid"
        host_rc=$?
        [ "$host_rc" = 0 ] || note "exit status $host_rc after closing"
        closing_ms=$(($(now_ms) - start))
    else
        note "still running 5 s after the main window was closed"
        closing_ms=-1
    fi
    [ $late = 0 ] || note "pop-ups appeared after the main window was closed"
    end "$n thumbnails 20 s away when closed; ended in ${closing_ms} ms, status ${host_rc:-?}"
}

# The give-up box is open and the user closes the main window: the box still has to be
# answered (it is modal), and then the program ends.
scenario_shutdown_with_box_open() {
    local frame kept="went at once"
    begin shutdown_with_box_open
    start_site || { end "-"; return; }
    fault "$SCRIPT" refuse
    write_config
    start_host || { end "-"; return; }
    if wait_for 30 shown Error; then
        frame=$(frame_id)
        [ -n "$frame" ] && activate "$frame"
        xdotool key --clearmodifiers alt+F4
        # The box is modal: the close may be held back until it is answered.
        holds_for 1 frame_shown && kept="stayed until the box was answered"
        if shown Error; then
            expect "the box could not be answered" answer_box Error
        fi
        if wait_exit 10; then
            [ "$host_rc" = 0 ] || note "exit status $host_rc"
        else
            note "still running 10 s after the window was closed and the box answered"
        fi
    else
        note "no Error box"
    fi
    end "window closed while the box was open (it $kept); box answered, exit status ${host_rc:-?}"
}

# The script drips a byte every half second while the main window is closed: the refresh
# thread, inside that download, still ends at once.
scenario_shutdown_while_script_drips() {
    local before
    begin shutdown_while_script_drips
    start_site || { end "-"; return; }
    write_config
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    before=$(requests "$SCRIPT")
    fault "$SCRIPT" drip ms=500
    expect "the dripping script was not asked for" \
        wait_for 10 at_least_requests "$SCRIPT" $((before + 1))
    close_and_expect_clean_exit 2
    end "closed while the script dripped: ended in ${closing_ms} ms, status ${host_rc:-?}"
}

# `roduviriz --update` while the update service drips a small module: the updater gives up at
# its deadline (30 s of waiting for the body) instead of holding the program for ever.
scenario_update_trickling() {
    local dir offered start took
    begin update_trickling
    dir=$sc/app
    offered=$sc/offered
    mkdir -p "$dir" "$offered"
    cp "$app/roduviriz" "$app/roduviriz.so" "$app/roduviriz.skin" "$dir/"
    head -c 2048 /dev/urandom >"$offered/roduviriz.so"
    start_site --updates "$offered" --latest 9.9.9 || { end "-"; return; }
    fault "$UPDATE" drip ms=500
    write_config
    start=$(now_ms)
    run_in_home exec "$dir/roduviriz" --update >"$sc/update.out" 2>"$sc/update.err" &
    host_pid=$!
    own_pids+=("$host_pid")
    host_rc=""
    expect "the question came although nothing arrived" holds_for 1 not_shown Confirm
    if wait_exit 60; then
        took=$(($(now_ms) - start))
        [ "$host_rc" = 0 ] || note "exit status $host_rc"
        [ "$took" -ge 28000 ] || note "gave up after ${took} ms, before its deadline"
        grep -qx "no new plug-in" "$sc/update.out" || note "it did not say \"no new plug-in\""
    else
        note "--update still running after 60 s"
    fi
    [ -z "$(cd "$dir" && find . -name '*.new')" ] || note "a .new file was left behind"
    end "module dripping a byte every 0.5 s: gave up after ${took:-?} ms, status ${host_rc:-?}"
}

# Debian's tinyproxy on a free port (never 80); with user and password it asks for them.
proxy_port=""
start_proxy() {
    local tries
    for tries in 1 2 3 4 5; do
        proxy_port=$((20000 + RANDOM % 40000))
        {
            printf 'Port %s\nListen 127.0.0.1\nTimeout 30\nMaxClients 40\n' "$proxy_port"
            printf 'LogFile "%s"\nLogLevel Info\n' "$sc/proxy.log"
            [ -z "${1:-}" ] || printf 'BasicAuth %s %s\n' "$1" "$2"
        } >"$sc/proxy.conf"
        tinyproxy -d -c "$sc/proxy.conf" >"$sc/proxy.out" 2>&1 &
        own_pids+=($!)
        wait_for 5 curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$proxy_port/" && return 0
    done
    note "tinyproxy did not start"
    return 1
}
# Requests for the site whose path starts with the prefix that the proxy passed on.
through_proxy() {
    grep -c "Request (file descriptor [0-9]*): GET http://127.0.0.1:$port$1" "$sc/proxy.log"
}
at_least_through_proxy() { [ "$(through_proxy "$1")" -ge "$2" ]; }

# Requests tunnelled (CONNECT) to a port on this machine, an https site's.
tunnels_through_proxy() {
    grep -c "Request (file descriptor [0-9]*): CONNECT 127.0.0.1:$1 " "$sc/proxy.log"
}

# ---------------------------------------------------------------------------------------------
# TLS: nginx before the running site, with certificates of a CA made for this run.

test_ca=""
# make_certificates: the test CA and its certificates (tests/support/make-test-ca), once per
# run, into $work/certificates; test_ca is the CA file that a client must trust.
make_certificates() {
    [ -n "$test_ca" ] && return 0
    bash "$here/../support/make-test-ca" "$work/certificates" || {
        note "make-test-ca failed"
        return 1
    }
    test_ca=$work/certificates/ca.crt
}

nginx_port=""
nginx_dir=""
nginx_scheme=""
# start_nginx KIND: nginx (tests/support/nginx-front) on a free port before the site on $port.
# KIND: valid (for 127.0.0.1 and localhost), other-name, expired, untrusted: TLS with that
# certificate, HTTP/2 offered; plain: http. Sets nginx_port, nginx_scheme (https or http) and
# nginx_dir, whose access.log has a line per request, tab-separated: REQUEST STATUS BYTES_SENT
# REQUEST_LENGTH CONNECTION CONNECTION_REQUESTS. gzip is on for text; the site is asked for
# plain bodies.
start_nginx() {
    local kind=$1 certificates=""
    nginx_scheme=http
    if [ "$kind" != plain ]; then
        nginx_scheme=https
        make_certificates || return 1
        certificates=$work/certificates
    fi
    nginx_dir=$sc/nginx
    rm -f "$nginx_dir/access.log"
    for _ in 1 2 3 4 5; do
        nginx_port=$((20000 + RANDOM % 40000))
        bash "$here/../support/nginx-front" "$nginx_dir" "$nginx_port" "$port" "$kind" \
            $certificates >"$sc/nginx.out" 2>&1 &
        own_pids+=($!)
        wait_for 5 nginx_listens && return 0
    done
    note "nginx did not start: $(tail -n1 "$nginx_dir/error.log" 2>/dev/null)"
    return 1
}
nginx_listens() { (exec 3<>"/dev/tcp/127.0.0.1/$nginx_port") 2>/dev/null; }

# nginx_get PATH [curl options...]: the body of a GET through nginx, trusting the test CA.
nginx_get() {
    local path=$1
    shift
    curl -s --max-time 10 --cacert "$test_ca" "$@" "$nginx_scheme://127.0.0.1:$nginx_port$path"
}
# Requests nginx answered whose path starts with the prefix, and the connections they came on.
nginx_requests() { awk -F'\t' -v p="GET $1" 'index($1, p) == 1' "$nginx_dir/access.log" | wc -l; }
nginx_connections() { awk -F'\t' '{ print $5 }' "$nginx_dir/access.log" | sort -u | wc -l; }
# Bytes nginx sent for the requests whose path starts with the prefix.
nginx_bytes_sent() {
    awk -F'\t' -v p="GET $1" 'index($1, p) == 1 { n += $3 } END { print n + 0 }' \
        "$nginx_dir/access.log"
}

silent_port=""
# start_silent: a port on 127.0.0.1 that takes connections and never answers, so that a TLS
# handshake with it hangs; sets silent_port.
start_silent() {
    perl -MIO::Socket::INET -e '
        my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 64)
            or die "no socket: $!";
        $| = 1;
        print $s->sockport, "\n";
        sleep' >"$sc/silent.out" 2>&1 &
    own_pids+=($!)
    silent_known() {
        silent_port=$(head -n1 "$sc/silent.out" 2>/dev/null)
        [[ $silent_port =~ ^[0-9]+$ ]]
    }
    wait_for 5 silent_known || { note "the silent listener did not start"; return 1; }
}

# The performer list and the thumbnails go through a proxy that asks for credentials (the
# password percent-encoded in http_proxy); the login check goes straight to the site.
scenario_proxy_with_credentials() {
    local who refused
    begin proxy_with_credentials
    start_site --account "fan:secret:Fav_one" || { end "-"; return; }
    start_proxy rod s3cr.t-pw || { end "-"; return; }
    write_config
    host_env=("http_proxy=http://rod:s3cr%2Et-pw@127.0.0.1:$proxy_port/")
    start_host || { host_env=(); end "-"; return; }
    host_env=()
    expect "no first list" first_list_in
    expect "the list did not come through the proxy" at_least_through_proxy "$SCRIPT" 2
    who=$(announce_one)
    expect "no pop-up for $who" wait_for 10 popups_at_least 1
    expect "the thumbnail did not come through the proxy" \
        wait_for 10 at_least_through_proxy "${THUMBS}$who/" 1
    login_as fan secret
    expect "the login check was not asked" wait_for 10 at_least_requests "$LOGIN" 1
    [ "$(through_proxy "$LOGIN")" -eq 0 ] || note "the login check went through the proxy"
    close_and_expect_clean_exit 10
    end "list and thumbnail ($who) through tinyproxy on port $proxy_port with credentials; login direct"

    # No credentials: every download is refused with 407, which the program says once.
    begin proxy_asks_for_credentials
    start_site || { end "-"; return; }
    start_proxy rod s3cr.t-pw || { end "-"; return; }
    write_config
    host_env=("http_proxy=http://127.0.0.1:$proxy_port/")
    start_host || { host_env=(); end "-"; return; }
    host_env=()
    expect "fewer than three downloads were refused" wait_for 20 at_least_through_proxy "$SCRIPT" 3
    refused=$(grep -c "asks for credentials" "$sc/host.err")
    [ "$refused" -eq 1 ] || note "the refusal was told $refused times, not once"
    grep -q "proxy 127.0.0.1:$proxy_port asks" "$sc/host.err" || note "the message does not name the proxy"
    [ "$(requests "$SCRIPT")" -eq 0 ] || note "a request reached the site"
    close_and_expect_clean_exit 10
    end "$(through_proxy "$SCRIPT") downloads refused with 407, told once; closed in ${closing_ms} ms"
}

# The proxy is down: every download fails like any other, and the program gives up as usual.
scenario_proxy_down() {
    begin proxy_down
    start_site || { end "-"; return; }
    write_config
    host_env=("http_proxy=http://127.0.0.1:9/")
    start_host || { host_env=(); end "-"; return; }
    host_env=()
    if wait_for 60 shown Error; then
        expect "the box went away unanswered" holds_for 1 shown Error
        expect "the box could not be answered" answer_box Error
        if wait_exit 10; then
            [ "$host_rc" = 0 ] || note "exit status $host_rc after the box"
        else
            note "still running 10 s after the box was answered"
        fi
    else
        note "no Error box while the proxy was down"
    fi
    [ "$(requests "$SCRIPT")" -eq 0 ] || note "a request went around the proxy"
    end "no download through a proxy that is down: the Error box, answered; status ${host_rc:-?}"
}

# A first start with an empty home: the preferences ask for the site before any download, and
# the hosts typed there bring the live list.
scenario_first_start() {
    begin first_start_empty_home
    start_site || { end "-"; return; }
    mkdir -p "$sc/home"
    start_host || { end "-"; return; }
    if wait_for 10 shown Preferences; then
        expect "an Error box came while the site was asked for" holds_for 2 no_error_box
        activate "$(visible Preferences | head -n1)"
        local field
        for field in 1 2 3; do
            [ "$field" = 1 ] || xdotool key Tab
            xdotool key --clearmodifiers ctrl+a
            xdotool type --delay 10 "127.0.0.1:$port"
        done
        xdotool key Return
        expect "the preferences stayed open" wait_for 5 not_shown Preferences
        expect "no download from the hosts given" wait_for 10 at_least_requests "$SCRIPT" 1
        expect "the hosts were not stored" \
            grep -qx "webHost=127.0.0.1:$port" "$sc/home/.Roduviriz"
    else
        note "the preferences did not ask for the site"
    fi
    close_and_expect_clean_exit 10
    end "asked for the site, then downloaded from the hosts given; closed in ${closing_ms} ms"
}

# Whether window A is above window B in the window manager's stacking order (ids in decimal).
stacked_above() {
    local order
    order=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*# //; s/,//g')
    awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" \
        '{ for (i = 1; i <= NF; i++) { if ($i == a) pa = i; if ($i == b) pb = i } }
         END { exit !(pa > pb && pb > 0) }' <<<"$order"
}

# A second start, as from the menu or the autostart, while the main window lies under another
# program's window, and one while it is minimised: each ends within a second with status 0,
# and the running program's window comes to the top, restored.
scenario_second_start() {
    local other took rc run first most=0
    begin second_start_hands_over
    start_site || { end "-"; return; }
    write_config
    start_host || { end "-"; return; }
    # (xlogo names no process on its window: it is found by its title)
    xlogo -geometry 300x300+0+0 >/dev/null 2>&1 &
    own_pids+=($!)
    other_id() { other=$(xdotool search --onlyvisible --name '^xlogo$' 2>/dev/null | head -n1); [ -n "$other" ]; }
    expect "xlogo did not show" wait_for 10 other_id
    activate "$other"
    expect "xlogo did not cover the main window" wait_for 5 stacked_above "$other" "$(frame_id)"
    for run in covered minimised; do
        [ "$run" = covered ] || xdotool windowminimize "$(frame_id)"
        [ "$run" = covered ] ||
            expect "the main window was not minimised" wait_for 10 not_shown "Orlavin ZirovUdaroro"
        took=$(now_ms)
        run_in_home "$app/roduviriz" >"$sc/second.out" 2>"$sc/second.err"
        rc=$?
        took=$(($(now_ms) - took))
        [ "$took" -le "$most" ] || most=$took
        [ "$rc" = 0 ] || note "the second start ($run) ended with status $rc"
        [ "$took" -le $((1000 * slow)) ] || note "the second start ($run) took ${took} ms"
        expect "the $run main window did not come back" wait_for 10 frame_shown
        expect "the $run main window is not above the other window" \
            wait_for 5 stacked_above "$(frame_id)" "$other"
        check_stderr "$sc/second.err"
        activate "$other"
    done
    close_and_expect_clean_exit 10
    end "second starts ended within ${most} ms with status 0; the window came back on top"

    # A run killed outright: the next start runs.
    begin killed_run_does_not_block
    start_site || { end "-"; return; }
    write_config
    start_host || { end "-"; return; }
    first=$host_pid
    kill -KILL "$first"
    wait "$first" 2>/dev/null
    start_host || { end "-"; return; }
    [ "$host_pid" != "$first" ] || note "no new program"
    close_and_expect_clean_exit 10
    end "killed outright, then started again: the new run showed its window; status ${host_rc:-?}"
}

# ---------------------------------------------------------------------------------------------
# Today's web: https, compression, conditional requests, kept connections.

# start_https_host: the program against nginx over https ($nginx_port), trusting the test CA.
start_https_host() {
    site_address=127.0.0.1:$nginx_port
    site_scheme=https
    write_config "${1:-2}"
    host_env+=("CURL_CA_BUNDLE=$test_ca")
    start_host
    local started=$?
    host_env=()
    return $started
}
# Lines of the site's log (one per request) whose target starts with the prefix and whose notes
# hold the word.
noted() { awk -F'\t' -v p="$1" -v w="$2" 'index($2, p) == 1 && index($4, w)' "$site_log" | wc -l; }
at_least_noted() { [ "$(noted "$1" "$2")" -ge "$3" ]; }
# Connections that the list's requests came on, through nginx.
list_connections() {
    awk -F'\t' -v p="GET $SCRIPT" 'index($1, p) == 1 { print $5 }' "$nginx_dir/access.log" |
        sort -u | wc -l
}
at_least_nginx_requests() { [ "$(nginx_requests "$1")" -ge "$2" ]; }

# The whole site over https: the list on one kept connection, unchanged lists answered 304,
# the thumbnail of a newcomer, and a clean end.
scenario_https_site() {
    local who
    begin https_site
    start_site || { end "-"; return; }
    start_nginx valid || { end "-"; return; }
    start_https_host || { end "-"; return; }
    expect "fewer than five lists over https" wait_for 15 at_least_nginx_requests "$SCRIPT" 5
    who=$(announce_one)
    expect "no pop-up for $who" wait_for 10 popups_at_least 1
    expect "the thumbnail did not come over https" \
        wait_for 10 at_least_nginx_requests "${THUMBS}$who/" 1
    [ "$(list_connections)" -eq 1 ] || note "the list came on $(list_connections) connections"
    [ "$(awk -F'\t' '$2 == 304' "$nginx_dir/access.log" | wc -l)" -ge 3 ] ||
        note "fewer than three lists answered 304"
    close_and_expect_clean_exit 10
    end "$(nginx_requests "$SCRIPT") lists on $(list_connections) connection, $who's thumbnail; closed in ${closing_ms} ms"
}

# A certificate that must not be trusted: every refresh is refused, the reason goes to the
# standard error once, no box comes before the tenth try, and the program runs on.
# https_refused KIND WHAT
https_refused() {
    begin "https_$1"
    start_site || { end "-"; return; }
    start_nginx "$1" || { end "-"; return; }
    start_https_host || { end "-"; return; }
    expect "an Error box before the tenth try" holds_for 5 no_error_box
    [ "$(grep -c "certificate" "$sc/host.err")" -eq 1 ] ||
        note "the reason was told $(grep -c "certificate" "$sc/host.err") times, not once"
    [ "$(requests "$SCRIPT")" -eq 0 ] || note "a request reached the site"
    expect "the program stopped" host_alive
    close_and_expect_clean_exit 10
    end "$2 refused: $(grep -m1 -o 'performer list: .*' "$sc/host.err" | cut -c17-100); closed in ${closing_ms} ms"
}

# An https site through a proxy: the list goes through the proxy's tunnel.
scenario_https_proxy() {
    begin https_through_proxy
    start_site || { end "-"; return; }
    start_nginx valid || { end "-"; return; }
    start_proxy || { end "-"; return; }
    host_env=("https_proxy=http://127.0.0.1:$proxy_port/")
    start_https_host || { end "-"; return; }
    expect "fewer than three lists over https" wait_for 15 at_least_nginx_requests "$SCRIPT" 3
    [ "$(tunnels_through_proxy "$nginx_port")" -ge 1 ] || note "no tunnel through the proxy"
    close_and_expect_clean_exit 10
    end "$(nginx_requests "$SCRIPT") lists through $(tunnels_through_proxy "$nginx_port") tunnel(s) of tinyproxy"
}

# The list does not change: the site answers 304 and nobody is announced again; then one
# newcomer is the only news.
scenario_unchanged_list() {
    local who
    begin unchanged_list_304
    start_site || { end "-"; return; }
    write_config 4
    start_host || { end "-"; return; }
    expect "fewer than three 304 answers" wait_for 15 at_least_noted "$SCRIPT" 304 3
    expect "pop-ups while nothing changed" no_popups
    who=$(announce_one)
    expect "no pop-up for $who" wait_for 8 popups_at_least 1
    expect "more than one pop-up" holds_for 2 popups_at_most 1
    [ "$(awk -F'\t' -v p="$SCRIPT" 'index($2, p) == 1 && !index($4, "gzip")' "$site_log" | wc -l)" -eq 0 ] ||
        note "a list was asked uncompressed"
    close_and_expect_clean_exit 10
    end "$(noted "$SCRIPT" 304) of $(requests "$SCRIPT") lists answered 304, then one pop-up ($who)"
}

# The site closes every kept connection 0.3 s after its reply, before the next poll: the
# program opens a new one each time at no cost (no failure told, no box), and news arrives.
scenario_kept_connection_closed() {
    local who
    begin kept_connection_closed
    start_site --keep-alive 300 || { end "-"; return; }
    write_config 4
    start_host || { end "-"; return; }
    expect "fewer than six lists" wait_for 15 at_least_requests "$SCRIPT" 6
    who=$(announce_one)
    expect "no pop-up for $who" wait_for 8 popups_at_least 1
    ! grep -q "failed" "$sc/host.err" || note "a failure: $(grep -m1 failed "$sc/host.err")"
    expect "an Error box" no_error_box
    close_and_expect_clean_exit 10
    end "$(requests "$SCRIPT") lists, the kept connection closed by the site after each; no failure; pop-up for $who"
}

# Closing the main window while the TLS handshake with the site hangs.
scenario_exit_during_handshake() {
    begin exit_during_tls_handshake
    start_silent || { end "-"; return; }
    site_address=127.0.0.1:$silent_port
    site_scheme=https
    write_config
    start_host || { end "-"; return; }
    close_and_expect_clean_exit 2
    end "closed while the handshake hung: ended in ${closing_ms} ms, status ${host_rc:-?}"
}

# "429 Too Many Requests" with "Retry-After: 5": the next request waits the 5 s asked for, not
# the back-off's 1 s, and no box comes.
scenario_told_to_wait() {
    local before start waited
    begin told_to_wait
    start_site || { end "-"; return; }
    write_config
    start_host || { end "-"; return; }
    expect "no first list" first_list_in
    fault "$SCRIPT" 429 "ms=5000&count=1"
    before=$(requests "$SCRIPT")
    expect "the 429 was not asked for" wait_for 10 at_least_requests "$SCRIPT" $((before + 1))
    start=$(now_ms)
    expect "the site was not asked again" wait_for 15 at_least_requests "$SCRIPT" $((before + 2))
    waited=$(($(now_ms) - start))
    [ "$waited" -ge 4500 ] || note "asked again after ${waited} ms where 5 s were asked for"
    expect "an Error box appeared" no_error_box
    close_and_expect_clean_exit 10
    end "asked to wait 5 s: the next request came after ${waited} ms; closed in ${closing_ms} ms"
}

# ---------------------------------------------------------------------------------------------

for scenario in \
    site_down_at_start site_down_after_first_list site_away_2s site_away_for_good slow_answers \
    script_500 script_cut script_garbage script_20000 script_long_line \
    thumbnails empty_then_full \
    login_403 login_empty_body login_100000_lines login_window_closed \
    updates shutdown_pending_thumbnails shutdown_with_box_open \
    shutdown_while_script_drips update_trickling proxy_with_credentials proxy_down first_start \
    https_site https_untrusted https_other_name https_expired https_proxy script_gzip_cut \
    unchanged_list kept_connection_closed exit_during_handshake second_start \
    script_maintenance_page script_garbage_once told_to_wait; do
    wanted "$scenario" || continue
    case $scenario in
    script_500) script_outage script_500 500 5 "five answers of status 500" ;;
    script_cut) script_outage script_cut_short cut 5 "five scripts cut to half their length" ;;
    script_gzip_cut) script_outage script_gzip_cut gzipcut 5 "five compressed scripts cut halfway" ;;
    script_maintenance_page) script_outage script_maintenance_page html 12 "twelve maintenance pages (200, text/html), no give-up" ;;
    script_garbage_once) script_outage script_garbage_once garbage 1 "one script of random bytes after some 36 online, held" --performers 60 ;;
    https_untrusted) https_refused untrusted "a certificate of an unknown authority" ;;
    https_other_name) https_refused other-name "a certificate for another name" ;;
    https_expired) https_refused expired "an expired certificate" ;;
    *) "scenario_$scenario" ;;
    esac
done

say "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
