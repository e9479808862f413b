#!/bin/bash
# How long a host and its joiner take to see a dead link, and to join again once it is back:
# the host in one network namespace, the joiner in another, joined by veth; nftables in the
# joiner's drops everything for CUT seconds (default 20). As root; nothing leaves the machine.
#   bench/dead_peer.sh GAME [CUT]
set -u
GAME=${1:?the game binary}
CUT=${2:-20}
H=vlmd-h$$
J=vlmd-j$$
D=$(mktemp -d)
cleanup() {
  exec 3>&- 4>&- 2>/dev/null
  for space in $H $J; do ip netns pids $space 2>/dev/null | xargs -r kill 2>/dev/null; done
  sleep 0.3
  ip netns del $H 2>/dev/null
  ip netns del $J 2>/dev/null
  rm -rf "$D"
}
trap cleanup EXIT
now() { date +%s.%N; }
wait_for() {  # FILE TEXT COUNT SECONDS: until TEXT shows COUNT times in FILE
  for _ in $(seq $(($4 * 10))); do
    [ "$(grep -c "$2" "$1" 2>/dev/null)" -ge "$3" ] && return 0
    sleep 0.1
  done
  return 1
}
ip netns add $H && ip netns add $J || { echo "cannot make network namespaces"; exit 1; }
ip link add vdh$$ netns $H type veth peer name vdj$$ netns $J
ip -n $H addr add 10.202.1.1/24 dev vdh$$
ip -n $J addr add 10.202.1.2/24 dev vdj$$
for space in $H $J; do ip -n $space link set lo up; done
ip -n $H link set vdh$$ up
ip -n $J link set vdj$$ up
ip netns exec $J nft add table inet cut
ip netns exec $J nft 'add chain inet cut in { type filter hook input priority 0; policy accept; }'
ip netns exec $J nft 'add chain inet cut out { type filter hook output priority 0; policy accept; }'
mkfifo "$D/host-in" "$D/joiner-in"
(cd "$D" && exec ip netns exec $H "$GAME" --host=10.202.1.1:0 --seed 3 --color=never \
  <"$D/host-in" >"$D/host.txt" 2>&1) &
exec 3>"$D/host-in"
wait_for "$D/host.txt" "Waiting for player 1" 1 10 || { echo "the host did not start"; exit 1; }
code=$(sed -n 's/^Join code: //p' "$D/host.txt")
address=$(sed -n 's/^Join with: vellumar --join=//p' "$D/host.txt")
(cd "$D" && VELLUMAR_JOIN_CODE=$code exec ip netns exec $J "$GAME" --join="$address" \
  <"$D/joiner-in" >"$D/joiner.txt" 2>&1) &
exec 4>"$D/joiner-in"
wait_for "$D/host.txt" "Player 1 has joined" 1 10 || { echo "the joiner did not join"; exit 1; }
sleep 1
cut=$(now)
ip netns exec $J nft add rule inet cut in drop
ip netns exec $J nft add rule inet cut out drop
wait_for "$D/host.txt" "terminal has gone" 1 60 && host=$(now)
wait_for "$D/joiner.txt" "connection to the host was lost" 1 60 && joiner=$(now)
sleep "$(echo "$CUT - ($(now) - $cut)" | bc)" 2>/dev/null
ip netns exec $J nft flush ruleset
healed=$(now)
wait_for "$D/host.txt" "Player 1 has joined" 2 60 && back=$(now)
printf 'link cut for %s s: the host saw the seat gone after %.1f s, the joiner the link lost after %.1f s;\n' \
  "$CUT" "$(echo "${host:-0} - $cut" | bc)" "$(echo "${joiner:-0} - $cut" | bc)"
printf 'joined again %.1f s after the link came back\n' "$(echo "${back:-0} - $healed" | bc)"
