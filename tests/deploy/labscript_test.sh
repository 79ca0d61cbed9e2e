#!/bin/bash
# The lab's computers keep no descriptor of the machine's lab lock: a lab started by hand with
# "scripts/lab start" can then be stopped with "scripts/lab stop", and the lab tests that wait for
# the lock are not held off for as long as it runs. A stop says nothing of processes that ended
# while it looked through them, but still says why it fails.
set -u
LAB=$1
LOCK=/run/runline-lab.lock
export LAB_PREFIX=rllabscript LAB_DIR=/run/rllab-script
[ "$(id -u)" -eq 0 ] || { echo "[  SKIPPED ] the lab needs root"; exit 0; }
reason=$("$LAB" check 2>&1) || { echo "[  SKIPPED ] the lab cannot run here: $reason"; exit 0; }

# The lock is held here for the whole test, on the descriptor a start by hand holds it on; the
# script is told so, and its computers see the descriptor as they would after a start by hand.
exec 9>"$LOCK"
flock -w 600 9 || { echo "[  SKIPPED ] another run kept the lab for 600 s"; exit 0; }
export LAB_LOCKED=1
trap '"$LAB" stop >/dev/null 2>&1' EXIT
"$LAB" start 1 || { echo "FAIL: the lab did not start"; exit 1; }

lock_inode=$(stat -L -c %i "$LOCK")
holders=""
for ns in $(ip netns list | awk '{print $1}' | grep "^${LAB_PREFIX}-"); do
    for pid in $(ip netns pids "$ns"); do
        for fd in /proc/"$pid"/fd/*; do
            [ "$(stat -L -c %i "$fd" 2>/dev/null)" = "$lock_inode" ] &&
                [ "$(readlink "$fd")" = "$LOCK" ] && holders="$holders $pid($ns)"
        done
    done
done
if [ -n "$holders" ]; then
    echo "FAIL: lab processes hold the lab lock:$holders"
    exit 1
fi
# A stop is quiet about processes that end while it looks through them (here a few loops that
# start and end processes all the time)...
churn=()
for i in 1 2 3 4; do
    ( while :; do /bin/true; done ) 9>&- &
    churn+=($!)
done
errors=$("$LAB" stop 2>&1 >/dev/null) || { kill "${churn[@]}"; echo "FAIL: stop failed: $errors"; exit 1; }
kill "${churn[@]}"
wait "${churn[@]}" 2>/dev/null
if [ -n "$errors" ]; then
    echo "FAIL: stop printed errors for processes that ended meanwhile:"
    echo "$errors" | head -n 5
    exit 1
fi
# ...and still says why it cannot run: here another run (this test) holds the lab.
if errors=$(LAB_LOCKED= "$LAB" stop 2>&1 9>&-); then
    echo "FAIL: stop ran while another run held the lab"
    exit 1
fi
case "$errors" in
    *"another run is using the lab"*) ;;
    *) echo "FAIL: stop refused without saying why: $errors"; exit 1 ;;
esac
if ip netns list | grep -q "^${LAB_PREFIX}-"; then
    echo "FAIL: the lab's namespaces outlive stop"
    exit 1
fi
echo "lab script: start and stop leave the lock to the machine"
